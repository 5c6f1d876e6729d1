// Writes seed inputs for the audio file target: small files of every
// layout the reader treats apart (raw PCM of 16, 24 and 32 bits in WAV,
// WAVEX, W64 and RF64; 8-bit and other integer PCM; floats; FLAC and AIFF
// through the library), some longer than one of the reader's blocks.
//   audio_seeds OUTPUT_FOLDER
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Seed {
    const char* name;
    int format;
    int channels;
    int frames;
};

// Edges that a conversion gets wrong first: both ends of the range, zero,
// a sign change, and a tone between them.
double sample(int frame, int channel) {
    switch ((frame + channel) % 7) {
        case 0:
            return 1.0;
        case 1:
            return -1.0;
        case 2:
            return 0.0;
        case 3:
            return -0.0000001;
        default:
            return 0.8 * std::sin(0.01 * frame * (channel + 1));
    }
}

bool write_seed(const std::filesystem::path& folder, const Seed& seed) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = seed.channels;
    info.format = seed.format;
    const std::string path = (folder / seed.name).string();
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<double> frames(static_cast<size_t>(seed.frames * seed.channels));
    for (int i = 0; i < seed.frames; ++i) {
        for (int c = 0; c < seed.channels; ++c) {
            frames[static_cast<size_t>(i * seed.channels + c)] = sample(i, c);
        }
    }
    const sf_count_t written = sf_writef_double(file, frames.data(), seed.frames);
    sf_close(file);
    return written == seed.frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: audio_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const Seed seeds[] = {
        {"pcm16-mono-long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1100},
        {"pcm24-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 300},
        {"pcm32-quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, 100},
        {"pcm24-eight.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 8, 40},
        {"pcm8-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 1200},
        {"float-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 200},
        {"double-mono.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 150},
        {"pcm16-five.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 5, 60},
        {"pcm32-six.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_32, 6, 30},
        {"pcm16-stereo.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 200},
        {"pcm24-mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 1100},
        {"ulaw-mono.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 300},
    };
    for (const Seed& seed : seeds) {
        if (!write_seed(folder, seed)) {
            return 1;
        }
    }
    return 0;
}
