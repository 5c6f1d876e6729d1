/*
 * Interleaves the channel functions' samples in memory, frame by frame, and hands them to the
 * library in one write.
 */
#include "audio_fixture.hpp"

#include <sndfile.h>

namespace zell::test {

bool write_wav(const AudioFile& file) {
    SF_INFO info{};
    info.samplerate = file.samplerate;
    info.channels = static_cast<int>(file.channels.size());
    info.format = file.format != 0 ? file.format : SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* out = sf_open(file.path.c_str(), SFM_WRITE, &info);
    if (out == nullptr) return false;
    std::vector<double> interleaved;
    for (int i = 0; i < file.frames; ++i) {
        for (auto* channel : file.channels) interleaved.push_back(channel(i));
    }
    const sf_count_t written = sf_writef_double(out, interleaved.data(), file.frames);
    // Closing comes first in the test, so the file is closed even when too few frames were
    // written.
    return sf_close(out) == 0 && written == file.frames;
}

}  // namespace zell::test
