/*
 * Follows the meter's level and held peak for each channel with a calculation of its own, keeps
 * figures about the samples beside it, and prints them as a table, CSV or JSON. take_vector moves
 * the followers on and has to see the vectors in order; take_report notes a level from the box and
 * answers with the follower's peak at that moment, so the vector must have been taken first. The
 * printing functions only read the result. The vector maximum has several forms under one rule: a
 * NaN never counts, and -1 means that no number was seen.
 */
#include "run_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "number_text.hpp"
#include "processor_features.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace minihost::cli {

namespace {

// The meter's own constants: its rise limit, fall share, released peak and
// silence floor.
constexpr double rise_limit = 50.0;
constexpr double fall_share = 0.05;
// An amplitude, not decibels: it lies below any that the follower can reach, so the next
// comparison always replaces it.
constexpr double released_peak = -70.0;
// As an amplitude this is -100 dB.
constexpr double silence_floor = 0.00001;

// The first frame of x[0..n) whose |x| is `value`.
int64_t first_at(const double* x, int64_t n, double value) {
    // Exact comparison works because the value came from these same samples through the same fabs.
    for (int64_t i = 0; i < n; ++i) {
        if (std::fabs(x[i]) == value) {
            return i;
        }
    }
    return -1;
}

int64_t count_full_scale(const double* x, int64_t n) {
    int64_t count = 0;
    for (int64_t i = 0; i < n; ++i) {
        count += std::fabs(x[i]) >= 1.0 ? 1 : 0;
    }
    return count;
}

// JSON has no literal for infinity or NaN, so those are written as strings; the dBFS of a silent
// channel is one such case.
std::string json_number(double value) {
    const std::string text = number_text(value);
    return std::isfinite(value) ? text : "\"" + text + "\"";
}

// 20 log10 of a sample peak, -inf for silence.
double dbfs(double amplitude) { return amplitude > 0 ? 20.0 * std::log10(amplitude) : -HUGE_VAL; }

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return number_text(value);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Milliseconds for a person to read: to the microsecond, without the zeros
// after the last digit that counts (0.25, 501.125, 9000).
std::string milliseconds(double value) {
    std::string text = fixed(value, 3);
    // Text for an infinite or NaN value has no point and is left alone. With a point, "9000.000"
    // loses its zeros and then the point itself.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

// Significant digits, not decimals, so that a peak of 0.000123 does not show as zero.
std::string significant(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

struct Columns {
    std::string held, level;
};

Columns unit_columns(bool linear) {
    return linear ? Columns{"held_peak_linear", "highest_level_linear"}
                  : Columns{"held_peak_db", "highest_level_db"};
}

// The highest held peak is stored as an amplitude in both modes and converted only here.
double held_in_unit(const RunSummary& summary, const ChannelSummary& channel) {
    return summary.linear() ? channel.highest_held_peak : meter_db(channel.highest_held_peak);
}

double frame_ms(const RunSummary& summary, int64_t frame) {
    return static_cast<double>(frame) * 1000.0 / summary.samplerate();
}

#if defined(__x86_64__) && defined(__GNUC__)
// Defined only where the compiler can build a single function for AVX2; whether the processor has
// it is asked at run time.
#define MINIHOST_SUMMARY_AVX2 1
// The same maximum four lanes wide, for processors with AVX2: |x| first and
// the running maximum second, so that a NaN never replaces it.
__attribute__((target("avx2"))) double vector_maximum_avx2(const double* x, int64_t n) {
    // Clears the sign bit, which gives |x| without a branch.
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    // Starts below any |x|, so -1 comes out only when n is 0 or every sample is a NaN.
    __m256d a = _mm256_set1_pd(-1.0), b = a, c = a, d = a;
    int64_t i = 0;
    // The loads need no alignment. Of 23 samples this loop takes 16, the next one 4 and the last
    // one 3.
    for (; i + 16 <= n; i += 16) {
        a = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(x + i), magnitude), a);
        b = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(x + i + 4), magnitude), b);
        c = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(x + i + 8), magnitude), c);
        d = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(x + i + 12), magnitude), d);
    }
    for (; i + 4 <= n; i += 4) {
        a = _mm256_max_pd(_mm256_and_pd(_mm256_loadu_pd(x + i), magnitude), a);
    }
    a = _mm256_max_pd(_mm256_max_pd(a, b), _mm256_max_pd(c, d));
    const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(a), _mm256_extractf128_pd(a, 1));
    double lanes[2];
    _mm_storeu_pd(lanes, half);
    double m = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    // The comparison is false for a NaN, so this loop leaves it out as the wide ones do.
    for (; i < n; ++i) {
        const double value = std::fabs(x[i]);
        if (value > m) {
            m = value;
        }
    }
    return m;
}

#endif

}  // namespace

double vector_maximum(const double* x, int64_t n) {
#if defined(MINIHOST_SUMMARY_AVX2)
    // The wide form must not run without this test: a processor without AVX2 would stop at an
    // illegal instruction.
    if (processor_has_avx2()) {
        return vector_maximum_avx2(x, n);
    }
#endif
    return vector_maximum_without_avx2(x, n);
}

// Gives the same result as the AVX2 form, -1 included.
double vector_maximum_without_avx2(const double* x, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    // max(|x|, acc) keeps acc when |x| is a NaN: a NaN never counts.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    // Four running maxima, so that the loop is not one long dependency chain.
    __m128d a = _mm_set1_pd(-1.0), b = a, c = a, d = a;
    for (; i + 8 <= n; i += 8) {
        a = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i), magnitude), a);
        b = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 2), magnitude), b);
        c = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 4), magnitude), c);
        d = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 6), magnitude), d);
    }
    a = _mm_max_pd(_mm_max_pd(a, b), _mm_max_pd(c, d));
    double lanes[2];
    _mm_storeu_pd(lanes, a);
    double m = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
#else
    double m = -1.0;
#endif
    // Takes the last 7 samples at most after the SSE2 loop, or all of them where there is no SSE2.
    for (; i < n; ++i) {
        const double value = std::fabs(x[i]);
        if (value > m) {
            m = value;
        }
    }
    return m;
}

// The floor itself, anything below it and a NaN all give -999; 1.0 gives 0 and 0.5 about -6.02.
double meter_db(double amplitude) {
    return amplitude > silence_floor ? 20.0 * std::log10(amplitude) : -999.0;
}

// The hold is one second, counted in samples, with any fraction of the sample rate cut off.
RunSummary::RunSummary(int64_t channels, double samplerate, bool linear)
    : followers_(static_cast<size_t>(channels)),
      summary_(static_cast<size_t>(channels)),
      samplerate_(samplerate),
      hold_samples_(static_cast<int32_t>(samplerate)),
      linear_(linear) {}

// Only the first `real` frames are input and the rest of the vector is silence. Peaks and full
// scale counts look at the input alone, while the follower steps once for the whole vector, tail
// vectors included.
void RunSummary::take_vector(double* const* inputs, int64_t real, int64_t vector,
                             int64_t first_frame) {
    for (size_t c = 0; c < followers_.size(); ++c) {
        const double* x = inputs[c];
        ChannelSummary& channel = summary_[c];
        double m = vector_maximum(x, real);
        // A negative frame means no number seen yet, so even a channel of zeros gets a peak of 0
        // and a frame. The strict comparison keeps the earliest frame when a peak comes again.
        if (m >= 0 && (m > channel.sample_peak || channel.sample_peak_frame < 0)) {
            channel.sample_peak = m;
            channel.sample_peak_frame = first_frame + first_at(x, real, m);
        }
        // The second pass over the samples is made only when the maximum shows that it will find
        // something.
        if (m >= 1.0) {
            channel.full_scale_samples += count_full_scale(x, real);
        }
        if (real < vector && m < 0) {
            m = 0;  // the zeros after the input count
        }

        // The meter's step for one vector.
        Follower& f = followers_[c];
        // A rise is taken at once, up to the limit of 50 a vector; a fall covers 5 percent of the
        // distance. From 1.0 into silence the amplitude goes 0.95, 0.9025 and so on.
        double d = m - f.amplitude;
        // Written as a negation so that a NaN difference is caught by the limit as well.
        if (!(d <= rise_limit)) {
            d = rise_limit;
        }
        f.amplitude = d > 0 ? f.amplitude + d : f.amplitude + fall_share * d;
        // Subtracted as unsigned because a signed overflow would be undefined.
        f.hold = static_cast<int32_t>(static_cast<uint32_t>(f.hold) -
                                      static_cast<uint32_t>(static_cast<int32_t>(vector)));
        // Released only below zero: a hold of 48000 with vectors of 64 reaches 0 after 750
        // vectors, and the next one releases the peak. This has to come before the comparison, so
        // that the current amplitude becomes the new peak within the same vector.
        if (f.hold < 0) {
            f.peak = released_peak;
        }
        if (f.amplitude > f.peak) {
            f.peak = f.amplitude;
            f.hold = hold_samples_;
        } else if (!(f.peak > silence_floor)) {
            // The peak is at the floor or below and the amplitude is no higher, so the channel is
            // set fully to rest. With the hold at 0, the next vector releases the peak at once.
            f.amplitude = 0;
            f.peak = 0;
            f.hold = 0;
        }
        channel.highest_held_peak = std::max(channel.highest_held_peak, f.peak);
    }
}

// A channel outside the range is noted nowhere and gets the value for silence in the current unit.
// Otherwise the peak returned is the one left by the latest take_vector.
double RunSummary::take_report(int64_t channel, double level, double t_ms) {
    if (channel < 0 || channel >= static_cast<int64_t>(summary_.size())) {
        return linear_ ? 0.0 : -999.0;
    }
    ChannelSummary& summary = summary_[static_cast<size_t>(channel)];
    if (!summary.first_report_ms) {
        summary.first_report_ms = t_ms;
    }
    if (!summary.highest_level || level > *summary.highest_level) {
        summary.highest_level = level;
    }
    const double peak = followers_[static_cast<size_t>(channel)].peak;
    return linear_ ? peak : meter_db(peak);
}

// Changes later results, not just a count: the next fall starts from the amplitude left here. The
// peak and the hold stay as they are, and in decibel mode nothing happens.
void RunSummary::take_redraw() {
    if (!linear_) {
        return;
    }
    for (Follower& f : followers_) {
        // The negation also sends negative amplitudes and a NaN to zero.
        if (!(f.amplitude >= silence_floor)) {
            f.amplitude = 0;
        }
    }
}

// All cells are made as text first, because the width of a column is known only after its last
// row.
std::string summary_table(const RunSummary& summary) {
    const Columns unit = unit_columns(summary.linear());
    const std::vector<std::string> head = {
        "channel",        "sample_peak_dbfs",      "sample_peak_linear",
        "sample_peak_ms", "samples_at_full_scale", unit.held,
        unit.level,       "first_report_ms"};
    std::vector<std::vector<std::string>> rows{head};
    const int decimals = summary.linear() ? 6 : 2;
    for (size_t c = 0; c < summary.channels().size(); ++c) {
        const ChannelSummary& ch = summary.channels()[c];
        // False when the channel never had a number in its input; its peak cells then show a dash
        // instead of a made-up 0.
        const bool any = ch.sample_peak_frame >= 0;
        rows.push_back({std::to_string(c), any ? fixed(dbfs(ch.sample_peak), 2) : "-",
                        any ? significant(ch.sample_peak) : "-",
                        any ? milliseconds(frame_ms(summary, ch.sample_peak_frame)) : "-",
                        std::to_string(ch.full_scale_samples),
                        fixed(held_in_unit(summary, ch), decimals),
                        ch.highest_level ? fixed(*ch.highest_level, decimals) : "none",
                        ch.first_report_ms ? milliseconds(*ch.first_report_ms) : "none"});
    }
    std::vector<size_t> widths(head.size(), 0);
    for (const auto& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            widths[k] = std::max(widths[k], row[k].size());
        }
    }
    std::ostringstream out;
    for (const auto& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            if (k > 0) {
                out << "  ";
            }
            // Padding on the left lines the columns up at their right edge.
            out << std::string(widths[k] - row[k].size(), ' ') << row[k];
        }
        out << "\n";
    }
    return out.str();
}

// Unlike the table, this writes numbers through number_text without rounding to fixed decimals,
// for other programs to read. The stream stays open for the caller.
bool write_summary(std::FILE* out, const RunSummary& summary, bool json) {
    const Columns unit = unit_columns(summary.linear());
    if (!json) {
        std::fprintf(out,
                     "channel,sample_peak_dbfs,sample_peak_linear,sample_peak_ms,"
                     "sample_peak_frame,samples_at_full_scale,%s,%s,first_report_ms\n",
                     unit.held.c_str(), unit.level.c_str());
    } else {
        std::fputs("{\"channels\":[", out);
    }
    for (size_t c = 0; c < summary.channels().size(); ++c) {
        const ChannelSummary& ch = summary.channels()[c];
        const bool any = ch.sample_peak_frame >= 0;
        const double held = held_in_unit(summary, ch);
        if (json) {
            const std::string none = "null";
            // The temporary strings behind these c_str calls live until the whole statement ends,
            // so they are still there while fprintf reads them.
            std::fprintf(
                out,
                "%s\n{\"channel\":%zu,\"sample_peak_dbfs\":%s,\"sample_peak_linear\":%s,"
                "\"sample_peak_ms\":%s,\"sample_peak_frame\":%s,\"samples_at_full_scale\":%lld,"
                "\"%s\":%s,\"%s\":%s,\"first_report_ms\":%s}",
                c == 0 ? "" : ",", c, any ? json_number(dbfs(ch.sample_peak)).c_str() : "null",
                any ? json_number(ch.sample_peak).c_str() : "null",
                any ? json_number(frame_ms(summary, ch.sample_peak_frame)).c_str() : "null",
                any ? std::to_string(ch.sample_peak_frame).c_str() : "null",
                static_cast<long long>(ch.full_scale_samples), unit.held.c_str(),
                json_number(held).c_str(), unit.level.c_str(),
                ch.highest_level ? json_number(*ch.highest_level).c_str() : none.c_str(),
                ch.first_report_ms ? json_number(*ch.first_report_ms).c_str() : none.c_str());
        } else {
            // A missing value is an empty field here, where JSON has null, so the number of
            // columns stays the same.
            std::fprintf(out, "%zu,%s,%s,%s,%s,%lld,%s,%s,%s\n", c,
                         any ? number_text(dbfs(ch.sample_peak)).c_str() : "",
                         any ? number_text(ch.sample_peak).c_str() : "",
                         any ? number_text(frame_ms(summary, ch.sample_peak_frame)).c_str() : "",
                         any ? std::to_string(ch.sample_peak_frame).c_str() : "",
                         static_cast<long long>(ch.full_scale_samples), number_text(held).c_str(),
                         ch.highest_level ? number_text(*ch.highest_level).c_str() : "",
                         ch.first_report_ms ? number_text(*ch.first_report_ms).c_str() : "");
        }
    }
    if (json) {
        std::fputs("\n]}\n", out);
    }
    // The flush brings out failures of writes still in the buffer, and ferror remembers any
    // earlier one, so the prints above need no checks of their own.
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace minihost::cli
