// Helpers the checks of `minihost validate` share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minihost/minihost.hpp"
#include "validate_checks.hpp"

namespace minihost::cli::validate {

// Counts what every box does while it lives (from any thread).
class EventCount {
public:
    EventCount();
    ~EventCount();
    EventCount(const EventCount&) = delete;
    EventCount& operator=(const EventCount&) = delete;
    int64_t total() const { return total_.load(); }

private:
    std::atomic<int64_t> total_{0};
};

// A box as a new one in a patch: the class defaults, an empty saved
// dictionary. Null with error set when none was made.
std::unique_ptr<Box> new_box(const ValidateTarget& target, std::string& error);

// One vector per channel of `frames` samples of a tone at `level`.
std::vector<std::vector<double>> tone(int64_t channels, int64_t frames, double level);

// A number as a person reads it (shortest of %g).
std::string readable_number(double value);

// A row from a list of faults: passed when there is none; the detail is the
// first few faults, or `summary` when all went well.
CheckRow row(const std::string& name, const std::vector<std::string>& faults,
             const std::string& summary);

// The threads check: perform on an audio thread, ticks on a scheduler
// thread, paint on a paint thread, set-ups and attribute changes on this one.
CheckRow check_threads(const ValidateTarget& target);
// The share of the real-time budget one perform call takes.
CheckRow check_timing(const ValidateTarget& target);

}  // namespace minihost::cli::validate
