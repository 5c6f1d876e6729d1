// The checks of `minihost validate` that run on the host's real threads, and
// the timing of perform against the real-time budget.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "validate_support.hpp"

namespace minihost::cli::validate {

namespace {

// Takes a fraction of the budget: 0.0123 becomes "1.23%".
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * share);
    return text;
}

}  // namespace

// Keeps one box under load from four threads for about 1.5 seconds. The three threads started here
// capture locals by reference, so they must be joined before the function returns.
CheckRow check_threads(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    auto box = new_box(target, error);
    if (box == nullptr) {
        return {"threads", false, "no box: " + error};
    }
    const int64_t frames = 64;
    const int64_t channels = 8;
    // The first set-up comes before the audio thread starts, so that its first perform already has
    // a chain of 8 channels.
    box->dsp(channels, 48000, frames, true);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> vectors{0}, paints{0}, steps{0};
    std::atomic<int64_t> paint_faults{0};
    std::string first_paint_fault;

    // The host runs no perform while it compiles a chain, so audio pauses
    // around each set-up; paint and ticks go on.
    std::atomic<bool> audio_paused{false};
    // The audio thread's answer to `audio_paused`: this thread asks for a pause, then waits for
    // idle before it touches the chain.
    std::atomic<bool> audio_idle{false};
    std::thread audio([&] {
        auto inputs = tone(channels, frames, 0.7);
        // Points into the vectors of `inputs`, which must not be resized while the loop runs.
        std::vector<double*> pointers;
        for (auto& c : inputs) {
            pointers.push_back(c.data());
        }
        while (!stop.load()) {
            if (audio_paused.load()) {
                audio_idle.store(true);
                std::this_thread::yield();
                continue;
            }
            audio_idle.store(false);
            box->perform(pointers.data(), channels, frames);
            vectors.fetch_add(1);
        }
        audio_idle.store(true);
    });
    std::thread scheduler([&] {
        while (!stop.load()) {
            advance(1.0);
            steps.fetch_add(1);
        }
    });
    std::thread painter([&] {
        while (!stop.load()) {
            // Even counts paint the patching view and odd ones the presentation view, so both are
            // covered in turn.
            const std::string fault = painting_fault(
                box->paint(paints.load() % 2 == 0 ? View::patching : View::presentation));
            // fetch_add returns the count before the addition, so only the first fault is kept as
            // text. The string needs no lock: only this thread writes it, and it is read after the
            // join.
            if (!fault.empty() && paint_faults.fetch_add(1) == 0) {
                first_paint_fault = fault;
            }
            paints.fetch_add(1);
        }
    });

    const auto info = find_class(target.class_name);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        if (info && !info->attributes.empty()) {
            // Goes round the attributes one per pass: with 5 attributes, round 7 picks index 2.
            const AttributeInfo& attribute =
                info->attributes[static_cast<size_t>(round) % info->attributes.size()];
            Atoms value;
            // Writes back the value just read, so the attribute is set while other threads run
            // without being given a new value on purpose.
            if (box->get_attr(attribute.name, value, error)) {
                box->set_attr(attribute.name, value, error);
            }
        }
        // The value climbs from 0 to 0.99 in steps of 0.01 and starts again: round 250 sends 0.5.
        box->send("float", {float_atom(0.01 * (round % 100))}, error);
        // A set-up narrows or widens the chain between 1 and 64 channels,
        // while paint and ticks go on reading.
        if (round % 10 == 0) {
            // Idle only once the audio thread has seen this pause, not from
            // the one before.
            audio_idle.store(false);
            audio_paused.store(true);
            while (!audio_idle.load()) {
                std::this_thread::yield();
            }
            // Round 0 sets up 1 channel, round 10 sets up 64, round 20 sets up 1 again. The second
            // set-up must restore 8 channels before audio resumes, because the audio thread always
            // passes 8 pointers.
            box->dsp(round % 20 == 0 ? 1 : 64, 48000, frames, true);
            box->dsp(channels, 48000, frames, true);
            audio_paused.store(false);
        }
    }
    // After the joins nothing else uses the box or the locals, so plain reads such as
    // `first_paint_fault` are in order.
    stop.store(true);
    audio.join();
    scheduler.join();
    painter.join();
    if (paint_faults.load() > 0) {
        faults.push_back(std::to_string(paint_faults.load()) +
                         " paintings wrong, the first: " + first_paint_fault);
    }
    // Afterwards the box works as before.
    auto inputs = tone(channels, frames, 0.5);
    std::vector<double*> pointers;
    for (auto& c : inputs) {
        pointers.push_back(c.data());
    }
    // What dsp answers is the expectation for perform: a class without a routine must answer false
    // to both, one with a routine true to both.
    const bool routine = box->dsp(channels, 48000, frames, true);
    if (box->perform(pointers.data(), channels, frames) != routine) {
        faults.push_back("perform does not run after the threads");
    }
    advance(100);
    return row("threads", faults,
               std::to_string(vectors.load()) + " vectors, " + std::to_string(steps.load()) +
                   " scheduler steps, " + std::to_string(paints.load()) +
                   " paints at once, with set-ups and attribute changes");
}

// Times 2000 perform calls for each of six pairs of channel count and vector size, and compares
// them with the time the vector lasts.
CheckRow check_timing(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    std::string summary;
    const double samplerate = 48000;
    for (const int64_t channels : {1, 8, 64}) {
        for (const int64_t frames : {64, 512}) {
            // A new box for each pair, so no state of the box carries over from the previous
            // measurement.
            auto box = new_box(target, error);
            if (box == nullptr) {
                return {"timing", false, "no box: " + error};
            }
            // Without a perform routine there is nothing to measure, and the row passes.
            if (!box->dsp(channels, samplerate, frames, true)) {
                return {"timing", true, "no perform routine to time"};
            }
            auto inputs = tone(channels, frames, 0.5);
            std::vector<double*> pointers;
            for (auto& c : inputs) {
                pointers.push_back(c.data());
            }
            const int calls = 2000;
            std::vector<double> seconds;
            // Reserved ahead, so storing a time does not allocate between the timed calls.
            seconds.reserve(calls);
            for (int i = 0; i < calls; ++i) {
                const auto start = std::chrono::steady_clock::now();
                box->perform(pointers.data(), channels, frames);
                seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
            }
            std::sort(seconds.begin(), seconds.end());
            // The time one vector plays for: 64 frames at 48000 Hz give about 1.33 ms, so a call
            // of 0.4 ms has a share of 0.3, shown as 30.00%.
            const double budget = static_cast<double>(frames) / samplerate;
            // Relies on the sort above: index 1000 of 2000 is the upper of the two middle times,
            // and the last entry is the slowest.
            const double median = seconds[seconds.size() / 2] / budget;
            const double worst = seconds.back() / budget;
            summary += (summary.empty() ? "" : "; ") + std::to_string(channels) + "x" +
                       std::to_string(frames) + " median " + percent(median) + " max " +
                       percent(worst);
            // A routine that takes more than the whole budget in the middle
            // case cannot keep up with the audio.
            if (median > 1.0) {
                // Only the median can fail the check. The maximum is just shown, since a single
                // call can be delayed by the system running something else.
                faults.push_back(std::to_string(channels) + " channels in vectors of " +
                                 std::to_string(frames) + " take " + percent(median) +
                                 " of the real-time budget");
            }
        }
    }
    return row("timing", faults, "share of the budget per vector at 48 kHz: " + summary);
}

}  // namespace minihost::cli::validate
