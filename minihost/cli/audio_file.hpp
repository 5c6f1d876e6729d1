// Reading audio files (WAV, AIFF, FLAC and whatever else the sound-file
// library reads) as planar doubles, one channel per file channel, streamed
// in blocks so that a long file takes no more memory than a short one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace minihost::cli {

class AudioFileReader {
public:
    // Null and error set to one line naming the problem: a missing,
    // unreadable, empty, unsupported or not regular file, or a build without
    // audio file support. "-" reads standard input, a file or a pipe.
    static std::unique_ptr<AudioFileReader> open(const std::string& path, std::string& error);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    double samplerate() const { return samplerate_; }
    int64_t channels() const { return channels_; }
    int64_t frames() const { return frames_; }  // -1 for a stream of unknown length
    int64_t position() const { return position_; }

    // Reads the next `frames` frames into outs[0..count): channel c of the
    // file into outs[c], zeros past the file's end and in outs past its
    // channel count. Answers how many frames came from the file.
    int64_t read(double* const* outs, int64_t count, int64_t frames);
    // Moves the read position to `frame` (clamped to the file).
    void seek(int64_t frame);

private:
    AudioFileReader() = default;
    // Reads raw samples of `bytes` bytes from now on when they widen to
    // exactly what the library's integer read gives.
    void take_raw_if_exact(int bytes);
    void* file_ = nullptr;
    std::FILE* spool_ = nullptr;  // standard input kept from a pipe
    double samplerate_ = 0;
    int64_t channels_ = 0;
    int64_t frames_ = 0;
    int64_t position_ = 0;
    bool integers_ = false;  // read as integers and scaled here
    std::vector<double> interleaved_;
    std::vector<int> interleaved_ints_;
    int raw_bytes_ = 0;  // bytes per raw sample; 0: read through the library
    std::vector<unsigned char> raw_;
    std::vector<double*> chunk_outs_;
};

}  // namespace minihost::cli
