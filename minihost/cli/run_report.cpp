/*
 * Pairs outlet events into level reports, and writes reports as CSV rows or as one JSON object per
 * line. begin() must come before the first write(), since it sets the key names that both formats
 * use.
 */
#include "run_report.hpp"

#include <cmath>
#include <string>

#include "number_text.hpp"

namespace minihost::cli {

// The channel number from outlet 1 is held until a float from outlet 0 completes the report. A
// second number replaces the first, and a float with no channel waiting is dropped.
void ReportCollector::take(const Event& event) {
    if (event.kind == Event::Kind::outlet_int && event.outlet == 1) {
        channel_ = event.int_value;
    } else if (event.kind == Event::Kind::outlet_float && event.outlet == 0 && channel_) {
        // Times count from the origin: an event at 1500 ms with origin 1000 is reported at 500 ms.
        take_({event.t - origin_ms_, *channel_, event.float_value});
        // Clearing the channel stops a later float from being credited to it.
        channel_.reset();
    }
}

ReportWriter::ReportWriter(std::FILE* out, ReportFormat format) : out_(out), format_(format) {}

void ReportWriter::begin(bool linear) {
    level_key_ = linear ? "level_linear" : "level_db";
    peak_key_ = linear ? "held_peak_linear" : "held_peak_db";
    if (format_ == ReportFormat::csv) {
        std::fputs(linear
                       ? "# levels linear: 1 is full scale, 0 is silence; time in ms since the "
                         "run began\n"
                       : "# levels in dB: 0 is full scale, -999 is silence; time in ms since the "
                         "run began\n",
                   out_);
        std::fprintf(out_, "time_ms,channel,%s,%s\n", level_key_, peak_key_);
    }
}

void ReportWriter::write(const LevelReport& report) {
    ++written_;
    const std::string t = number_text(report.t_ms);
    std::string level = number_text(report.level);
    std::string peak = number_text(report.peak);
    if (format_ == ReportFormat::csv) {
        std::fprintf(out_, "%s,%lld,%s,%s\n", t.c_str(), static_cast<long long>(report.channel),
                     level.c_str(), peak.c_str());
    } else {
        // JSON has no NaN or infinity: they go as strings, as in the
        // script mode's output.
        if (!std::isfinite(report.level)) {
            level = "\"" + level + "\"";
        }
        if (!std::isfinite(report.peak)) {
            peak = "\"" + peak + "\"";
        }
        std::fprintf(out_, "{\"time_ms\":%s,\"channel\":%lld,\"%s\":%s,\"%s\":%s}\n", t.c_str(),
                     static_cast<long long>(report.channel), level_key_, level.c_str(), peak_key_,
                     peak.c_str());
    }
}

// Flushing first brings out errors in data still buffered; the stream's error flag then covers
// earlier writes, whose results are not checked one by one.
bool ReportWriter::finish() { return std::fflush(out_) == 0 && std::ferror(out_) == 0; }

}  // namespace minihost::cli
