// Generated signals: the text form and the JSON form read into the same
// description, sequences and decays sample by sample, channels that join
// late, and the limits of nesting and frame counts.
#include "signal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "run_signal_text.hpp"

namespace minihost::cli {
namespace {

// `channels` channels of `frames` samples, filled in chunks of `chunk`.
std::vector<std::vector<double>> render(SignalSource& source, int64_t channels, int64_t frames,
                                        int64_t chunk) {
    // Each channel gets its full length up front, so the buffers never move while pointers into
    // them are handed to the source.
    std::vector<std::vector<double>> out(static_cast<size_t>(channels),
                                         std::vector<double>(static_cast<size_t>(frames)));
    for (int64_t at = 0; at < frames; at += chunk) {
        // The last chunk is cut to what is left: 12 frames in chunks of 7 are filled as 7 and then
        // 5, so no fill writes past the buffers.
        const int64_t take = std::min(chunk, frames - at);
        std::vector<double*> outs;
        for (auto& channel : out) {
            outs.push_back(channel.data() + at);
        }
        // The source keeps its place from one fill to the next and is not rewound here. A second
        // render of the same source goes on where the first stopped, so a comparison from frame 0
        // needs a fresh source.
        source.fill(outs.data(), channels, take);
    }
    return out;
}

// A source that cannot be made is recorded as a failure, but null is still returned. Callers check
// for null with an ASSERT before they use it, or the test would crash instead of failing.
std::unique_ptr<SignalSource> source_from(const SignalDescription& description,
                                          double samplerate = 48000) {
    std::string error;
    auto source = make_signal(description, samplerate, "signal", error);
    EXPECT_NE(source, nullptr) << error;
    return source;
}

SignalDescription read_json(const std::string& text) {
    std::string error;
    const auto description = read_signal(Json::parse(text), "signal", error);
    EXPECT_TRUE(description.has_value()) << text << ": " << error;
    // After a refusal the caller gets a default description, so the test has already failed but
    // can run on without reading an empty optional.
    return description.value_or(SignalDescription{});
}

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN equals one with
// the same bits.
bool same_samples(const std::vector<std::vector<double>>& a,
                  const std::vector<std::vector<double>>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t c = 0; c < a.size(); ++c) {
        // The lengths are compared first because memcmp reads a's size from both buffers and would
        // run past a shorter b.
        if (a[c].size() != b[c].size() ||
            std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}

// The two forms are compared by the samples they produce, not by the descriptions themselves.
// Three channels are rendered so that a list of two signals is also compared on a channel beyond
// its end, and 300 frames in chunks of 64 end with a short fill of 44.
TEST(SignalText, ReadsIntoTheSameDescriptionAsItsJsonForm) {
    struct Case {
        const char* text;
        const char* json;
    };
    // These cover an exponent, a dB suffix in capitals, a number without a leading zero, a plus
    // sign, the largest seed accepted, a space after the comma, and JSON given where the compact
    // text is expected.
    const std::vector<Case> cases{
        {"sine:440:-6dB", R"({"kind":"sine","freq":440,"db":-6})"},
        {"sine:1000:0.25", R"({"kind":"sine","freq":1000,"amp":0.25})"},
        {"noise:0.1:7", R"({"kind":"noise","amp":0.1,"seed":7})"},
        {"sine:4.4e2:-6.0DB", R"({"kind":"sine","freq":440,"db":-6})"},
        {"noise:.5:+9000000000000000000",
         R"({"kind":"noise","amp":0.5,"seed":9000000000000000000})"},
        {"constant:0.25, silence", R"([{"kind":"constant","value":0.25},{"kind":"silence"}])"},
        {R"({"kind":"decay","db_per_s":60,"signal":{"kind":"sine","freq":50}})",
         R"({"kind":"decay","db_per_s":60,"signal":{"kind":"sine","freq":50}})"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto from_text = read_signal_text(c.text, error);
        ASSERT_TRUE(from_text.has_value()) << c.text << ": " << error;
        const auto text_source = source_from(*from_text);
        const auto json_source = source_from(read_json(c.json));
        ASSERT_TRUE(text_source && json_source) << c.text;
        const auto text_samples = render(*text_source, 3, 300, 64);
        EXPECT_TRUE(same_samples(text_samples, render(*json_source, 3, 300, 64))) << c.text;
    }
}

TEST(SignalErrors, AreWordedInTheContextOfTheirReader) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases{
        {R"({"kind":"sine"})", "bad signal: sine needs \"freq\""},
        {R"({"kind":"square"})",
         "bad signal: unknown kind \"square\" (sine, constant, silence, noise, file, sequence, "
         "decay)"},
        {R"({"kind":"sequence","parts":[{"ms":-1,"signal":{"kind":"silence"}}]})",
         "bad signal: \"ms\" of a sequence part must be 0 or more"},
        {"[]", "bad signal: an empty list of channel signals"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read_signal_text(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error);
        // Cleared so that a message left by the first reader cannot pass for one from the second.
        error.clear();
        EXPECT_FALSE(read_signal(Json::parse(c.text), "signal", error).has_value()) << c.text;
        // Only the opening words differ between the readers. Cutting "bad signal" from the
        // expected text leaves ": sine needs ...", and the context passed to read_signal goes in
        // front: "signal: sine needs ...".
        EXPECT_EQ(error, "signal" + std::string(c.error).substr(std::strlen("bad signal")));
    }
}

// The compact text's numbers are read as the command's options read theirs,
// and a refusal names the field it was given for.
TEST(SignalText, RefusesWhatIsNotAFiniteDecimalNamingTheField) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 1e400 is written as a decimal but is too large for a double, and 9000000000000000001 is one
    // above the largest seed. With a dB suffix the message asks for a number of dB; without one it
    // offers both forms.
    const std::vector<Case> cases{
        {"sine:inf", R"(bad signal: sine frequency "inf" is not a finite decimal number)"},
        {"sine:1e400", R"(bad signal: sine frequency "1e400" is not a finite decimal number)"},
        {"constant:nan", R"(bad signal: constant value "nan" is not a finite decimal number)"},
        {"noise:0x1p-1",
         R"(bad signal: noise amplitude "0x1p-1" is not a finite decimal number, linear or in dB (as -6dB))"},
        {"silence,sine:", R"(bad signal: sine frequency "" is not a finite decimal number)"},
        {"sine:440:0.5x",
         R"(bad signal: sine amplitude "0.5x" is not a finite decimal number, linear or in dB (as -6dB))"},
        {"sine:440:-infdB",
         R"(bad signal: sine amplitude "-infdB" is not a finite decimal number of dB)"},
        {"noise:1:-1",
         R"(bad signal: noise seed "-1" is not a whole number from 0 to 9000000000000000000)"},
        {"noise:1:9000000000000000001",
         R"(bad signal: noise seed "9000000000000000001" is not a whole number from 0 to 9000000000000000000)"},
        {"noise:1:0x10",
         R"(bad signal: noise seed "0x10" is not a whole number from 0 to 9000000000000000000)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read_signal_text(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error);
        error.clear();
        // parse_signal_text must refuse the same text in the same words as read_signal_text.
        EXPECT_FALSE(parse_signal_text(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// A refusal that echoes the text stays on one line whatever the text holds.
TEST(SignalText, AnEchoedControlCharacterShowsEscaped) {
    // The second literal is split after \x01 because a hex escape takes every hex digit that
    // follows, so the 40 would become part of it.
    for (const char* text : {"bo\ngus",
                             "sine:4\x01"
                             "40",
                             "nois\re:0.5"}) {
        std::string error;
        EXPECT_FALSE(parse_signal_text(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find_first_of("\r\n\x01"), std::string::npos) << error;
        // Shown as an escape: \x01 or \u0001.
        EXPECT_NE(error.find('\\'), std::string::npos) << error;
    }
}

// `depth` signal elements, each a decay of the next, around a constant.
std::string nested_decays(int depth) {
    std::string text;
    // Counting starts at 1 because the constant is itself a level: depth 3 gives two decays, one
    // constant and two closing braces. The depth must be at least 1, since 0 would turn the brace
    // count into a huge size.
    for (int i = 1; i < depth; ++i) {
        text += R"({"kind":"decay","db_per_s":0,"signal":)";
    }
    text += R"({"kind":"constant","value":0.5})";
    text += std::string(static_cast<size_t>(depth - 1), '}');
    return text;
}

TEST(SignalLimits, ElementsNestUpTo32Levels) {
    // The decays fall by 0 dB per second, so the constant comes through all the levels as exactly
    // 0.5.
    const auto source = source_from(read_json(nested_decays(signal_nesting_limit)));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(render(*source, 1, 4, 4)[0], std::vector<double>(4, 0.5));

    std::string error;
    EXPECT_FALSE(
        read_signal(Json::parse(nested_decays(signal_nesting_limit + 1)), "signal", error));
    EXPECT_EQ(error, "signal: signal elements nest deeper than 32 levels");
    // A sequence part is a level as well.
    const std::string in_sequence =
        R"({"kind":"sequence","parts":[{"ms":1,"signal":)" + nested_decays(32) + "}]}";
    // The 32 elements are within the limit by themselves; the sequence around them makes 33.
    EXPECT_FALSE(read_signal(Json::parse(in_sequence), "signal", error));
}

// Reading the description succeeds, as it holds times and no sample rate. Frames are counted only
// in make_signal: 1e19 ms at 48 frames per ms is 4.8e20, beyond the 9.22e18 or so that int64_t can
// hold.
TEST(SignalLimits, APartWhoseFramesDoNotFitIsRefusedWhenMade) {
    const auto too_long =
        read_json(R"({"kind":"sequence","parts":[{"ms":1e19,"signal":{"kind":"silence"}}]})");
    std::string error;
    EXPECT_EQ(make_signal(too_long, 48000, "signal", error), nullptr);
    EXPECT_NE(error.find("holds more frames than a signal counts"), std::string::npos) << error;

    // Parts that fit one by one but not together.
    std::string parts;
    // One part is 1.8e14 ms, or 8.64e15 frames, which fits. All 1100 together come to about
    // 9.5e18, so it is the running total that must be checked for overflow.
    for (int i = 0; i < 1100; ++i) {
        parts += std::string(i > 0 ? "," : "") + R"({"ms":1.8e14,"signal":{"kind":"silence"}})";
    }
    error.clear();
    EXPECT_EQ(make_signal(read_json(R"({"kind":"sequence","parts":[)" + parts + "]}"), 48000,
                          "signal", error),
              nullptr);
    EXPECT_FALSE(error.empty());

    const auto long_but_countable = read_json(
        R"({"kind":"sequence","parts":[{"ms":1e12,"signal":{"kind":"constant","value":1}}]})");
    const auto source = source_from(long_but_countable);
    ASSERT_NE(source, nullptr);
    // 1e12 ms times 48 frames per ms. Only the length is asked for, as rendering this many frames
    // would be out of the question.
    EXPECT_EQ(source->length(), 48000000000000);
}

TEST(SignalSequence, PlaysEachPartForItsFramesAcrossAnyChunking) {
    // At 1000 Hz a part of 3 ms is 3 frames; the part of 0 ms is skipped.
    const auto description = read_json(R"({"kind":"sequence","loop":true,"parts":[
        {"ms":3,"signal":{"kind":"constant","value":1}},
        {"ms":0,"signal":{"kind":"constant","value":5}},
        {"ms":2,"signal":{"kind":"constant","value":2}}]})");
    const std::vector<double> expected{1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 1, 1};
    // One pass of the loop is 5 frames. Chunks of 4 cross from one part into the next, and chunks
    // of 7 and 12 also wrap round to the first part within a single fill.
    for (const int64_t chunk : {1, 2, 4, 7, 12}) {
        const auto source = source_from(description, 1000);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(render(*source, 1, 12, chunk)[0], expected) << "chunk " << chunk;
        // A looping sequence has no end, which length() reports as -1.
        EXPECT_EQ(source->length(), -1);
    }

    const auto once = source_from(read_json(R"({"kind":"sequence","parts":[
        {"ms":2,"signal":{"kind":"constant","value":1}}]})"),
                                  1000);
    ASSERT_NE(once, nullptr);
    // The first chunk of 3 runs over the end of the 2-frame sequence, so the rest of that fill
    // must be written as silence, as must the fill after it.
    EXPECT_EQ(render(*once, 1, 4, 3)[0], (std::vector<double>{1, 1, 0, 0}));
    EXPECT_EQ(once->length(), 2);
}

TEST(SignalDecay, FallsByItsRateAndEndsInExactSilence) {
    // 1 dB a sample: 20 samples are a tenth, and 150 dB down it stops.
    const auto source = source_from(
        read_json(R"({"kind":"decay","db_per_s":1000,"signal":{"kind":"constant","value":1}})"),
        1000);
    ASSERT_NE(source, nullptr);
    // Chunks of 33 make the fall carry on across fills; a level that restarted with each one would
    // miss these values.
    const auto samples = render(*source, 1, 200, 33)[0];
    EXPECT_EQ(samples[0], 1.0);
    // The level after n samples is 10 to the power -n/20, so 20 samples give 0.1 and 140 give
    // 1e-7.
    EXPECT_NEAR(samples[20], 0.1, 1e-12);
    EXPECT_NEAR(samples[140], 1e-7, 1e-18);
    EXPECT_GT(samples[149], 0.0);
    // Samples 150 and 151 are left unchecked, so the test does not fix the exact sample of the
    // cut-off, only that the level is above zero at 149 and exactly zero by 152.
    EXPECT_EQ(samples[152], 0.0);
    EXPECT_EQ(samples[199], 0.0);
}

TEST(SignalChannels, AChannelThatJoinsLateStartsWhereTheOthersAre) {
    const auto description = read_json(R"({"kind":"sine","freq":100})");
    const auto source = source_from(description);
    ASSERT_NE(source, nullptr);
    const auto first = render(*source, 1, 100, 100);
    // The second channel is first asked for at frame 100. A 100 Hz sine takes 480 frames per cycle
    // at 48000 Hz, so a channel that started from its own frame 0 would give clearly different
    // samples.
    const auto both = render(*source, 2, 50, 50);
    const auto reference = source_from(description);
    ASSERT_NE(reference, nullptr);
    const auto straight = render(*reference, 1, 150, 150)[0];
    for (size_t i = 0; i < 50; ++i) {
        // Exact equality also requires that splitting the run into 100 and 50 frames changes
        // nothing against one fill of 150.
        EXPECT_EQ(both[1][i], straight[100 + i]) << i;
        EXPECT_EQ(both[0][i], straight[100 + i]) << i;
    }
    EXPECT_EQ(first[0][10], straight[10]);

    // Noise draws its own stream per channel, the same on every run.
    const auto noise = source_from(read_json(R"({"kind":"noise","seed":3})"));
    const auto again = source_from(read_json(R"({"kind":"noise","seed":3})"));
    ASSERT_TRUE(noise && again);
    const auto a = render(*noise, 2, 64, 64);
    // The chunk sizes differ on purpose: if both channels drew in turn from one shared stream,
    // fills of 16 would hand out the numbers in another order than a fill of 64.
    EXPECT_TRUE(same_samples(a, render(*again, 2, 64, 16)));
    EXPECT_NE(a[0], a[1]);
}

}  // namespace
}  // namespace minihost::cli
