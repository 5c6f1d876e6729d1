// Audio files written with the sound-file library for the run tests.
#pragma once

#include <string>
#include <vector>

namespace zell::test {

// One function per channel of the sample index; `frames` frames.
struct AudioFile {
    std::string path;
    int samplerate = 48000;
    int frames = 0;
    std::vector<double (*)(int)> channels;
    int format = 0;  // the sound-file library's major and minor format; 0: 24-bit WAV
};

// Writes the file; false when the library cannot.
bool write_wav(const AudioFile& file);

}  // namespace zell::test
