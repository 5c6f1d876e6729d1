// What a run learns of each channel beyond the box's reports: the sample
// peak of the input itself, and the box's held peak as it stood at each
// report, followed here from the very samples the box is given (a host
// cannot read a box's records, but the rules of the meter's rise, fall and
// hold are its published behaviour).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace minihost::cli {

// The largest |x| of x[0..n) with a NaN never counting, -1 when nothing
// counts: the vector maximum as the meter takes it.
double vector_maximum(const double* x, int64_t n);
// The same as a processor without AVX2 works it out: two lanes wide where
// the build has SSE2, the plain loop elsewhere.
double vector_maximum_without_avx2(const double* x, int64_t n);

struct ChannelSummary {
    double sample_peak = 0;               // max |x| over the input
    int64_t sample_peak_frame = -1;       // first frame holding it; -1: no sample counted
    int64_t full_scale_samples = 0;       // samples with |x| >= 1
    double highest_held_peak = 0;         // the meter's, linear
    std::optional<double> highest_level;  // as reported, in the report's unit
    std::optional<double> first_report_ms;
};

class RunSummary {
public:
    RunSummary(int64_t channels, double samplerate, bool linear);

    // One vector as the box is given it: `real` input frames of `vector`,
    // the rest zeros; `first_frame` the input frame of x[c][0].
    void take_vector(double* const* inputs, int64_t real, int64_t vector, int64_t first_frame);
    // The box sent a report for `channel` at `t_ms`: answers the held peak
    // to go beside it, in the report's unit.
    double take_report(int64_t channel, double level, double t_ms);
    // A redraw from a report tick: in linear mode the tick has set every
    // amplitude under the silence floor to 0.
    void take_redraw();

    const std::vector<ChannelSummary>& channels() const { return summary_; }
    bool linear() const { return linear_; }
    double samplerate() const { return samplerate_; }

private:
    struct Follower {
        double amplitude = 0;
        double peak = 0;
        int32_t hold = 0;
    };
    std::vector<Follower> followers_;
    std::vector<ChannelSummary> summary_;
    double samplerate_;
    int32_t hold_samples_;
    bool linear_;
};

// The meter's decibel value: 20 log10(a) above the silence floor, else -999.
double meter_db(double amplitude);

// The summary as a table for a person, one row per channel, its times in
// milliseconds to the microsecond.
std::string summary_table(const RunSummary& summary);
// The summary as JSON ({"channels":[...]}) or CSV. False when the stream fails.
bool write_summary(std::FILE* out, const RunSummary& summary, bool json);

}  // namespace minihost::cli
