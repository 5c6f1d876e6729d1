// The file reader hands the box exactly the samples the sound-file library
// decodes, whatever path it takes to get them there.
#include "audio_file.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_fixture.hpp"
#include "command_process.hpp"

namespace zell::test {
namespace {

// Full scale both ways, small values and a ramp that uses every bit.
double edgy(int i) {
    // The first seven samples come from the table, the rest from a sine that slowly fades. At the
    // longest length used here, 5000 frames, the factor is still about 0.5, so the signal stays
    // within full scale.
    const double table[] = {1.0, -1.0, 0.0, 1e-7, -1e-7, 0.999999, -0.5};
    return i < 7 ? table[i] : std::sin(0.37 * i) * (1.0 - 1e-4 * i);
}
// Climbs from -1 to just under 1 in 997 steps and starts again. The period does not divide the
// 1000 or 1500 frame pieces read below, so a piece delivered twice or from the wrong place gives
// different samples.
double ramp(int i) { return -1.0 + 2.0 * (i % 997) / 997.0; }

// The reference for the tests that follow: reads the whole file in one call and splits it into one
// vector per channel. Sample c of frame i sits at i * channels + c, so in a stereo file frame 3 of
// channel 1 is value 7.
std::vector<std::vector<double>> library_read(const std::string& path) {
    // Zeroed because the library expects the format field to be 0 when it opens a file for reading
    // and then fills it from the header.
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
    // Besides the WAV widths, the list covers other containers, a compressed format and float
    // samples, so the reader is held to the same result whether or not the samples are stored as
    // plain integers.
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
        {"wavex 24-bit 8 channels", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 8, 2100},
        {"w64 16-bit 5 channels", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 5, 1700},
        {"rf64 32-bit 6 channels", SF_FORMAT_RF64 | SF_FORMAT_PCM_32, 6, 1300},
        {"24-bit mono, odd length", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 1031},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All formats share one extension: the writer is told the format explicitly, and the
        // library recognises it from the header when reading.
        const std::string path = scratch_path(std::string(c.what) + ".audio");
        std::vector<double (*)(int)> channels;
        for (int k = 0; k < c.channels; ++k) {
            // Neighbouring channels carry different signals, so swapping them or slipping by one
            // channel while splitting shows up.
            channels.push_back(k % 2 == 0 ? edgy : ramp);
        }
        ASSERT_TRUE(write_wav({path, 48000, c.frames, channels, c.format}));
        const auto expected = library_read(path);

        std::string error;
        auto reader = minihost::cli::AudioFileReader::open(path, error);
        ASSERT_NE(reader, nullptr) << error;
        const int64_t piece = 1500;  // more than one internal block, not a multiple of it
        // The same buffers serve every read of a case. Samples of an earlier piece are still in
        // them, so a reader that left the tail or the extra channel untouched would be caught. The
        // pointers taken below stay valid because no vector is resized.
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
            // The last read is short: 5000 frames come as 1500, 1500, 1500 and 500.
            ASSERT_EQ(read, std::min<int64_t>(piece, c.frames - at));
            for (int k = 0; k < c.channels; ++k) {
                // Goes through the whole piece, not just the frames read, since the rest of the
                // buffer must be zero after a short read. The comparison is exact: the reader must
                // give the same doubles, not close ones.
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
            // Stepping by the full piece may pass the end of the file, which simply ends the loop.
            at += piece;
        }
    }
}

// Reads from `start` to the end in pieces of `piece` frames and checks every
// sample against the library's own read of the whole file.
void expect_library_samples_from(const std::string& path, int64_t start, int64_t piece,
                                 int64_t frames_in_file) {
    const auto expected = library_read(path);
    std::string error;
    auto reader = minihost::cli::AudioFileReader::open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    const auto channels = static_cast<size_t>(reader->channels());
    reader->seek(start);
    // The position must already be the new one before anything is read.
    ASSERT_EQ(reader->position(), start);
    std::vector<std::vector<double>> got(channels, std::vector<double>(static_cast<size_t>(piece)));
    std::vector<double*> outs;
    for (auto& channel : got) {
        outs.push_back(channel.data());
    }
    int64_t at = start;
    while (at < frames_in_file) {
        const int64_t read = reader->read(outs.data(), reader->channels(), piece);
        // With 3100 frames, a start at 777 and pieces of 1000, the reads return 1000, 1000 and 323
        // frames.
        ASSERT_EQ(read, std::min<int64_t>(piece, frames_in_file - at));
        for (size_t k = 0; k < channels; ++k) {
            for (int64_t i = 0; i < read; ++i) {
                ASSERT_EQ(got[k][static_cast<size_t>(i)], expected[k][static_cast<size_t>(at + i)])
                    << "channel " << k << " frame " << at + i;
            }
            // Frames past the end must be silent even though the buffers still hold the previous
            // piece.
            for (int64_t i = read; i < piece; ++i) {
                ASSERT_EQ(got[k][static_cast<size_t>(i)], 0.0) << "past the end, frame " << at + i;
            }
        }
        at += read;
    }
    // At the end a further read returns 0 frames.
    EXPECT_EQ(reader->read(outs.data(), reader->channels(), piece), 0);
}

// A seek lands on the sample the library would give there, not on a stale
// block or a neighbouring byte.
TEST(AudioFileReader, ReadsTheLibrarysSamplesAfterASeek) {
    struct Case {
        const char* what;
        int format;
        int channels;
        int64_t start;
    };
    // The starts are odd frame numbers or lie close to the end: from 3000 just 100 frames are
    // left, so the first read after the seek is already a short one.
    const Case cases[] = {
        {"24-bit 8 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8, 777},
        {"24-bit 3 channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, 1},
        {"16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 2049},
        {"32-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 3000},
    };
    constexpr int frames = 3100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch_path(std::string("seek ") + c.what + ".wav");
        std::vector<double (*)(int)> channels;
        for (int k = 0; k < c.channels; ++k) {
            // The ramp comes first here, so the mono case uses it too. Its neighbouring samples
            // differ by about 0.002, so landing one frame off cannot pass.
            channels.push_back(k % 2 == 0 ? ramp : edgy);
        }
        ASSERT_TRUE(write_wav({path, 48000, frames, channels, c.format}));
        expect_library_samples_from(path, c.start, 1000, frames);
    }
}

// A file cut short after its header was written: the reader gives what is
// there, as the library does, and silence after it.
TEST(AudioFileReader, ReadsACutShortFileAsFarAsTheLibraryDoes) {
    const std::string path = scratch_path("cut short.wav");
    constexpr int channels = 8, frames = 3000;
    ASSERT_TRUE(write_wav({path, 48000, frames, std::vector<double (*)(int)>(channels, ramp),
                           SF_FORMAT_WAV | SF_FORMAT_PCM_24}));
    // Cut inside a frame: the partial frame does not count.
    const auto size = std::filesystem::file_size(path);
    // A frame takes 8 * 3 = 24 bytes, so this is 24005 bytes: 1000 whole frames and 5 bytes of one
    // more.
    const auto cut = static_cast<std::uintmax_t>(1000 * channels * 3 + 5);
    std::filesystem::resize_file(path, size - cut);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<double> all(static_cast<size_t>(info.frames * channels));
    // The count the library really read is the reference, not the count in `info`, which merely
    // sizes the buffer.
    const sf_count_t readable = sf_readf_double(file, all.data(), info.frames);
    sf_close(file);
    // Makes sure the cut took effect and that a good part of the audio is left; otherwise the
    // checks below would prove little.
    ASSERT_LT(readable, frames);
    ASSERT_GT(readable, 1024);

    std::string error;
    auto reader = minihost::cli::AudioFileReader::open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<std::vector<double>> got(channels, std::vector<double>(frames));
    std::vector<double*> outs;
    for (auto& channel : got) {
        outs.push_back(channel.data());
    }
    // Asks for all 3000 frames in one call. The reader must return the library's shorter count and
    // fill the rest of each buffer with zeros.
    ASSERT_EQ(reader->read(outs.data(), channels, frames), readable);
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i) {
            const double want = i < readable ? all[static_cast<size_t>(i * channels + c)] : 0.0;
            ASSERT_EQ(got[static_cast<size_t>(c)][static_cast<size_t>(i)], want)
                << "channel " << c << " frame " << i;
        }
    }
}

}  // namespace
}  // namespace zell::test
