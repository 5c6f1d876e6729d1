#include "run_session.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio_file.hpp"
#include "command_class.hpp"
#include "event_sink_scope.hpp"
#include "number_text.hpp"
#include "run_box_setup.hpp"
#include "run_default_signal.hpp"
#include "run_html.hpp"
#include "run_progress.hpp"
#include "signal_play.hpp"

namespace minihost::cli {

namespace {

constexpr double default_duration_s = 5.0;
constexpr double default_samplerate = 48000.0;
constexpr int64_t most_frames = 240;
// A box for pictures: channels side by side, each thick enough to be drawn.
constexpr double pixels_per_channel = 10.0;
constexpr double picture_box_length = 200.0;

void load_module_once(const std::string& requested) {
    static std::string loaded;
    const std::string path = requested.empty() ? default_module_path() : requested;
    if (!loaded.empty()) {
        if (loaded == path) return;
        throw RunError("another module is loaded already: '" + loaded + "'");
    }
    std::string error;
    if (!load_module(path, error))
        throw RunError(error.empty() ? "cannot load '" + path + "'" : error);
    loaded = path;
}

bool names_key(const std::optional<Json>& box, const char* key) {
    return box && box->contains(key);
}

double first_number(const Atoms& atoms, size_t index, double fallback) {
    if (index >= atoms.size()) return fallback;
    const pvk_atom& atom = atoms[index];
    if (atom.type == PVK_ARG_LONG) return static_cast<double>(atom.value.l);
    if (atom.type == PVK_ARG_FLOAT) return atom.value.f;
    return fallback;
}

double read_number_attr(Box& box, const char* name, size_t index, double fallback) {
    Atoms value;
    std::string error;
    if (!box.get_attr(name, value, error)) return fallback;
    return first_number(value, index, fallback);
}

void apply_attributes(Box& box, const RunConfig& config) {
    const std::optional<ClassInfo> info = find_class(meter_class_name);
    for (const auto& [name, text] : config.attributes) {
        const AttributeInfo* attribute = nullptr;
        if (info) {
            for (const AttributeInfo& candidate : info->attributes) {
                if (candidate.name == name) attribute = &candidate;
            }
        }
        const Atoms value = attribute_value(name, text, attribute);
        std::string error;
        if (!box.set_attr(name, value, error)) {
            if (attribute == nullptr) throw RunError("unknown attribute '" + name + "'");
            throw RunError("attribute '" + name + "' cannot take '" + text + "': " + error);
        }
    }
}

std::unique_ptr<Box> make_box(const RunConfig& config, int64_t channels) {
    const Dictionary saved = config.box ? box_dictionary(*config.box) : Dictionary{};
    std::string error;
    std::unique_ptr<Box> box = Box::create(meter_class_name, &saved, true, error);
    if (!box) throw RunError("cannot make a " + std::string(meter_class_name) + " box: " + error);
    apply_attributes(*box, config);

    bool sized = names_key(config.box, "patching_rect");
    for (const auto& attribute : config.attributes)
        sized = sized || attribute.first == "patching_rect";
    if (!sized) {
        const double across =
            std::clamp(pixels_per_channel * static_cast<double>(channels), 20.0, 500.0);
        const bool horizontal = read_number_attr(*box, "orientation", 0, 0) != 0;
        if (horizontal)
            box->resize(View::patching, picture_box_length * 1.5, across);
        else
            box->resize(View::patching, across, picture_box_length);
    }
    return box;
}

}  // namespace

double filmstrip_interval_ms(double duration_ms) {
    const double wanted = duration_ms / 24.0;
    double decade = std::pow(10.0, std::floor(std::log10(std::max(wanted, 1e-3))));
    while (true) {
        for (const double step : {1.0, 2.0, 2.5, 5.0}) {
            if (step * decade >= wanted) return step * decade;
        }
        decade *= 10.0;
    }
}

MeterRun::MeterRun(const RunConfig& config) : config_(config) {
    std::string error;
    Json description;
    if (!config.input_path.empty()) {
        auto reader = AudioFileReader::open(config.input_path, error);
        if (!reader) throw RunError(error);
        samplerate_ = reader->samplerate();
        channels_ = reader->channels();
        total_frames_ = reader->frames();
        description = {{"kind", "file"}, {"path", config.input_path}};
        label_ = std::filesystem::path(config.input_path).filename().string();
    } else {
        const bool built_in = config.signal.is_null();
        const DefaultSignal& fallback = default_signal();
        description = built_in ? fallback.description : config.signal;
        samplerate_ = config.samplerate > 0 ? config.samplerate
                      : built_in            ? fallback.samplerate
                                            : default_samplerate;
        label_ = built_in ? "built-in test signal" : config.signal_text;
    }
    source_ = make_signal(description, samplerate_, error);
    if (!source_) {
        // A description that reads as JSON but says nothing playable is a
        // bad signal too; a file it names speaks for itself.
        const std::string prefix = "signal: ";
        if (config.input_path.empty() && error.rfind(prefix, 0) == 0) {
            error = "bad signal: " + error.substr(prefix.size());
        }
        throw RunError(error);
    }
    if (config.input_path.empty()) {
        channels_ = config.channels > 0 ? config.channels : source_->described_channels();
        if (config.duration_s > 0) {
            total_frames_ = std::llround(config.duration_s * samplerate_);
        } else if (config.signal.is_null()) {
            total_frames_ = std::llround(default_signal().duration_s * samplerate_);
        } else if (source_->length() > 0) {
            total_frames_ = source_->length();
        } else {
            total_frames_ = std::llround(default_duration_s * samplerate_);
        }
        if (channels_ > 1024) throw RunError("the signal has more than 1024 channels");
        total_frames_ = std::max<int64_t>(total_frames_, 1);
    }
}

MeterRun::~MeterRun() = default;

RunResult MeterRun::run(bool paint) {
    const int64_t vector = config_.vector;
    const int64_t vectors = (total_frames_ + vector - 1) / vector;
    RunResult result;
    result.source_label = label_;
    result.channels = channels_;
    result.samplerate = samplerate_;
    result.vector = vector;
    result.duration_ms = static_cast<double>(vectors * vector) * 1000.0 / samplerate_;

    const double every =
        config_.every_ms > 0 ? config_.every_ms : filmstrip_interval_ms(result.duration_ms);
    if (paint && std::floor(result.duration_ms / every) > static_cast<double>(most_frames)) {
        throw RunError("--every " + number_text(every) + " takes " +
                       number_text(std::floor(result.duration_ms / every)) +
                       " pictures of the meter; at most " + std::to_string(most_frames) + " fit");
    }

    result.every_ms = every;
    load_module_once(config_.module_path);
    std::unique_ptr<Box> box = make_box(config_, channels_);

    const double origin = now();
    ReportCollector collector(origin);
    EventSinkScope sink([&collector](const Event& event) { collector.take(event); });

    if (!box->dsp(channels_, samplerate_, vector, true)) {
        throw std::runtime_error("the box added no perform routine to the audio chain");
    }

    if (html_ != nullptr) {
        source_ = html_->tap(std::move(source_), channels_, samplerate_, total_frames_);
    }
    ProgressBar progress(config_.progress, total_frames_, samplerate_);
    int64_t next_frame = 1;
    // Each frame is taken at the end of the vector in which its time falls;
    // a run shorter than one spacing still gets its last look.
    const auto take_frames = [&](int64_t done, double elapsed) {
        while (static_cast<double>(next_frame) * every <= elapsed + 1e-9 ||
               (done == vectors && result.frames.empty())) {
            const double asked = std::min(static_cast<double>(next_frame) * every, elapsed);
            result.frames.push_back({elapsed, asked, box->paint(View::patching)});
            ++next_frame;
        }
    };
    play_signal(*box, *source_, {channels_, samplerate_, vector}, vectors, total_frames_,
                [&](int64_t done, double elapsed) {
                    progress.update(done * vector);
                    if (paint) take_frames(done, elapsed);
                    if (html_ != nullptr) {
                        html_->after_vector(elapsed, [&] { return box->paint(View::patching); });
                    }
                });

    result.linear = read_number_attr(*box, "mode", 0, 0) == 1;
    result.horizontal = read_number_attr(*box, "orientation", 0, 0) != 0;
    result.range_low = read_number_attr(*box, "display_range", 0, -70.0);
    result.range_high = read_number_attr(*box, "display_range", 1, 6.0);
    result.reports = collector.reports();
    box->audio_off();
    return result;
}

}  // namespace minihost::cli
