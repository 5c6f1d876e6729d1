#include "run_report.hpp"

#include <cmath>
#include <string>

#include "number_text.hpp"

namespace minihost::cli {

void ReportCollector::take(const Event& event) {
    if (event.kind == Event::Kind::outlet_int && event.outlet == 1) {
        channel_ = event.int_value;
    } else if (event.kind == Event::Kind::outlet_float && event.outlet == 0 && channel_) {
        take_({event.t - origin_ms_, *channel_, event.float_value});
        channel_.reset();
    }
}

ReportWriter::ReportWriter(std::FILE* out, ReportFormat format) : out_(out), format_(format) {
    if (format_ == ReportFormat::csv) {
        std::fputs("time_ms,channel,level\n", out_);
    }
}

void ReportWriter::write(const LevelReport& report) {
    ++written_;
    const std::string t = number_text(report.t_ms);
    std::string level = number_text(report.level);
    if (format_ == ReportFormat::csv) {
        std::fprintf(out_, "%s,%lld,%s\n", t.c_str(), static_cast<long long>(report.channel),
                     level.c_str());
    } else {
        // JSON has no NaN or infinity: they go as strings, as in the
        // script mode's output.
        if (!std::isfinite(report.level)) {
            level = "\"" + level + "\"";
        }
        std::fprintf(out_, "{\"t\":%s,\"channel\":%lld,\"level\":%s}\n", t.c_str(),
                     static_cast<long long>(report.channel), level.c_str());
    }
}

bool ReportWriter::finish() { return std::fflush(out_) == 0 && std::ferror(out_) == 0; }

bool write_reports(std::FILE* out, const std::vector<LevelReport>& reports, ReportFormat format) {
    ReportWriter writer(out, format);
    for (const LevelReport& report : reports) {
        writer.write(report);
    }
    return writer.finish();
}

}  // namespace minihost::cli
