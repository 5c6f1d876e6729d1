// The file reader hands the box exactly the samples the sound-file library
// decodes, whatever path it takes to get them there.
#include "audio_file.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

// Full scale both ways, small values and a ramp that uses every bit.
double edgy(int i) {
    const double table[] = {1.0, -1.0, 0.0, 1e-7, -1e-7, 0.999999, -0.5};
    return i < 7 ? table[i] : std::sin(0.37 * i) * (1.0 - 1e-4 * i);
}
double ramp(int i) { return -1.0 + 2.0 * (i % 997) / 997.0; }

std::vector<std::vector<double>> library_read(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr);
    std::vector<double> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<std::vector<double>> planar(static_cast<size_t>(info.channels));
    for (sf_count_t i = 0; i < info.frames; ++i) {
        for (int c = 0; c < info.channels; ++c) {
            planar[static_cast<size_t>(c)].push_back(
                interleaved[static_cast<size_t>(i * info.channels + c)]);
        }
    }
    return planar;
}

// Every PCM width, channel counts that take each splitting path, frame
// counts that end inside a block, read in uneven pieces.
TEST(AudioFileReader, GivesTheLibrarysOwnDoublesOnEveryPath) {
    struct Case {
        const char* what;
        int format;
        int channels;
        int frames;
    };
    const Case cases[] = {
        {"8-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 3000},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 5000},
        {"24-bit 8 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8, 2500},
        {"32-bit 4 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, 1500},
        {"24-bit 3 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, 1200},
        {"16-bit 12 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 12, 900},
        {"float 8 channels", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8, 1100},
        {"flac 24-bit stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 4100},
        {"aiff 16-bit 4 channels", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 4, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch_path(std::string(c.what) + ".audio");
        std::vector<double (*)(int)> channels;
        for (int k = 0; k < c.channels; ++k) {
            channels.push_back(k % 2 == 0 ? edgy : ramp);
        }
        ASSERT_TRUE(write_wav({path, 48000, c.frames, channels, c.format}));
        const auto expected = library_read(path);

        std::string error;
        auto reader = minihost::cli::AudioFileReader::open(path, error);
        ASSERT_NE(reader, nullptr) << error;
        const int64_t piece = 1500;  // more than one internal block, not a multiple of it
        std::vector<std::vector<double>> got(static_cast<size_t>(c.channels + 1),
                                             std::vector<double>(piece));
        std::vector<double*> outs;
        for (auto& channel : got) {
            outs.push_back(channel.data());
        }
        int64_t at = 0;
        while (at < c.frames) {
            // One more output than the file has: it must come back silent.
            const int64_t read = reader->read(outs.data(), c.channels + 1, piece);
            ASSERT_EQ(read, std::min<int64_t>(piece, c.frames - at));
            for (int k = 0; k < c.channels; ++k) {
                for (int64_t i = 0; i < piece; ++i) {
                    const double want =
                        at + i < c.frames
                            ? expected[static_cast<size_t>(k)][static_cast<size_t>(at + i)]
                            : 0.0;
                    ASSERT_EQ(got[static_cast<size_t>(k)][static_cast<size_t>(i)], want)
                        << "channel " << k << " frame " << at + i;
                }
            }
            for (int64_t i = 0; i < piece; ++i) {
                ASSERT_EQ(got.back()[static_cast<size_t>(i)], 0.0);
            }
            at += piece;
        }
    }
}

}  // namespace
}  // namespace zell::test
