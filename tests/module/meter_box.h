// Boxes of zell.meter~ made through minihost, and what the tests read from
// them: the instance record and the events the host saw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "meter.h"
#include "minihost/minihost.hpp"
#include "support/atoms.hpp"
#include "support/event_log.hpp"

namespace meter_test {

// A box from a saved dictionary, with the class defaults filled in unless
// `defaults` is false. Fails the test when no box is made.
std::unique_ptr<minihost::Box> make_box(const minihost::Dictionary& saved = {},
                                        bool defaults = true);

// The instance record behind a box.
meter_object& record_of(const minihost::Box& box);

using test_support::floats;
using test_support::longs;

// Sets an attribute as the inspector does; fails the test when refused.
void set(minihost::Box& box, const std::string& attr, const minihost::Atoms& value);
// Reads an attribute through the host's getter, as floats.
std::vector<double> get(minihost::Box& box, const std::string& attr);
// Sends a message to the inlet; fails the test when refused.
void send(minihost::Box& box, const std::string& message, const minihost::Atoms& args);

// The event recorder and its compact text, shared with the other tests.
using test_support::describe;
using test_support::EventLog;

// Only the outlet events, as (channel, level) pairs taken in order.
struct outlet_report {
    int64_t channel;
    double level;
};
std::vector<outlet_report> outlet_reports(const std::vector<minihost::Event>& events);

int count_kind(const std::vector<minihost::Event>& events, minihost::Event::Kind kind);

// One vector per channel, each of `frames` samples of its channel's value.
std::vector<std::vector<double>> constant_vectors(const std::vector<double>& levels,
                                                  int frames = 64);
// One perform call with such vectors; fails the test when no routine ran.
void perform_levels(minihost::Box& box, const std::vector<double>& levels, int frames = 64);

// A box with a signal of `channels` channels connected at 44100 Hz in
// vectors of 64, measuring `levels` once; the kick's first report has run
// (make the EventLog afterwards to leave its events out), so the report
// clock ticks every `interval` from now on.
std::unique_ptr<minihost::Box> reporting_box(const std::vector<double>& levels,
                                             const minihost::Dictionary& saved = {});

}  // namespace meter_test
