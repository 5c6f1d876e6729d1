// The summary a run ends with, against a direct computation on the file,
// and the silence after the input that lets its last samples reach the
// report.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

constexpr int frames = 9610;  // just over 200 ms at 48 kHz: the last vector ends between ticks

double tone(int i) { return 0.7 * std::sin(0.05 * i); }
double silent(int) { return 0.0; }
// Quiet, then a click in the last three samples.
double click_at_end(int i) { return i >= frames - 3 ? (i == frames - 2 ? -0.9 : 0.5) : 0.01; }
// A float file over full scale: +3.5 dBFS once, and a run of samples at 1.
double over(int i) {
    if (i == 4000) {
        return std::pow(10.0, 3.5 / 20.0);
    }
    if (i >= 6000 && i < 6010) {
        return 1.0;
    }
    return 0.3 * std::sin(0.01 * i);
}

// Quiet, and a click 100 frames after 1 s.
double click_after_a_second(int i) { return i == 48100 ? -0.75 : 0.05 * std::sin(0.01 * i); }

// Its peak at frame 11: 0.2494331065759637 ms at 44.1 kHz.
double peak_at_frame_11(int i) { return i == 11 ? 0.5 : 0.01; }

struct Direct {
    double peak = 0;
    long frame = -1;
    long full_scale = 0;
};

// max |x| per channel, where it first occurs, and the samples at or over 1.
std::vector<Direct> direct_peaks(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, samples.data(), info.frames);
    sf_close(file);
    std::vector<Direct> peaks(static_cast<size_t>(info.channels));
    for (long i = 0; i < info.frames; ++i) {
        for (int c = 0; c < info.channels; ++c) {
            const double x = std::fabs(samples[static_cast<size_t>(i * info.channels + c)]);
            Direct& d = peaks[static_cast<size_t>(c)];
            if (d.frame < 0 || x > d.peak) {
                d.peak = x;
                d.frame = i;
            }
            d.full_scale += x >= 1.0 ? 1 : 0;
        }
    }
    return peaks;
}

double two_decimals(double value) { return std::round(value * 100.0) / 100.0; }

class RunSummary : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(write_wav({scratch_path("pcm16.wav"),
                               48000,
                               frames,
                               {tone, silent},
                               SF_FORMAT_WAV | SF_FORMAT_PCM_16}));
        ASSERT_TRUE(write_wav({scratch_path("click.wav"), 48000, frames, {click_at_end}}));
        ASSERT_TRUE(write_wav({scratch_path("cd.wav"), 44100, frames, {peak_at_frame_11}}));
        ASSERT_TRUE(write_wav({scratch_path("late.wav"), 48000, 96000, {click_after_a_second}}));
        ASSERT_TRUE(write_wav({scratch_path("over.wav"),
                               48000,
                               frames,
                               {over, tone},
                               SF_FORMAT_WAV | SF_FORMAT_FLOAT}));
    }
};

TEST_F(RunSummary, FileSummaryAgreesWithADirectComputation) {
    for (const char* name : {"pcm16.wav", "click.wav", "over.wav"}) {
        SCOPED_TRACE(name);
        const std::string input = scratch_path(name);
        const std::string json = scratch_path(std::string(name) + ".summary.json");
        const CommandResult result = run_minihost({"run", input, "--summary", json, "--quiet"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        const auto summary = nlohmann::json::parse(read_file(json));
        const auto direct = direct_peaks(input);
        ASSERT_EQ(summary.at("channels").size(), direct.size());
        for (size_t c = 0; c < direct.size(); ++c) {
            SCOPED_TRACE(c);
            const auto& row = summary["channels"][c];
            const Direct& d = direct[c];
            EXPECT_EQ(row.at("channel").get<size_t>(), c);
            EXPECT_EQ(row.at("sample_peak_linear").get<double>(), d.peak);
            EXPECT_EQ(row.at("sample_peak_frame").get<long>(), d.frame);
            EXPECT_EQ(row.at("sample_peak_ms").get<double>(),
                      static_cast<double>(d.frame) * 1000.0 / 48000.0);
            EXPECT_EQ(row.at("samples_at_full_scale").get<long>(), d.full_scale);
            if (d.peak > 0) {
                // The figure a sample-peak statistic prints, to its two decimals.
                EXPECT_EQ(two_decimals(row.at("sample_peak_dbfs").get<double>()),
                          two_decimals(20.0 * std::log10(d.peak)));
            } else {
                EXPECT_EQ(row.at("sample_peak_dbfs"), "-inf");
                EXPECT_TRUE(row.at("highest_level_db").is_null()) << row;
                EXPECT_TRUE(row.at("first_report_ms").is_null()) << row;
            }
            // The meter's held peak rises at once to the largest vector
            // maximum: the sample peak itself.
            if (d.peak > 0) {
                EXPECT_NEAR(row.at("held_peak_db").get<double>(), 20.0 * std::log10(d.peak), 1e-9);
            }
        }
    }
    // Over full scale shows as such: +3.5 dBFS and eleven samples at or over 1.
    const auto over = nlohmann::json::parse(read_file(scratch_path("over.wav.summary.json")));
    EXPECT_NEAR(over["channels"][0]["sample_peak_dbfs"].get<double>(), 3.5, 1e-6);
    EXPECT_EQ(over["channels"][0]["samples_at_full_scale"].get<long>(), 11);
}

TEST_F(RunSummary, CsvSummaryNamesItsUnits) {
    const std::string csv = scratch_path("pcm16.summary.csv");
    const CommandResult result =
        run_minihost({"run", scratch_path("pcm16.wav"), "--summary", csv, "--quiet"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto lines = split_lines(read_file(csv));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "channel,sample_peak_dbfs,sample_peak_linear,sample_peak_ms,sample_peak_frame,"
              "samples_at_full_scale,held_peak_db,highest_level_db,first_report_ms");
    EXPECT_EQ(lines[2], "1,-inf,0,0,0,0,-999,,");  // the silent channel
}

// A click in the last samples reaches the report only through the silence
// after the input; --tail 0 keeps the old cut.
TEST_F(RunSummary, TheTailBringsTheLastSamplesToTheReport) {
    struct Case {
        std::vector<std::string> tail;
        bool click_reported;
    };
    const Case cases[] = {{{}, true}, {{"--tail", "0"}, false}, {{"--tail", "30"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.empty() ? "default" : c.tail[1]);
        std::vector<std::string> args{
            "run", scratch_path("click.wav"), "--report", "-", "--format", "jsonl", "--quiet"};
        args.insert(args.end(), c.tail.begin(), c.tail.end());
        const CommandResult result = run_minihost(args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        bool click = false, held_while_falling = false;
        double last_t = 0, last_peak = 0;
        for (const std::string& line : split_lines(result.out)) {
            const auto report = nlohmann::json::parse(line);
            const double level = report.at("level_db").get<double>();
            const double peak = report.at("held_peak_db").get<double>();
            last_t = report.at("time_ms").get<double>();
            last_peak = peak;
            if (std::fabs(peak - 20.0 * std::log10(0.9)) < 1e-4) {  // 0.9 as 24 bits hold it
                click = true;
                held_while_falling = held_while_falling || level < peak - 20.0;
            }
        }
        EXPECT_EQ(click, c.click_reported) << result.out;
        if (c.tail.empty()) {
            // The default tail is one hold and one interval: the held peak
            // is seen while the level falls, and the reports go on past the
            // end of the file.
            EXPECT_TRUE(held_while_falling) << result.out;
            EXPECT_GT(last_t, 200.0);
            // By the end the hold has run out and the channel has been
            // cleared: the last report says so.
            EXPECT_EQ(last_peak, -999.0) << result.out;
        }
    }
}

// In linear mode the report and the summary speak linear amplitudes.
TEST_F(RunSummary, LinearModeReportsLinearHeldPeaks) {
    const std::string json = scratch_path("linear.summary.json");
    const CommandResult result =
        run_minihost({"run", scratch_path("click.wav"), "--attr", "mode=Linear", "--report", "-",
                      "--format", "jsonl", "--summary", json});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const double click = direct_peaks(scratch_path("click.wav"))[0].peak;
    double highest_peak = 0, last_peak = -1, last_level = -1;
    for (const std::string& line : split_lines(result.out)) {
        const auto report = nlohmann::json::parse(line);
        ASSERT_TRUE(report.contains("level_linear")) << line;
        last_peak = report.at("held_peak_linear").get<double>();
        last_level = report.at("level_linear").get<double>();
        EXPECT_GE(last_peak, report.at("level_linear").get<double>()) << line;
        highest_peak = std::max(highest_peak, last_peak);
    }
    EXPECT_EQ(highest_peak, click);
    // The level falls to exactly 0 within the hold; a linear meter sends
    // nothing more once its level stays 0, so the last row still holds the click.
    EXPECT_EQ(last_level, 0.0);
    EXPECT_EQ(last_peak, click);
    const auto summary = nlohmann::json::parse(read_file(json));
    EXPECT_EQ(summary["channels"][0].at("held_peak_linear").get<double>(), click);
    EXPECT_TRUE(summary["channels"][0].contains("highest_level_linear"));
}

// The summary's table goes to standard output, beside the reports or the
// picture on standard error, and nowhere with --quiet.
TEST_F(RunSummary, TableGoesWhereStandardOutputIsFree) {
    const std::string input = scratch_path("pcm16.wav");
    const std::string header_start = "channel  sample_peak_dbfs";
    struct Case {
        std::vector<std::string> options;
        bool on_out, on_err;
    };
    const Case cases[] = {
        {{}, true, false},
        {{"--report", scratch_path("t.csv")}, true, false},
        {{"--report", "-"}, false, true},
        {{"--quiet"}, false, false},
        {{"--report", "-", "--quiet"}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"run", input};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult result = run_minihost(args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out.find(header_start) != std::string::npos, c.on_out) << result.out;
        EXPECT_EQ(result.err.find(header_start) != std::string::npos, c.on_err) << result.err;
        if (c.on_out) {
            const auto lines = split_lines(result.out);
            ASSERT_EQ(lines.size(), 3u) << result.out;
            EXPECT_NE(lines[1].find(" -3.10 "), std::string::npos)
                << lines[1];  // 0.7 is -3.10 dBFS
        }
    }
}

// A stretch of a file counts its frames and times from where it begins, and
// holds only its own samples.
TEST_F(RunSummary, AStretchCountsFromItsStart) {
    struct Case {
        const char* start;
        const char* duration;
        long frame;  // of the click, or -1 when the stretch leaves it out
    };
    const Case cases[] = {{"0", nullptr, 48100}, {"0.5", nullptr, 24100}, {"0.5", "0.5", -1}};
    const double click = direct_peaks(scratch_path("late.wav"))[0].peak;  // 0.75 as 24 bits hold it
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.duration != nullptr ? " + " : "") +
                     (c.duration != nullptr ? c.duration : ""));
        const std::string json = scratch_path("late.summary.json");
        std::vector<std::string> args{
            "run", scratch_path("late.wav"), "--start", c.start, "--summary", json, "--quiet"};
        if (c.duration != nullptr) {
            args.insert(args.end(), {"--duration", c.duration});
        }
        const CommandResult result = run_minihost(args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const auto row = nlohmann::json::parse(read_file(json))["channels"][0];
        if (c.frame >= 0) {
            EXPECT_EQ(row.at("sample_peak_linear").get<double>(), click);
            EXPECT_EQ(row.at("sample_peak_frame").get<long>(), c.frame);
            EXPECT_EQ(row.at("sample_peak_ms").get<double>(),
                      static_cast<double>(c.frame) * 1000.0 / 48000.0);
        } else {
            EXPECT_LT(row.at("sample_peak_linear").get<double>(), 0.06) << row;
        }
    }
}

// The table's times are for a person: to the microsecond, while the
// summary file keeps every digit.
TEST_F(RunSummary, TableRoundsTimesToTheMicrosecond) {
    const std::string json = scratch_path("cd.summary.json");
    const CommandResult result = run_minihost({"run", scratch_path("cd.wav"), "--summary", json});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto lines = split_lines(result.out);
    ASSERT_EQ(lines.size(), 2u) << result.out;
    std::istringstream row(lines[1]);
    std::vector<std::string> cells;
    for (std::string cell; row >> cell;) {
        cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 8u) << lines[1];
    EXPECT_EQ(cells[3], "0.249");  // sample_peak_ms
    EXPECT_EQ(cells[7], "0");      // first_report_ms: no zeros after the point
    const auto summary = nlohmann::json::parse(read_file(json));
    EXPECT_EQ(summary["channels"][0].at("sample_peak_ms").get<double>(), 11 * 1000.0 / 44100.0);
}

}  // namespace
}  // namespace zell::test
