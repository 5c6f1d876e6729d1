// Fuzz target of the audio file reader: the input bytes are a file, read as
// `minihost run` reads one. Checks: nothing crashes; a file the reader
// refuses gets a one-line reason; a file it opens gives, piece by piece and
// after a seek, exactly the frames and the doubles the sound-file library's
// own read gives, then silence, and nothing in the channels past the file's.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_file.hpp"

namespace {

using minihost::cli::AudioFileReader;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "audio file check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Reading more than this many samples of one input adds no path: a header
// may claim billions of frames that are not there.
constexpr int64_t most_samples = 1 << 20;

std::string& input_path() {
    static std::string path;
    return path;
}

void remove_input() { std::filesystem::remove(input_path()); }

bool write_input(const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(input_path().c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

uint64_t bits(double value) {
    uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

struct Piece {
    std::vector<std::vector<double>> planes;  // one more than the file's channels
    std::vector<double*> outs;

    Piece(int64_t channels, int64_t frames)
        : planes(static_cast<size_t>(channels + 1),
                 std::vector<double>(static_cast<size_t>(frames), 1234.5)) {
        for (auto& plane : planes) {
            outs.push_back(plane.data());
        }
    }
};

// One piece of `frames` frames by the reader and by the library, which
// must agree; answers the frames read.
int64_t compare_piece(AudioFileReader& reader, SNDFILE* library, int64_t frames) {
    const int64_t channels = reader.channels();
    Piece piece(channels, frames);
    const int64_t got = reader.read(piece.outs.data(), channels + 1, frames);
    std::vector<double> expected(static_cast<size_t>(frames * channels));
    const sf_count_t wanted = sf_readf_double(library, expected.data(), frames);
    if (got != wanted) {
        fault("the reader read " + std::to_string(got) + " frames where the library reads " +
              std::to_string(wanted));
    }
    for (int64_t c = 0; c <= channels; ++c) {
        for (int64_t i = 0; i < frames; ++i) {
            const double value = piece.planes[static_cast<size_t>(c)][static_cast<size_t>(i)];
            const double want =
                c < channels && i < got ? expected[static_cast<size_t>(i * channels + c)] : 0.0;
            if (bits(value) != bits(want)) {
                fault("channel " + std::to_string(c) + ", frame " + std::to_string(i) +
                      " of a piece: " + std::to_string(value) + " where the library gives " +
                      std::to_string(want));
            }
        }
    }
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    input_path() = (std::filesystem::temp_directory_path() /
                    ("zell-audio-fuzz-" + std::to_string(getpid()) + ".input"))
                       .string();
    std::atexit(remove_input);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 65536) {
        return 0;
    }
    if (!write_input(data, size)) {
        fault("cannot write the input to " + input_path());
    }
    std::string error;
    const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(input_path(), error);
    SF_INFO info{};
    SNDFILE* library = sf_open(input_path().c_str(), SFM_READ, &info);
    if (reader == nullptr) {
        if (error.empty() || error.find_first_of("\r\n") != std::string::npos) {
            fault("refused without a one-line reason: '" + error + "'");
        }
        if (library != nullptr) {
            sf_close(library);
        }
        return 0;
    }
    if (library == nullptr) {
        fault("the reader opened a file the library refuses");
    }
    if (reader->channels() != info.channels || reader->samplerate() != info.samplerate) {
        fault("the reader's channels or rate differ from the library's");
    }
    // Pieces of a length the input chooses, as vectors of any size would be.
    const int64_t frames = 1 + data[size / 2] % 97;
    const int64_t pieces = std::max<int64_t>(1, most_samples / (frames * reader->channels()));
    for (int64_t k = 0; k < pieces; ++k) {
        if (compare_piece(*reader, library, frames) < frames) {
            break;
        }
    }
    // Then from a frame within what the file holds, as --start reads.
    if (reader->frames() > 0) {
        const int64_t to = static_cast<int64_t>(data[0]) * 257 % reader->frames();
        reader->seek(to);
        const sf_count_t at = sf_seek(library, to, SEEK_SET);
        if (at >= 0) {
            if (reader->position() != at) {
                fault("after a seek to " + std::to_string(to) + " the reader stands at " +
                      std::to_string(reader->position()) + ", the library at " +
                      std::to_string(at));
            }
            compare_piece(*reader, library, frames);
        }
    }
    sf_close(library);
    return 0;
}
