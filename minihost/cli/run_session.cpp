/*
 * Plays a signal through a newly made meter box, one vector at a time, and gathers what the box
 * reports and paints. The MeterRun constructor opens the input first and so settles sample rate,
 * channel count and length; run() then loads the module, makes the box and reads its settings
 * back. In the loop each vector goes to the summary before it goes to the box, because a report
 * gets its held peak from the summary. The clock moves on after that, and paints are taken last.
 */
#include "run_session.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "audio_file.hpp"
#include "command_class.hpp"
#include "event_sink_scope.hpp"
#include "number_text.hpp"
#include "run_box_setup.hpp"
#include "run_default_signal.hpp"
#include "run_html.hpp"
#include "run_progress.hpp"
#include "signal.hpp"

namespace minihost::cli {

namespace {

// The last resort for length: a given signal with no duration in the options and no length of its
// own.
constexpr double default_duration_s = 5.0;
constexpr double default_samplerate = 48000.0;
// The limit for the picture only, checked in run() before any audio is played.
constexpr int64_t most_frames = 240;
// A box for pictures: channels side by side, each thick enough to be drawn.
constexpr double pixels_per_channel = 10.0;
constexpr double picture_box_length = 200.0;

// One module per process: the first path that loads is kept in the static, and a later run must
// ask for the same one. Paths are compared as text, so another spelling of the same path counts as
// another module.
void load_module_once(const std::string& requested) {
    static std::string loaded;
    const std::string path = requested.empty() ? default_module_path() : requested;
    if (!loaded.empty()) {
        if (loaded == path) {
            return;
        }
        throw RunError("another module is loaded already: '" + loaded + "'");
    }
    std::string error;
    if (!load_module(path, error)) {
        throw RunError(error.empty() ? "cannot load '" + path + "'" : error);
    }
    // Set only after success, so that a failed load leaves the way open for another try.
    loaded = path;
}

bool names_key(const std::optional<Json>& box, const char* key) {
    return box && box->contains(key);
}

// An index past the end and an atom that is neither long nor float both give the fallback.
double first_number(const Atoms& atoms, size_t index, double fallback) {
    if (index >= atoms.size()) {
        return fallback;
    }
    const pvk_atom& atom = atoms[index];
    if (atom.type == PVK_ARG_LONG) {
        return static_cast<double>(atom.value.l);
    }
    if (atom.type == PVK_ARG_FLOAT) {
        return atom.value.f;
    }
    return fallback;
}

// A failed read gives the fallback just as a missing number does, so callers cannot tell the two
// apart.
double read_number_attr(Box& box, const char* name, size_t index, double fallback) {
    Atoms value;
    std::string error;
    if (!box.get_attr(name, value, error)) {
        return fallback;
    }
    return first_number(value, index, fallback);
}

void apply_attributes(Box& box, const RunConfig& config) {
    const std::optional<ClassInfo> info = find_class(meter_class_name);
    for (const auto& [name, text] : config.attributes) {
        const AttributeInfo* attribute = nullptr;
        if (info) {
            for (const AttributeInfo& candidate : info->attributes) {
                if (candidate.name == name) {
                    attribute = &candidate;
                }
            }
        }
        // The attribute may still be null here, when the class lists no such name. The pointer
        // leads into info, which has to live as long as it is used.
        const Atoms value = attribute_value(name, text, attribute);
        std::string error;
        // The box decides whether the value is taken; the class info only picks the message,
        // unknown name or unfit value.
        if (!box.set_attr(name, value, error)) {
            if (attribute == nullptr) {
                throw RunError("unknown attribute '" + name + "'");
            }
            throw RunError("attribute '" + name + "' cannot take '" + text + "': " + error);
        }
    }
}

// A saved box names attributes of the class, and its rectangles: anything
// else is refused as an unknown --attr is.
void check_box_keys(const Json& box) {
    // Without class info there is no list to check against, and make_box goes straight on to
    // Box::create.
    const std::optional<ClassInfo> info = find_class(meter_class_name);
    if (!info) {
        return;
    }
    for (const auto& item : box.items()) {
        const std::string& key = item.key();
        if (key == "patching_rect" || key == "presentation_rect") {
            continue;
        }
        const bool known =
            std::any_of(info->attributes.begin(), info->attributes.end(),
                        [&](const AttributeInfo& attribute) { return attribute.name == key; });
        if (!known) {
            throw RunError("unknown attribute '" + key + "' in the box file");
        }
    }
}

// The order matters: the saved box first, then the options' attributes over it, so that an option
// wins over the file, and the size last, because it depends on the orientation that either may
// have set.
std::unique_ptr<Box> make_box(const RunConfig& config, int64_t channels) {
    if (config.box) {
        check_box_keys(*config.box);
    }
    const Dictionary saved = config.box ? box_dictionary(*config.box) : Dictionary{};
    std::string error;
    std::unique_ptr<Box> box = Box::create(meter_class_name, &saved, true, error);
    if (!box) {
        throw RunError("cannot make a " + std::string(meter_class_name) + " box: " + error);
    }
    apply_attributes(*box, config);

    // A patching_rect from the file or from the options is left as it is; the size below is only
    // for a box given none.
    bool sized = names_key(config.box, "patching_rect");
    for (const auto& attribute : config.attributes) {
        sized = sized || attribute.first == "patching_rect";
    }
    if (!sized) {
        // 2 channels give 20 pixels, 8 give 80, and 64 would give 640 but are held to 500.
        const double across =
            std::clamp(pixels_per_channel * static_cast<double>(channels), 20.0, 500.0);
        const bool horizontal = read_number_attr(*box, "orientation", 0, 0) != 0;
        if (horizontal) {
            box->resize(View::patching, picture_box_length * 1.5, across);
        } else {
            box->resize(View::patching, across, picture_box_length);
        }
    }
    return box;
}

}  // namespace

// Finds the smallest round step that is not below a 24th of the duration. For 6000 ms that is
// exactly 250, so 24 frames; for 6020 ms the 250.8 wanted passes 250 and goes on to 500, so 12
// frames.
double filmstrip_interval_ms(double duration_ms) {
    const double wanted = duration_ms / 24.0;
    // The lower bound keeps the logarithm finite for a duration of 0, which run() passes for a
    // stream of unknown length.
    double decade = std::pow(10.0, std::floor(std::log10(std::max(wanted, 1e-3))));
    while (true) {
        for (const double step : {1.0, 2.0, 2.5, 5.0}) {
            if (step * decade >= wanted) {
                return step * decade;
            }
        }
        // Reached when the wanted step lies above 5 times the decade: 60 passes 10, 20, 25 and 50,
        // and then takes 100.
        decade *= 10.0;
    }
}

// The config is kept by reference and read again in run(), so it must outlive this object. An
// input path takes the first branch and returns from it; everything after that is for generated
// signals.
MeterRun::MeterRun(const RunConfig& config) : config_(config) {
    std::string error;
    if (!config.input_path.empty()) {
        auto reader = AudioFileReader::open(config.input_path, error);
        if (!reader) {
            throw RunError(error);
        }
        samplerate_ = reader->samplerate();
        channels_ = reader->channels();
        total_frames_ = reader->frames();
        if (config.start_s > 0) {
            const int64_t start = std::llround(config.start_s * samplerate_);
            // A negative frame count means the length is unknown, and then a start past the end
            // cannot be noticed here.
            if (total_frames_ >= 0 && start >= total_frames_) {
                throw RunError("--start " + number_text(config.start_s) +
                               " is past the end of the file");
            }
            // Done before RunInput takes the reader over; from here on the total counts from the
            // start position.
            reader->seek(start);
            if (total_frames_ >= 0) {
                total_frames_ -= start;
            }
        }
        if (config.duration_s > 0) {
            const int64_t wanted = std::llround(config.duration_s * samplerate_);
            // A duration can shorten a known length but not stretch it, and it gives an unknown
            // one its end. With 10 s at 48000 Hz, a start of 8 s and a duration of 5 s, 96000
            // frames are left, fewer than the 240000 wanted, so 96000 stay.
            total_frames_ = total_frames_ >= 0 ? std::min(total_frames_, wanted) : wanted;
        }
        label_ = config.input_path == "-"
                     ? std::string("standard input")
                     : std::filesystem::path(config.input_path).filename().string();
        input_ = std::make_unique<RunInput>(std::move(reader), config.vector, total_frames_);
        return;
    }
    const bool built_in = config.signal.is_null();
    const DefaultSignal& fallback = default_signal();
    // With no signal in the config the built-in one brings its own sample rate and duration too,
    // though the options still come before both.
    const Json& description = built_in ? fallback.description : config.signal;
    samplerate_ = config.samplerate > 0 ? config.samplerate
                  : built_in            ? fallback.samplerate
                                        : default_samplerate;
    label_ = built_in ? "built-in test signal" : config.signal_text;
    // Read in the words of the command's own signals; a file the signal
    // names speaks for itself.
    const std::string context = "bad signal";
    const std::optional<SignalDescription> read = read_signal(description, context, error);
    // Both steps put their fault into the same error string, so the one test below serves a bad
    // description and a source that cannot be made.
    std::unique_ptr<SignalSource> source =
        read ? make_signal(*read, samplerate_, context, error) : nullptr;
    if (!source) {
        throw RunError(error);
    }
    channels_ = config.channels > 0 ? config.channels : source->described_channels();
    // The first that applies wins: the option, the built-in signal's duration, the source's own
    // length, and then 5 seconds.
    if (config.duration_s > 0) {
        total_frames_ = std::llround(config.duration_s * samplerate_);
    } else if (built_in) {
        total_frames_ = std::llround(fallback.duration_s * samplerate_);
    } else if (source->length() > 0) {
        total_frames_ = source->length();
    } else {
        total_frames_ = std::llround(default_duration_s * samplerate_);
    }
    if (channels_ > 1024) {
        throw RunError("the signal has more than 1024 channels");
    }
    // A very short duration can round to nothing: 0.00001 s at 48000 Hz is 0.48 of a frame. One
    // frame is played even so.
    total_frames_ = std::max<int64_t>(total_frames_, 1);
    input_ = std::make_unique<RunInput>(std::move(source), channels_, config.vector, total_frames_);
}

MeterRun::~MeterRun() = default;

// Nothing here rewinds input_, so a second call would go on from where the first one left it.
RunResult MeterRun::run(bool paint, ReportWriter* reports) {
    const int64_t vector = config_.vector;
    RunResult result;
    result.source_label = label_;
    result.channels = channels_;
    result.samplerate = samplerate_;
    result.vector = vector;

    load_module_once(config_.module_path);
    std::unique_ptr<Box> box = make_box(config_, channels_);
    // These are read from the finished box, not from the options, so they hold whether a setting
    // came from the saved box, an option or the class default.
    result.linear = read_number_attr(*box, "mode", 0, 0) == 1;
    result.horizontal = read_number_attr(*box, "orientation", 0, 0) != 0;
    result.range_low = read_number_attr(*box, "display_range", 0, -70.0);
    result.range_high = read_number_attr(*box, "display_range", 1, 6.0);
    result.clip_size = std::llround(read_number_attr(*box, "clip_size", 0, 0));

    // A host goes on running after a file ends: by default for one hold
    // (one second) and one report interval more, so that what the last
    // samples did reaches a report and a frame.
    const double interval_ms = read_number_attr(*box, "interval", 0, 20.0);
    // A tail of 0 in the options is a choice and means no tail; only a missing one gets the
    // default, 1020 ms at an interval of 20.
    const double tail_ms = config_.tail_ms ? *config_.tail_ms : 1000.0 + interval_ms;
    // Rounds up to whole vectors. The small subtraction keeps a quotient that lands a hair above a
    // whole number from costing one vector more: 1020 ms at 48000 Hz in vectors of 64 is 765.
    const auto vectors_for = [&](double ms) {
        return static_cast<int64_t>(
            std::ceil(ms * samplerate_ / 1000.0 / static_cast<double>(vector) - 1e-9));
    };
    // A stream of unknown length is read to its end.
    const bool length_known = total_frames_ >= 0;
    const int64_t input_vectors = length_known ? (total_frames_ + vector - 1) / vector : -1;
    const int64_t tail_vectors = tail_ms > 0 ? vectors_for(tail_ms) : 0;
    const auto time_of = [&](int64_t k) {
        return static_cast<double>(k * vector) * 1000.0 / samplerate_;
    };
    // A forecast for the frame spacing and the plot; the real count of vectors replaces it after
    // the loop.
    result.duration_ms = length_known ? time_of(input_vectors + tail_vectors) : 0;
    if (paint && !length_known && config_.every_ms <= 0) {
        throw RunError("standard input does not say how long it is: give --every for the picture");
    }

    const double every =
        config_.every_ms > 0 ? config_.every_ms : filmstrip_interval_ms(result.duration_ms);
    // Refused before the report header is written and before the box gets any audio.
    if (paint && std::floor(result.duration_ms / every) > static_cast<double>(most_frames)) {
        throw RunError("--every " + number_text(every) + " takes " +
                       number_text(std::floor(result.duration_ms / every)) +
                       " pictures of the meter; at most " + std::to_string(most_frames) + " fit");
    }
    result.every_ms = every;
    if (reports != nullptr) {
        reports->begin(result.linear);
    }
    // The lambdas below keep this reference, so the optional must not be filled again during the
    // run.
    RunSummary& summary = result.summary.emplace(channels_, samplerate_, result.linear);

    const double origin = now();
    if (paint) {
        result.plot = PlotColumns(result.duration_ms);
    }
    // Taken by value because the peak is filled in here. That has to come first, since the writer,
    // the plot and the page all use it.
    ReportCollector collector(origin, [&](LevelReport report) {
        report.peak = summary.take_report(report.channel, report.level, report.t_ms);
        if (reports != nullptr) {
            reports->write(report);
        }
        if (paint) {
            result.plot.add(report.t_ms, report.channel, report.level, report.peak);
        }
        if (html_ != nullptr) {
            result.reports.push_back(report);
        }
    });
    // Declared after the collector and so destroyed before it, because the handler refers to it. A
    // redraw goes to the summary as well, which follows what the redraw does to the levels in
    // linear mode.
    EventSinkScope sink([&collector, &summary](const Event& event) {
        if (event.kind == Event::Kind::redraw_box) {
            summary.take_redraw();
        }
        collector.take(event);
    });

    if (!box->dsp(channels_, samplerate_, vector, true)) {
        throw std::runtime_error("the box added no perform routine to the audio chain");
    }

    if (html_ != nullptr) {
        html_->begin(channels_, samplerate_, total_frames_);
    }
    // The silence after the input counts too: at an odd sample rate it can
    // be most of the run.
    ProgressBar progress(config_.progress,
                         length_known ? (input_vectors + tail_vectors) * vector : -1, samplerate_);
    // Frames start one spacing into the run, so there is none at time 0.
    int64_t next_frame = 1;
    // Each frame is taken at the end of the vector in which its time falls.
    const auto take_frames = [&](double elapsed) {
        // One vector can owe several frames. At 1 ms spacing and 64 samples at 48000 Hz the third
        // vector ends at 4 ms, and frames 3 and 4 are both taken there.
        while (static_cast<double>(next_frame) * every <= elapsed + 1e-9) {
            const double asked = static_cast<double>(next_frame) * every;
            result.frames.push_back(
                {elapsed, std::min(asked, elapsed), box->paint(View::patching)});
            ++next_frame;
        }
    };
    std::vector<double*> inputs(static_cast<size_t>(channels_));
    int64_t k = 0;
    int64_t tail_left = tail_vectors;
    bool input_over = false;
    while (true) {
        int64_t real = 0;
        if (!input_over) {
            real = input_->next(inputs.data());
            // A short count marks the end of the input. When the input ends exactly on a vector's
            // edge, the end shows only in the next call, which returns 0, and that vector is
            // already the first of the tail.
            input_over = real < vector;
            if (real == 0) {
                result.input_ms = time_of(k);  // nothing of this vector is input
            }
        } else {
            input_->next(inputs.data());  // silence
        }
        if (real == 0) {
            // Without a tail this vector is dropped before the summary or the box sees it.
            if (tail_left == 0) {
                break;
            }
            --tail_left;
        } else if (input_over) {
            // The last vector is partly input, and input_ms counts it whole.
            result.input_ms = time_of(k + 1);
        }
        // Must come before perform and the clock: a report set off by either reads the held peak,
        // which has to include this vector.
        summary.take_vector(inputs.data(), real, vector, k * vector);
        if (html_ != nullptr) {
            html_->take_samples(inputs.data(), channels_, vector);
        }
        box->perform(inputs.data(), channels_, vector);
        ++k;
        // Time as one product, so that a long run gathers no rounding.
        const double elapsed = time_of(k);
        // Time moves only once the box has this vector's samples, so that whatever falls due by
        // its end is worked out from them. The paints below then show the state at that same time.
        advance_to(origin + elapsed);
        progress.update(k * vector);
        if (paint) {
            take_frames(elapsed);
        }
        if (html_ != nullptr) {
            html_->after_vector(elapsed, [&] { return box->paint(View::patching); });
        }
        // Ends the run right after the last tail vector, or after a partly filled last vector when
        // there is no tail, without asking the input for more.
        if (input_over && tail_left == 0) {
            break;
        }
    }
    if (paint && result.frames.empty()) {
        // A run shorter than one spacing still gets its last look.
        result.frames.push_back({time_of(k), time_of(k), box->paint(View::patching)});
    }
    result.duration_ms = time_of(k);
    box->audio_off();
    return result;
}

}  // namespace minihost::cli
