/*
 * Puts a box class through a series of stress checks and reports one pass-or-fail row for each.
 * run_validate_checks loads the module first and stops there if that fails; otherwise it walks a
 * table of checks in order, with a watchdog thread timing each. A check makes its own boxes,
 * collects faults as strings and lets row() turn them into the result. Faults come from three
 * sources: the host's counters of memory, clocks and events, the values the box's calls return,
 * and painting_fault, which inspects the recorded drawing operations. The counters are
 * process-wide, so the checks compare them before and after their own work and must run one at a
 * time.
 */
#include "validate_checks.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

#include "validate_support.hpp"

namespace minihost::cli {

namespace validate {

// The sink holds `this`, so a counter must stay at its address for as long as it lives; the
// destructor puts an empty sink in its place before the object goes.
EventCount::EventCount() {
    set_event_sink([this](const Event&) { total_.fetch_add(1); });
}
EventCount::~EventCount() { set_event_sink({}); }

// The dictionary is empty, so the box starts without a saved value for any attribute. A null
// result means creation failed, with the reason in `error`; callers test for it before using the
// box.
std::unique_ptr<Box> new_box(const ValidateTarget& target, std::string& error) {
    const Dictionary empty;
    return Box::create(target.class_name, &empty, true, error);
}

// A sine with a step of 0.05 radians per frame. Each channel runs 7 frames ahead of the one
// before, so channels differ: channel 1 starts at level * sin(0.35), channel 0 at 0. With 0 frames
// the channels exist but are empty, which check_odd_setups uses for a vector of no length.
std::vector<std::vector<double>> tone(int64_t channels, int64_t frames, double level) {
    std::vector<std::vector<double>> inputs(static_cast<size_t>(channels));
    for (size_t c = 0; c < inputs.size(); ++c) {
        inputs[c].resize(static_cast<size_t>(frames));
        for (size_t f = 0; f < inputs[c].size(); ++f) {
            inputs[c][f] = level * std::sin(0.05 * static_cast<double>(f + 7 * c));
        }
    }
    return inputs;
}

// Six significant digits at most, so the text fits the buffer for any double; NaN and infinities
// come out as words.
std::string readable_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A check passes exactly when it collected no fault; only then is the summary shown. Otherwise the
// detail is the first fault and a count of the others: three faults give "first (and 2 more)".
CheckRow row(const std::string& name, const std::vector<std::string>& faults,
             const std::string& summary) {
    CheckRow r{name, faults.empty(), summary};
    if (!faults.empty()) {
        r.detail = faults.front();
        if (faults.size() > 1) {
            r.detail += " (and " + std::to_string(faults.size() - 1) + " more)";
        }
    }
    return r;
}

}  // namespace validate

namespace {

using validate::EventCount;
using validate::new_box;
using validate::readable_number;
using validate::row;
using validate::tone;

const double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// The samples no meter sees from a microphone but every host passes on.
const double adversarial_samples[] = {nan_value, inf,    -inf, 1e-310, -1e-310,
                                      1e308,     -1e308, 0.0,  -0.0,   4.9e-324};

// Attribute values a patch file or a user may give.
std::vector<Atoms> adversarial_values() {
    // Ten lists, each a different way for a value to be wrong for its attribute: no atoms at all,
    // non-finite numbers, integers at both ends of their range, symbols where numbers may be
    // expected, and nine atoms at once. 1e19 lies above the largest int64_t, about 9.22e18, so a
    // plain conversion to an integer does not fit.
    return {
        {},
        {float_atom(nan_value)},
        {float_atom(inf)},
        {float_atom(-inf)},
        {float_atom(1e308), float_atom(-1e308)},
        {long_atom(std::numeric_limits<int64_t>::max())},
        {long_atom(std::numeric_limits<int64_t>::min()), long_atom(-1)},
        {symbol_atom("zz"), symbol_atom("")},
        Atoms(9, float_atom(1e19)),
        {long_atom(0)},
    };
}

// Gives the first fault, named by its view, or an empty string when both views paint soundly. The
// presentation view is not painted once the patching view has failed.
std::string paint_both(Box& box) {
    for (const View view : {View::patching, View::presentation}) {
        const std::string fault = painting_fault(box.paint(view));
        if (!fault.empty()) {
            return std::string(view == View::patching ? "patching" : "presentation") +
                   " paint: " + fault;
        }
    }
    return {};
}

// One perform call of `frames` frames. The pointers lead into `inputs`, so every channel must hold
// at least that many samples. The result tells whether the box performed, which check_odd_setups
// compares with what dsp() promised.
bool perform_vectors(Box& box, std::vector<std::vector<double>>& inputs, int64_t frames) {
    std::vector<double*> pointers;
    for (auto& channel : inputs) {
        pointers.push_back(channel.data());
    }
    return box.perform(pointers.data(), static_cast<int64_t>(pointers.size()), frames);
}

// Events are at most a report per channel (two each) and a redraw per
// millisecond of virtual time, with room to spare: more, or ticks the host
// had to cut short at one time, mean a clock that reschedules itself
// without time moving on.
bool advance_bounded(int64_t channels, double ms, const EventCount& count) {
    // Only the difference counts, so one counter can serve many calls. For 4 channels and 100 ms
    // the cap is 102 * 12 * 4 = 4896 events; the 2 added to ms leaves room even when hardly any
    // time passes.
    const int64_t before = count.total();
    const bool moved = advance(ms);
    const auto cap = static_cast<int64_t>((ms + 2) * static_cast<double>(2 * channels + 4) * 4);
    return moved && count.total() - before <= cap;
}

// `loaded` is separate from the row because the caller needs it to decide whether the other checks
// can run: it turns true only once the module is there and the class is found. A missing metadata
// resource is mentioned in the detail but does not fail the check.
CheckRow check_load(const ValidateTarget& target, bool& loaded) {
    std::string error;
    const auto module = load_module(target.module_path, error);
    loaded = false;
    if (!module) {
        return {"load", false, error};
    }
    const auto info = find_class(target.class_name);
    if (!info) {
        return {"load", false, "the module registers no class " + target.class_name};
    }
    loaded = true;
    return {"load", true,
            "class " + info->name + ": " + std::to_string(info->messages.size()) + " messages, " +
                std::to_string(info->attributes.size()) + " attributes" +
                (module->resource.empty() ? ", no metadata resource" : "")};
}

// The host loads a file once for the process: later loads find it loaded,
// start nothing again and leave the class as it was.
CheckRow check_repeated_loads(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    const auto first = load_module(target.module_path, error);
    const auto before = find_class(target.class_name);
    const int loads = 200;
    // Stops at the first fault, since a module or class that has changed would fail again in each
    // later round.
    for (int i = 0; i < loads && faults.empty(); ++i) {
        const auto again = load_module(target.module_path, error);
        const auto info = find_class(target.class_name);
        // An equal handle shows that the host gave back the same module. The class is compared by
        // its numbers of messages and attributes, not by their contents. Loads are numbered from i
        // + 2 because the one before the loop is the first.
        if (!again || !first || again->handle != first->handle) {
            faults.push_back("load " + std::to_string(i + 2) + " gave another module: " + error);
        } else if (!info || !before || info->messages.size() != before->messages.size() ||
                   info->attributes.size() != before->attributes.size()) {
            faults.push_back("load " + std::to_string(i + 2) + " changed the class");
        } else {
            std::unique_ptr<Box> box = new_box(target, error);
            if (box == nullptr) {
                faults.push_back("no box after load " + std::to_string(i + 2) + ": " + error);
            }
        }
    }
    return row("repeated loads", faults, std::to_string(loads) + " loads, one module, one class");
}

// Many boxes made and freed, many alive at once: each is made, and the host
// memory they took comes back.
CheckRow check_instances(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    // Taken before any box of this check exists, so whatever is above it at the end was left
    // behind by the boxes made here.
    const int64_t baseline = host_live_allocations();
    const int cycles = 2000;
    for (int i = 0; i < cycles && faults.empty(); ++i) {
        // The box is a temporary and is freed at the end of this condition, before the next one is
        // made.
        if (new_box(target, error) == nullptr) {
            faults.push_back("box " + std::to_string(i + 1) + " was not made: " + error);
        }
    }
    std::vector<std::unique_ptr<Box>> alive;
    for (int i = 0; i < 64 && faults.empty(); ++i) {
        alive.push_back(new_box(target, error));
        if (alive.back() == nullptr) {
            faults.push_back("live box " + std::to_string(i + 1) + " was not made: " + error);
        } else {
            // Set up with 1, 2 and 3 channels in turn, so boxes of different sizes are alive side
            // by side.
            alive.back()->dsp(1 + i % 3, 44100, 64, true);
        }
    }
    // The live boxes must go before the count is read, or their own memory would pass for a leak.
    // The test is for any difference, so a count that falls below the baseline is a fault too.
    alive.clear();
    const int64_t left = host_live_allocations() - baseline;
    if (left != 0) {
        faults.push_back(std::to_string(left) + " blocks of host memory not freed after " +
                         std::to_string(cycles) + " boxes");
    }
    return row("instances", faults,
               std::to_string(cycles) + " made and freed, 64 at once, no host memory kept");
}

CheckRow check_odd_setups(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    EventCount count;
    int with_routine = 0, setups = 0;
    // 4 channel counts, 4 vector sizes and 3 sample rates make 48 set-ups, each with a box of its
    // own, so no state carries over from one to the next.
    for (const int64_t channels : {1, 2, 3, 64}) {
        for (const int64_t vector : {1, 3, 64, 4097}) {
            for (const double samplerate : {44100.0, 96000.0, 8000.0}) {
                const std::string what = std::to_string(channels) + " channels, vector " +
                                         std::to_string(vector) + " at " +
                                         std::to_string(static_cast<int64_t>(samplerate));
                auto box = new_box(target, error);
                if (box == nullptr) {
                    faults.push_back("no box: " + error);
                    continue;
                }
                ++setups;
                // A class may have no perform routine for a set-up, and that is no fault by
                // itself. What must hold is that perform() agrees with the answer given here.
                const bool routine = box->dsp(channels, samplerate, vector, true);
                with_routine += routine ? 1 : 0;
                // Three vectors at rising levels, 0.25, 0.5 and 0.75, so the box has changing
                // input to react to before its ticks and painting are looked at.
                for (int v = 0; v < 3; ++v) {
                    auto inputs = tone(channels, vector, 0.25 * (v + 1));
                    if (perform_vectors(*box, inputs, vector) != routine) {
                        faults.push_back(what + ": perform ran without a routine or not at all");
                    }
                }
                if (!advance_bounded(channels, 250, count)) {
                    faults.push_back(what + ": unbounded ticks");
                }
                const std::string paint = paint_both(*box);
                if (!paint.empty()) {
                    faults.push_back(what + ": " + paint);
                }
                // Set-ups with no channels and then with a vector of 0, followed by a perform of
                // no frames. Their results are not looked at: the box only has to come through
                // them.
                box->dsp(0, samplerate, vector, false);
                box->dsp(channels, samplerate, 0, true);
                auto none = tone(channels, 0, 0);
                perform_vectors(*box, none, 0);
            }
        }
    }
    return row("odd set-ups", faults,
               std::to_string(setups) + " set-ups (1-64 channels, vectors 1, 3, 64, 4097), " +
                   std::to_string(with_routine) + " with a perform routine");
}

CheckRow check_adversarial_samples(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    EventCount count;
    // One box takes all the samples in turn, so a value that sticks in its state, as NaN does in a
    // running sum, is still there for the ticks and paintings that follow.
    auto box = new_box(target, error);
    if (box == nullptr) {
        return {"adversarial samples", false, "no box: " + error};
    }
    const int64_t channels = 4, frames = 64;
    box->dsp(channels, 48000, frames, true);
    for (const double sample : adversarial_samples) {
        auto inputs = tone(channels, frames, 0.5);
        // Each channel gets the sample once, at frame 32 of 64. Channel 0 is then overwritten with
        // it from end to end, so the same vector holds both a lone odd sample amid a tone and a
        // channel of nothing else.
        for (auto& channel : inputs) {
            channel[channel.size() / 2] = sample;
        }
        std::fill(inputs[0].begin(), inputs[0].end(), sample);
        perform_vectors(*box, inputs, frames);
        if (!advance_bounded(channels, 100, count)) {
            faults.push_back("unbounded ticks after sample " + readable_number(sample));
        }
        const std::string paint = paint_both(*box);
        if (!paint.empty()) {
            faults.push_back("after sample " + readable_number(sample) + ": " + paint);
        }
    }
    return row("adversarial samples", faults,
               "NaN, infinities, denormals, 1e308 in perform; ticks and paint sound after each");
}

CheckRow check_attribute_values(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    const auto info = find_class(target.class_name);
    auto box = new_box(target, error);
    if (!info || box == nullptr) {
        return {"attribute values", false, "no box: " + error};
    }
    box->dsp(2, 44100, 64, true);
    int sets = 0;
    for (const AttributeInfo& attribute : info->attributes) {
        for (const Atoms& value : adversarial_values()) {
            // The result of the set is not tested, so a class is free to refuse a value. What
            // counts is that the attribute can still be read and the box still paints. The same
            // box takes all the sets, so each value meets whatever the earlier ones left.
            box->set_attr(attribute.name, value, error);
            ++sets;
            Atoms read;
            if (!box->get_attr(attribute.name, read, error)) {
                faults.push_back(attribute.name + " cannot be read after a set: " + error);
            }
            const std::string paint = painting_fault(box->paint(View::patching));
            if (!paint.empty()) {
                faults.push_back("after a set of " + attribute.name + ": " + paint);
            }
        }
    }
    // Each message goes out with all ten lists, again without testing the result. One vector, 500
    // ms of virtual time and a painting of both views follow, so a fault here cannot be traced to
    // a single message.
    for (const char* message : {"int", "float", "db", "bang", "list"}) {
        for (const Atoms& args : adversarial_values()) {
            box->send(message, args, error);
        }
    }
    auto inputs = tone(2, 64, 0.5);
    perform_vectors(*box, inputs, 64);
    advance(500);
    const std::string paint = paint_both(*box);
    if (!paint.empty()) {
        faults.push_back("after the messages: " + paint);
    }
    return row("attribute values", faults,
               std::to_string(sets) + " sets of empty, NaN, infinite, huge and symbol values, " +
                   "and the number messages with them");
}

CheckRow check_saved_empty(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    EventCount count;
    const auto info = find_class(target.class_name);
    if (!info) {
        return {"saved empty values", false, "no class"};
    }
    // A patch file whose every value is empty: each attribute left to what
    // creation makes of no value.
    Dictionary saved;
    // Unlike new_box, which passes no names at all, this gives every attribute by name with an
    // empty list, so creation meets a value that is present but holds nothing.
    for (const AttributeInfo& attribute : info->attributes) {
        saved.emplace_back(attribute.name, Atoms{});
    }
    auto box = Box::create(target.class_name, &saved, true, error);
    if (box == nullptr) {
        return {"saved empty values", false, "no box: " + error};
    }
    box->dsp(2, 44100, 64, true);
    auto inputs = tone(2, 64, 0.5);
    perform_vectors(*box, inputs, 64);
    // A full second of virtual time, with a cap of 1002 * 8 * 4 = 32064 events for the two
    // channels. It catches a clock whose interval came out as nothing and which therefore never
    // lets time move on.
    if (!advance_bounded(2, 1000, count)) {
        faults.push_back("unbounded ticks");
    }
    const std::string paint = paint_both(*box);
    if (!paint.empty()) {
        faults.push_back(paint);
    }
    return row("saved empty values", faults,
               "a box saved with every attribute empty sets up, performs, ticks and paints");
}

CheckRow check_resize(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    auto box = new_box(target, error);
    if (box == nullptr) {
        return {"resize", false, "no box: " + error};
    }
    box->dsp(3, 44100, 64, true);
    // What a size becomes is the class's to say through "oksize"; without
    // one the host keeps what it proposed.
    const auto info = find_class(target.class_name);
    bool adjusts = false;
    // The conditional yields a vector by value, a copy that lives until the loop ends, so a class
    // that is not found simply gives no messages.
    for (const MessageInfo& message : info ? info->messages : std::vector<MessageInfo>{}) {
        adjusts = adjusts || message.name == "oksize";
    }
    const double sizes[][2] = {{0, 0},     {1, 1},    {-5, -5},  {nan_value, 40},  {inf, inf},
                               {1e6, 1e6}, {3, 4097}, {4097, 3}, {1e-300, 1e-300}, {17.5, 101.25}};
    for (const auto& size : sizes) {
        for (const View view : {View::patching, View::presentation}) {
            const pvk_rect r = box->resize(view, size[0], size[1]);
            // The size that comes back is judged only when the class has "oksize". Without it a
            // NaN or a negative size may be the host's own doing, and only the painting is tested.
            if (adjusts && (!std::isfinite(r.width) || !std::isfinite(r.height) || r.width < 0 ||
                            r.height < 0)) {
                faults.push_back("a proposed " + readable_number(size[0]) + " x " +
                                 readable_number(size[1]) + " was kept as " +
                                 readable_number(r.width) + " x " + readable_number(r.height));
            }
            const std::string paint = painting_fault(box->paint(view));
            if (!paint.empty()) {
                faults.push_back(paint);
            }
        }
    }
    return row("resize", faults, "10 sizes from 0 and NaN to 1e6 in both views, painted inside");
}

CheckRow check_free(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    EventCount count;
    for (int round = 0; round < 20; ++round) {
        // Read anew in every round, so a clock left behind in one round is not counted again in
        // the next.
        const int64_t clocks_before = host_live_clocks();
        auto box = new_box(target, error);
        if (box == nullptr) {
            return {"free", false, "no box: " + error};
        }
        box->dsp(2, 44100, 64, true);
        auto inputs = tone(2, 64, 0.9);
        perform_vectors(*box, inputs, 64);
        box->send("float", {float_atom(0.5)}, error);
        // 0 to 19 ms over the twenty rounds, so the box is freed at a different point of its
        // ticking each time.
        advance(round);  // some ticks pending, some just run
        box.reset();
        // Read after the box is gone; reading it earlier would count the box's own live clocks as
        // left over.
        const int64_t kept = host_live_clocks() - clocks_before;
        if (kept > 0) {
            faults.push_back(kept == 1 ? std::string("a clock not freed with its box")
                                       : std::to_string(kept) + " clocks not freed with their box");
        }
        // The event count is read after the box is freed, and then 10 seconds of virtual time
        // pass. This check has no other box alive, so any event in that time is put down to the
        // freed one.
        const int64_t before = count.total();
        advance(10000);
        if (count.total() != before) {
            faults.push_back(std::to_string(count.total() - before) + " events from a freed box");
        }
    }
    return row("free", faults,
               "clocks freed with their box and no tick of it runs after (20 boxes freed with "
               "clocks pending)");
}

// Each allocation of creation, set-up and resize made to fail in turn.
CheckRow check_allocation_failures(const ValidateTarget& target) {
    std::vector<std::string> faults;
    std::string error;
    const int64_t baseline = host_live_allocations();
    int sites = 0;
    enum class Phase { create, setup, resize };
    for (const Phase phase : {Phase::create, Phase::setup, Phase::resize}) {
        // n is how many allocations are granted before one is refused. If creation makes 3, then n
        // = 0, 1 and 2 refuse the first, second and third; at n = 3 nothing is refused, the phase
        // ends and it has added 3 to `sites`.
        for (int64_t n = 0;; ++n) {
            std::unique_ptr<Box> box;
            // For set-up and resize the box is made before refusals begin, so the allocations of
            // its creation are neither refused nor counted in those phases.
            if (phase != Phase::create) {
                box = new_box(target, error);
                if (box == nullptr) {
                    faults.push_back("no box: " + error);
                    break;
                }
            }
            const int64_t start = host_allocation_count();
            fail_host_allocations_after(n);
            if (phase == Phase::create) {
                box = new_box(target, error);
            } else if (phase == Phase::setup) {
                // Grows from 1 channel to 64 with a long vector and then shrinks to 3, so refusals
                // can hit a first set-up as well as a later one that replaces it.
                box->dsp(1, 44100, 64, true);
                box->dsp(64, 48000, 4097, true);
                box->dsp(3, 44100, 3, true);
            } else {
                box->resize(View::patching, 300, 40);
                box->resize(View::presentation, 20, 300);
            }
            // Refusals end here so that the work below gets its memory. The allocation count must
            // be read before that work too, or the set-up that follows would make it look as if a
            // refusal had been reached.
            fail_host_allocations_after(-1);
            const bool failed_one = host_allocation_count() - start > n;
            const std::string where = "allocation " + std::to_string(n + 1) + " of " +
                                      (phase == Phase::create  ? "creation"
                                       : phase == Phase::setup ? "set-up"
                                                               : "resize");
            // No box is a proper answer to a refused allocation, and a fault only when nothing was
            // refused.
            if (box == nullptr && !failed_one) {
                faults.push_back("creation gave no box with every allocation granted: " + error);
            }
            if (box != nullptr) {
                // Still a box: it paints, and it performs or says it cannot.
                box->dsp(2, 44100, 64, true);
                auto inputs = tone(2, 64, 0.5);
                perform_vectors(*box, inputs, 64);
                advance(50);
                const std::string paint = paint_both(*box);
                if (!paint.empty()) {
                    faults.push_back("failing the " + where + ": " + paint);
                }
                // Freed before the live count is read, so what remains is a leak and not the box
                // itself.
                box.reset();
            }
            const int64_t left = host_live_allocations() - baseline;
            if (left != 0) {
                faults.push_back("failing the " + where + " leaves " + std::to_string(left) +
                                 " blocks of host memory");
                // The baseline is not taken again, so the same blocks would be reported for every
                // further n of this phase.
                break;
            }
            if (!failed_one) {
                break;  // every site of this phase has failed once
            }
            ++sites;
        }
    }
    return row(
        "allocation failures", faults,
        std::to_string(sites) + " allocations failed in turn (creation, set-up, resize); no leak");
}

// Runs checks one by one under a watchdog.
class Watchdog {
public:
    // The thread starts at once and runs watch() on this object, so the time limit already counts
    // from construction; start() then names a check and gives it a fresh limit.
    Watchdog(double seconds, std::function<void(const std::string&)> on_hang)
        : seconds_(seconds), on_hang_(std::move(on_hang)), thread_([this] { watch(); }) {}
    // done_ is set under the mutex so that the watcher cannot miss it between testing its
    // condition and going to sleep. The join then waits for the thread to leave watch(), after
    // which the members can go.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The thread holds `this`, so a copy would have no watcher of its own and is ruled out.
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Ends the limit of the check before and begins a new one: the changed generation wakes the
    // watcher, which loops and works out a new deadline.
    void start(const std::string& check) {
        std::lock_guard lock(mutex_);
        check_ = check;
        ++generation_;
        wake_.notify_all();
    }

private:
    // Waits with the mutex released and holds it otherwise. The wait gives false only when the
    // deadline passes with neither a new check nor the end, so a chance wake-up is not taken for a
    // hang.
    void watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            const uint64_t generation = generation_;
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds_);
            if (!wake_.wait_until(lock, deadline,
                                  [&] { return done_ || generation_ != generation; })) {
                // Called with the mutex held, so check_ cannot change under it, but the callback
                // must not call start(), which would wait for the same mutex. The thread ends
                // afterwards: at most one hang is reported, and later checks go unwatched.
                on_hang_(check_);
                return;
            }
        }
    }

    double seconds_;
    std::function<void(const std::string&)> on_hang_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string check_;
    // Counted up rather than comparing names, so two checks of the same name in a row would still
    // each get a full limit.
    uint64_t generation_ = 0;
    bool done_ = false;
    // Must stay the last member: members are initialised in the order they are declared, and the
    // thread uses the mutex, the condition and the flags from its first moment.
    std::thread thread_;
};

}  // namespace

// Replays the operations in order and returns the first fault, or an empty string for a sound
// painting. Two rules are kept: rectangles stay inside the box, and a pattern is used only between
// its creation and its one destruction.
std::string painting_fault(const Painting& p) {
    using Op = GraphicsOp::Kind;
    const pvk_rect& box = p.rect;
    // A box whose size is negative or not finite has no bounds to test against, so its rectangles
    // are passed over; the pattern rules still apply.
    const bool sized =
        std::isfinite(box.width) && std::isfinite(box.height) && box.width >= 0 && box.height >= 0;
    // Leaves room for rounding in proportion to the size: a box of 300 x 40 allows 1e-6 * 341,
    // about 0.00034.
    const double slack = 1e-6 * (1.0 + (sized ? box.width + box.height : 0.0));
    std::vector<int> live;
    for (const GraphicsOp& op : p.ops) {
        const auto& v = op.values;
        switch (op.kind) {
            case Op::rectangle_fill_fast:
            case Op::rectangle:
                // The values are read as x, y, width and height. The whole condition is negated,
                // not each comparison turned round, because a comparison with NaN is false: a NaN
                // coordinate thus counts as outside.
                if (sized &&
                    !(v[2] >= 0 && v[3] >= 0 && v[0] >= -slack && v[1] >= -slack &&
                      v[0] + v[2] <= box.width + slack && v[1] + v[3] <= box.height + slack)) {
                    return "a rectangle [" + readable_number(v[0]) + ", " + readable_number(v[1]) +
                           ", " + readable_number(v[2]) + ", " + readable_number(v[3]) +
                           "] outside the box of " + readable_number(box.width) + " x " +
                           readable_number(box.height);
                }
                break;
            case Op::pattern_create_linear:
                live.push_back(op.pattern);
                break;
            case Op::pattern_add_color_stop_rgba:
            case Op::set_source:
                if (std::find(live.begin(), live.end(), op.pattern) == live.end()) {
                    return "a pattern used when it is not alive";
                }
                break;
            case Op::pattern_destroy: {
                const auto it = std::find(live.begin(), live.end(), op.pattern);
                if (it == live.end()) {
                    return "a pattern destroyed when it is not alive";
                }
                // Taken off the list, so a second destruction or any later use of the same pattern
                // is found as a fault.
                live.erase(it);
                break;
            }
            case Op::set_source_jrgba:
            case Op::fill:
                break;
        }
    }
    if (!live.empty()) {
        return std::to_string(live.size()) + " patterns made and never destroyed";
    }
    return {};
}

// For each check the order is watchdog, `starting`, the check, `report`, so a caller knows which
// check is under way even if it never comes back. Rows are reported as they are made, not
// gathered, so those before a hang have already been passed on.
void run_validate_checks(const ValidateTarget& target, double watchdog_seconds,
                         const std::function<void(const char* check)>& starting,
                         const std::function<void(const CheckRow&)>& report,
                         const std::function<void(const std::string& check)>& report_hang) {
    Watchdog watchdog(watchdog_seconds, report_hang);
    watchdog.start("load");
    starting("load");
    bool loaded = false;
    report(check_load(target, loaded));
    // Every check in the table needs the class, so without it the load row is the only one.
    if (!loaded) {
        return;
    }
    using Check = CheckRow (*)(const ValidateTarget&);
    // The names serve the watchdog and `starting`; the checks in this file repeat them in the rows
    // they return, so a change of name has to be made in both places.
    const std::pair<const char*, Check> checks[] = {
        {"repeated loads", &check_repeated_loads},
        {"instances", &check_instances},
        {"odd set-ups", &check_odd_setups},
        {"adversarial samples", &check_adversarial_samples},
        {"attribute values", &check_attribute_values},
        {"resize", &check_resize},
        {"free", &check_free},
        {"threads", &validate::check_threads},
        {"allocation failures", &check_allocation_failures},
        {"timing", &validate::check_timing},
        // Last: a module that hangs here has shown everything else first.
        {"saved empty values", &check_saved_empty},
    };
    for (const auto& [name, check] : checks) {
        // Each check gets the whole of watchdog_seconds. The limit runs until the next start() or
        // the watchdog's end, so time spent in the two callbacks counts as well.
        watchdog.start(name);
        starting(name);
        report(check(target));
    }
}

}  // namespace minihost::cli
