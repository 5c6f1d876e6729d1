// Metering what a user hands `minihost run`: a WAV file or a generated
// signal, through the box as --attr and --box set it up, into reports in
// both formats and a picture.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

struct Report {
    double t_ms;
    long channel;
    double level;
    double peak;
};

// The note line and the header name the unit of the mode.
std::vector<Report> parse_csv(const std::string& text) {
    std::vector<Report> reports;
    const auto lines = split_lines(text);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) {
        return reports;
    }
    const bool linear = lines[1] == "time_ms,channel,level_linear,held_peak_linear";
    EXPECT_EQ(lines[0], linear ? "# levels linear: 1 is full scale, 0 is silence; time in ms "
                                 "since the run began"
                               : "# levels in dB: 0 is full scale, -999 is silence; time in ms "
                                 "since the run began");
    if (!linear) {
        EXPECT_EQ(lines[1], "time_ms,channel,level_db,held_peak_db");
    }
    for (size_t i = 2; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        Report report{};
        char comma1 = 0, comma2 = 0, comma3 = 0;
        in >> report.t_ms >> comma1 >> report.channel >> comma2 >> report.level >> comma3 >>
            report.peak;
        EXPECT_TRUE(in && comma1 == ',' && comma2 == ',' && comma3 == ',') << lines[i];
        reports.push_back(report);
    }
    return reports;
}

std::vector<Report> parse_json_lines(const std::string& text) {
    std::vector<Report> reports;
    for (const std::string& line : split_lines(text)) {
        const auto object = nlohmann::json::parse(line);
        reports.push_back({object.at("time_ms").get<double>(), object.at("channel").get<long>(),
                           object.at("level_db").get<double>(),
                           object.at("held_peak_db").get<double>()});
    }
    return reports;
}

double db(double amplitude) { return 20.0 * std::log10(amplitude); }

// Two channels at 48 kHz for 0.5 s: 0.5 and 0.25, constant.
double half(int) { return 0.5; }
double quarter(int) { return 0.25; }
// A step up at 250 ms, from 0.1 to 0.5.
double step_up(int i) { return i < 12000 ? 0.1 : 0.5; }

class RunCommand : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(write_wav({scratch_path("constant.wav"), 48000, 24000, {half, quarter}}));
        ASSERT_TRUE(write_wav({scratch_path("step.wav"), 48000, 24000, {step_up}}));
        ASSERT_TRUE(write_wav({scratch_path("constant.aiff"),
                               48000,
                               24000,
                               {half, quarter},
                               SF_FORMAT_AIFF | SF_FORMAT_PCM_16}));
        ASSERT_TRUE(write_wav({scratch_path("constant.flac"),
                               48000,
                               24000,
                               {half, quarter},
                               SF_FORMAT_FLAC | SF_FORMAT_PCM_16}));
    }
};

// A constant level is reported once per channel, at the first tick, as its
// decibel value; from WAV, AIFF and FLAC files and from a generated
// signal, in either report format.
TEST_F(RunCommand, ConstantLevelsAreReportedOnceAtTheirDecibelValue) {
    const std::string file = scratch_path("constant.wav");
    const std::vector<std::string> signal = {
        "--signal", "constant:0.5,constant:0.25", "--duration", "0.5", "--rate", "48000"};
    struct Case {
        const char* what;
        std::vector<std::string> source;
        std::string report;  // "-": standard output
        bool json;
    };
    const Case cases[] = {
        {"file to csv", {file}, scratch_path("a.csv"), false},
        {"file to json lines", {file}, scratch_path("a.jsonl"), true},
        {"file to stdout", {file, "--format", "jsonl"}, "-", true},
        {"aiff", {scratch_path("constant.aiff")}, scratch_path("c.csv"), false},
        {"flac", {scratch_path("constant.flac")}, scratch_path("d.csv"), false},
        {"signal to csv", signal, scratch_path("b.csv"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"run", "--tail", "0", "--quiet"};
        args.insert(args.end(), c.source.begin(), c.source.end());
        args.insert(args.end(), {"--report", c.report});
        const CommandResult result = run_minihost(args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string text = c.report == "-" ? result.out : read_file(c.report);
        if (c.report != "-") {
            EXPECT_EQ(result.out, "");
        }
        const auto reports = c.json ? parse_json_lines(text) : parse_csv(text);
        ASSERT_EQ(reports.size(), 2u) << text;
        for (long channel = 0; channel < 2; ++channel) {
            const Report& report = reports[static_cast<size_t>(channel)];
            EXPECT_EQ(report.t_ms, 0.0);
            EXPECT_EQ(report.channel, channel);
            EXPECT_NEAR(report.level, db(channel == 0 ? 0.5 : 0.25), 1e-3);
            EXPECT_EQ(report.peak, report.level);  // a constant is its own held peak
        }
    }
}

// What --box and --attr set reaches the box, --attr after --box: the
// interval shows in when the step up is reported, the mode in its value.
TEST_F(RunCommand, BoxAndAttributesSetUpTheBox) {
    write_file(scratch_path("interval100.json"), R"({"interval": 100})");
    write_file(scratch_path("linear.json"), R"({"mode": [1], "patching_rect": [0, 0, 30, 120]})");
    // As a saved box is laid out by hand: one attribute a line.
    write_file(scratch_path("lines.json"),
               "{\n  \"interval\": 100,\n  \"mode\": [\n    1\n  ]\n}\n");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        double step_report_ms;  // the first tick after the rise at 250.67 ms
        bool linear;
    };
    const Case cases[] = {
        {"defaults", {}, 260, false},
        {"attr interval", {"--attr", "interval=100"}, 300, false},
        {"box interval", {"--box", scratch_path("interval100.json")}, 300, false},
        {"attr after box",
         {"--box", scratch_path("interval100.json"), "--attr", "interval=40"},
         280,
         false},
        {"attr menu word", {"--attr", "mode=Linear"}, 260, true},
        {"box mode", {"--box", scratch_path("linear.json")}, 260, true},
        {"box over lines", {"--box", scratch_path("lines.json")}, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{
            "run", scratch_path("step.wav"), "--report", "-", "--format", "csv", "--tail", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult result = run_minihost(args);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        const auto reports = parse_csv(result.out);
        ASSERT_EQ(reports.size(), 2u) << result.out;
        EXPECT_EQ(reports[0].t_ms, 0.0);
        EXPECT_EQ(reports[1].t_ms, c.step_report_ms);
        EXPECT_NEAR(reports[0].level, c.linear ? 0.1 : db(0.1), 1e-4);
        EXPECT_NEAR(reports[1].level, c.linear ? 0.5 : db(0.5), 1e-4);
    }
}

uint32_t big_endian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The picture and the report come from one run; the picture is a PNG
// wide enough for the filmstrip and the plot.
TEST_F(RunCommand, WritesAPictureBesideTheReport) {
    const std::string png = scratch_path("meter.png"), report = scratch_path("meter.csv");
    const CommandResult result = run_minihost({"run", scratch_path("constant.wav"), "--png", png,
                                               "--report", report, "--every", "50", "--tail", "0"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string bytes = read_file(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_GE(big_endian(bytes, 16), 900u);  // width
    EXPECT_GE(big_endian(bytes, 20), 400u);  // height
    EXPECT_EQ(parse_csv(read_file(report)).size(), 2u);
}

// The script's play reads files through the same reader.
TEST_F(RunCommand, ScriptPlayReadsTheSameFile) {
    const std::string script = R"({"do":"new","box":{}})"
                               "\n"
                               R"({"do":"dsp","channels":2,"samplerate":48000,"vector":64})"
                               "\n"
                               R"({"do":"play","ms":10,"signal":{"kind":"file","path":")" +
                               scratch_path("constant.wav") + "\"}}\n";
    const CommandResult result = run_minihost({"script", "-"}, script);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<double> levels;
    for (const std::string& line : split_lines(result.out)) {
        const auto event = nlohmann::json::parse(line);
        if (event.value("event", "") == "outlet" && event.contains("float")) {
            levels.push_back(event["float"].get<double>());
        }
    }
    ASSERT_EQ(levels.size(), 2u) << result.out;
    EXPECT_NEAR(levels[0], db(0.5), 1e-3);
    EXPECT_NEAR(levels[1], db(0.25), 1e-3);
}

}  // namespace
}  // namespace zell::test
