// Fuzz target: input bytes become host events on a real box of the built
// module, driven through minihost; after every event the host checks what it
// can see of the box and aborts on the first thing wrong.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_bytes.hpp"
#include "host_events.hpp"
#include "minihost/minihost.hpp"
#include "validate_checks.hpp"

namespace {

using zell_fuzz::Bytes;
using Kind = minihost::Event::Kind;

const char* const meter_class = "zell.meter~";

// Bounds the module holds its range in.
constexpr double range_low_min = -116.0, range_low_max = -12.0;
constexpr double range_high_min = 3.0, range_high_max = 32.0;
// The box has three clocks (two report clocks, the hold release): at one
// moment each may ask for one redraw.
constexpr int clocks_per_box = 3;
// A tick reports at most every channel (two outlet events each) and redraws.
constexpr int max_channels = 64;
constexpr int64_t max_vector = 4097;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "host check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// ZELL_FUZZ_TRACE set: each event's op number on standard error, to read a
// finding by.
const bool tracing = std::getenv("ZELL_FUZZ_TRACE") != nullptr;

std::vector<std::string>& names() {
    static std::vector<std::string> all;
    return all;
}

// What the host saw of the box during one host call.
struct Watch {
    int64_t events = 0;
    int64_t cap = -1;  // -1: no cap
    bool box_gone = false;
    double redraw_time = -1;
    int redraws_at_time = 0;
    bool during_advance = false;
};
Watch watch;

void on_event(const minihost::Event& e) {
    ++watch.events;
    if (tracing) {
        std::fprintf(stderr, "  event %d at %.17g: outlet %d %lld %.17g %s\n",
                     static_cast<int>(e.kind), e.t, e.outlet, static_cast<long long>(e.int_value),
                     e.float_value, e.name.c_str());
    }
    if (watch.box_gone) {
        fault("an event came from a freed box");
    }
    if (watch.cap >= 0 && watch.events > watch.cap) {
        fault("unbounded work in one advance: " + std::to_string(watch.events) + " events");
    }
    if (watch.during_advance && e.kind == Kind::redraw_box) {
        if (e.t == watch.redraw_time) {
            if (++watch.redraws_at_time > clocks_per_box) {
                fault("more redraws at one moment than the box has clocks");
            }
        } else {
            watch.redraw_time = e.t;
            watch.redraws_at_time = 1;
        }
    }
}

std::string name(Bytes& in) {
    const uint8_t b = in.byte();
    if (b >= zell_fuzz::name_text_marker) {
        return in.text();
    }
    return names()[b % names().size()];
}

minihost::Atoms atoms(Bytes& in) {
    minihost::Atoms out;
    const int count = in.byte() % 9;
    for (int i = 0; i < count; ++i) {
        switch (in.byte() % 4) {
            case zell_fuzz::atom_short:
                out.push_back(minihost::long_atom(static_cast<int16_t>(in.u16())));
                break;
            case zell_fuzz::atom_float:
                out.push_back(minihost::float_atom(in.number()));
                break;
            case zell_fuzz::atom_symbol:
                out.push_back(minihost::symbol_atom(name(in)));
                break;
            default:
                out.push_back(minihost::long_atom(static_cast<int64_t>(in.u64())));
                break;
        }
    }
    return out;
}

double bounded_samplerate(double sr) {
    if (!std::isfinite(sr)) {
        return 44100.0;
    }
    sr = std::fabs(sr);
    return sr < 1.0 ? 1.0 : (sr > 768000.0 ? 768000.0 : sr);
}

// The range through the host's getter, within its bounds; a box made
// without defaults that was never given a range holds the record's zeros.
void check_range(minihost::Box& box, bool range_unapplied) {
    minihost::Atoms value;
    std::string error;
    if (!box.get_attr("display_range", value, error)) {
        fault("display_range cannot be read: " + error);
    }
    if (value.size() != 2) {
        fault("display_range has " + std::to_string(value.size()) + " values");
    }
    const double low = atom_getfloat(&value[0]);
    const double high = atom_getfloat(&value[1]);
    if (range_unapplied && low == 0.0 && high == 0.0) {
        return;
    }
    if (!(low >= range_low_min && low <= range_low_max && high >= range_high_min &&
          high <= range_high_max)) {
        fault("display_range out of bounds: " + std::to_string(low) + " " + std::to_string(high));
    }
}

bool finite_rect(const pvk_rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width >= 0 && r.height >= 0;
}

// Every drawing inside the box and every pattern made destroyed, as
// minihost validate checks a painting, and, once a mode is set on a box of
// some size, at least one channel's bar (some fill) drawn.
void check_painting(const minihost::Painting& p, bool must_draw) {
    const std::string wrong = minihost::cli::painting_fault(p);
    if (!wrong.empty()) {
        fault("a painting with " + wrong);
    }
    using Op = minihost::GraphicsOp::Kind;
    const bool filled = std::any_of(p.ops.begin(), p.ops.end(), [](const minihost::GraphicsOp& op) {
        return op.kind == Op::rectangle_fill_fast || op.kind == Op::fill;
    });
    if (must_draw && finite_rect(p.rect) && p.rect.width >= 1 && p.rect.height >= 1 && !filled) {
        fault("a painting drew no bar");
    }
}

struct Run {
    std::unique_ptr<minihost::Box> box;
    int64_t channels = 0;
    int64_t vector = 0;
    bool range_unapplied = false;
};

bool mode_is_set(minihost::Box& box) {
    minihost::Atoms value;
    std::string error;
    return box.get_attr("mode", value, error) && value.size() == 1 &&
           atom_getlong(&value[0]) != 255;
}

void create(Run& run, Bytes& in) {
    const bool defaults = in.flag();
    const bool with_dictionary = in.flag();
    minihost::Dictionary saved;
    const int keys = in.byte() % 8;
    for (int k = 0; k < keys; ++k) {
        std::string key = name(in);
        saved.emplace_back(std::move(key), atoms(in));
    }
    std::string error;
    run.box.reset();
    watch.box_gone = false;
    run.box =
        minihost::Box::create(meter_class, with_dictionary ? &saved : nullptr, defaults, error);
    // Without a dictionary the class makes no box; with one it always does.
    if (run.box == nullptr && with_dictionary) {
        fault("no box made from a dictionary: " + error);
    }
    // The range is applied from the class default when the dictionary does
    // not name it, or from a saved value of both ends; one of fewer values
    // leaves the record's zeros.
    // A key named twice is read at its first place.
    bool named = false, given = false;
    for (const auto& [key, value] : saved) {
        if (key == "display_range" && !named) {
            named = true;
            given = value.size() >= 2;
        }
    }
    run.range_unapplied = !(given || (defaults && !named));
    if (tracing) {
        std::fprintf(stderr, "  defaults %d, dictionary %d\n", defaults ? 1 : 0,
                     with_dictionary ? 1 : 0);
        for (const auto& [key, value] : saved) {
            std::fprintf(stderr, "  key \"%s\": %zu atoms\n", key.c_str(), value.size());
        }
    }
    if (tracing && run.box != nullptr) {
        minihost::Atoms interval;
        run.box->get_attr("interval", interval, error);
        std::fprintf(stderr, "  interval %lld\n",
                     interval.empty() ? -1LL : static_cast<long long>(atom_getlong(&interval[0])));
    }
    run.channels = 0;
    run.vector = 0;
}

void perform(Run& run, Bytes& in) {
    const size_t frames = static_cast<size_t>(run.vector);
    std::vector<std::vector<double>> inputs(static_cast<size_t>(run.channels),
                                            std::vector<double>(frames));
    const int fill = in.byte() % 3;
    for (auto& channel : inputs) {
        const double base = in.number();
        const double step = fill == 2 ? in.number() : 0.0;
        for (size_t f = 0; f < frames; ++f) {
            if (fill == 1) {
                channel[f] = f < 16 ? in.number() : channel[f % 16];
            } else {
                channel[f] = base + step * static_cast<double>(f);
            }
        }
    }
    std::vector<double*> pointers;
    for (auto& channel : inputs) {
        pointers.push_back(channel.data());
    }
    run.box->perform(pointers.data(), run.channels, static_cast<int64_t>(frames));
}

void advance(Bytes& in) {
    const double ms = static_cast<double>(in.u16() % 1001) + in.byte() / 256.0;
    // Reports at most every 10 ms, two events per channel, plus the redraws.
    const int64_t ticks = static_cast<int64_t>(ms / 10.0) + 2;
    watch.cap = watch.events + ticks * (2 * max_channels + clocks_per_box) * clocks_per_box;
    watch.during_advance = true;
    watch.redraw_time = -1;
    watch.redraws_at_time = 0;
    const bool moved = minihost::advance(ms);
    watch.during_advance = false;
    watch.cap = -1;
    if (!moved) {
        fault("a clock rescheduled itself without time moving on");
    }
}

void save(Run& run) {
    const minihost::Dictionary saved = run.box->save();
    // A saved box loads again, and its range is as sound.
    std::string error;
    auto again = minihost::Box::create(meter_class, &saved, true, error);
    if (again == nullptr) {
        fault("a saved box does not load: " + error);
    }
    check_range(*again, run.range_unapplied);
}

void step(Run& run, Bytes& in) {
    const uint8_t op = in.byte() % zell_fuzz::op_count;
    if (tracing) {
        std::fprintf(stderr, "op %d%s at %.17g\n", op, run.box == nullptr ? " (no box)" : "",
                     minihost::now());
    }
    if (op == zell_fuzz::op_create) {
        create(run, in);
        if (run.box != nullptr) {
            check_range(*run.box, run.range_unapplied);
        }
        return;
    }
    if (op == zell_fuzz::op_advance) {
        advance(in);
        return;
    }
    if (run.box == nullptr) {
        return;
    }
    minihost::Box& box = *run.box;
    std::string error;
    switch (op) {
        case zell_fuzz::op_set: {
            std::string attr = name(in);
            const minihost::Atoms value = atoms(in);
            if (box.set_attr(attr, value, error) && attr == "display_range" && value.size() >= 2) {
                run.range_unapplied = false;
            }
            break;
        }
        case zell_fuzz::op_get: {
            minihost::Atoms value;
            box.get_attr(name(in), value, error);
            break;
        }
        case zell_fuzz::op_message: {
            static const char* const selectors[] = {"int", "float", "db"};
            const uint8_t s = in.byte() % 4;
            const std::string message = s < 3 ? selectors[s] : name(in);
            box.send(message, atoms(in), error);
            break;
        }
        case zell_fuzz::op_dsp: {
            run.channels = in.u16() % (max_channels + 1);
            const double sr = bounded_samplerate(in.number());
            run.vector = in.u16() % (max_vector + 1);
            const bool connected = in.flag();
            box.dsp(run.channels, sr, run.vector, connected);
            break;
        }
        case zell_fuzz::op_perform:
            perform(run, in);
            break;
        case zell_fuzz::op_resize: {
            const bool presentation = in.flag();
            const double w = in.number();
            const double h = in.number();
            box.resize(presentation ? minihost::View::presentation : minihost::View::patching, w,
                       h);
            break;
        }
        case zell_fuzz::op_paint:
            check_painting(
                box.paint(in.flag() ? minihost::View::presentation : minihost::View::patching),
                mode_is_set(box));
            break;
        case zell_fuzz::op_save:
            save(run);
            break;
        case zell_fuzz::op_free:
            run.box.reset();
            watch.box_gone = true;
            return;
        case zell_fuzz::op_audio_off:
            box.audio_off();
            break;
        case zell_fuzz::op_assist: {
            const int64_t kind = in.byte() % 4;
            box.assist(kind, in.byte() % 4);
            break;
        }
        default:
            box.drawparams();
            break;
    }
    check_range(box, run.range_unapplied);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* from_environment = std::getenv("ZELL_FUZZ_MODULE");
    const std::string path = from_environment != nullptr ? from_environment : ZELL_MODULE_PATH;
    std::string error;
    if (!minihost::load_module(path, error)) {
        fault("module does not load: " + error);
    }
    for (const char* known : zell_fuzz::known_names) {
        names().emplace_back(known);
    }
    const auto info = minihost::find_class(meter_class);
    if (!info) {
        fault("the module made no class");
    }
    for (const auto& attribute : info->attributes) {
        names().push_back(attribute.name);
    }
    minihost::set_event_sink(&on_event);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    Run run;
    watch = Watch{};
    for (int events = 0; events < 64 && !in.empty(); ++events) {
        step(run, in);
    }
    run.box.reset();
    // No tick of a freed box runs, however long the host goes on.
    watch.box_gone = true;
    minihost::advance(5000);
    watch.box_gone = false;
    return 0;
}
