#include "run_report.hpp"

#include <cmath>
#include <string>

#include "number_text.hpp"

namespace minihost::cli {

void ReportCollector::take(const Event& event) {
    if (event.kind == Event::Kind::outlet_int && event.outlet == 1) {
        channel_ = event.int_value;
    } else if (event.kind == Event::Kind::outlet_float && event.outlet == 0 && channel_) {
        reports_.push_back({event.t - origin_ms_, *channel_, event.float_value});
        channel_.reset();
    }
}

bool write_reports(std::FILE* out, const std::vector<LevelReport>& reports, ReportFormat format) {
    if (format == ReportFormat::csv) std::fputs("time_ms,channel,level\n", out);
    for (const LevelReport& report : reports) {
        const std::string t = number_text(report.t_ms);
        std::string level = number_text(report.level);
        if (format == ReportFormat::csv) {
            std::fprintf(out, "%s,%lld,%s\n", t.c_str(), static_cast<long long>(report.channel),
                         level.c_str());
        } else {
            // JSON has no NaN or infinity: they go as strings, as in the
            // script mode's output.
            if (!std::isfinite(report.level)) level = "\"" + level + "\"";
            std::fprintf(out, "{\"t\":%s,\"channel\":%lld,\"level\":%s}\n", t.c_str(),
                         static_cast<long long>(report.channel), level.c_str());
        }
    }
    return std::ferror(out) == 0;
}

}  // namespace minihost::cli
