#include "audio_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(MINIHOST_HAVE_SNDFILE)
#include <sndfile.h>
#endif

namespace minihost::cli {

namespace {

constexpr int64_t block_frames = 4096;

// The checks the sound-file library would answer only with a vague
// "unknown format": they deserve their own words.
bool check_plain_file(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        error = "no such audio file: '" + path + "'";
        return false;
    }
    if (fs::is_directory(status)) {
        error = "'" + path + "' is a folder, not an audio file";
        return false;
    }
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (probe == nullptr) {
        error = "cannot read audio file '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    if (fs::is_regular_file(status) && fs::file_size(path, ec) == 0 && !ec) {
        error = "audio file '" + path + "' is empty";
        return false;
    }
    return true;
}

}  // namespace

#if defined(MINIHOST_HAVE_SNDFILE)

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path,
                                                       std::string& error) {
    if (!check_plain_file(path, error)) return nullptr;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "unsupported or damaged audio file '" + path + "': " + sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "unsupported audio file '" + path + "': no channels or no sample rate";
        return nullptr;
    }
    if (info.frames <= 0) {
        sf_close(file);
        error = "audio file '" + path + "' holds no audio";
        return nullptr;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    reader->file_ = file;
    reader->samplerate_ = info.samplerate;
    reader->channels_ = info.channels;
    reader->frames_ = info.frames;
    reader->interleaved_.resize(static_cast<size_t>(block_frames * info.channels));
    return reader;
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

void AudioFileReader::read(double* const* outs, int64_t count, int64_t frames) {
    auto* file = static_cast<SNDFILE*>(file_);
    int64_t done = 0;
    while (done < frames) {
        const int64_t want = std::min(block_frames, frames - done);
        int64_t got = 0;
        if (position_ < frames_) got = sf_readf_double(file, interleaved_.data(), want);
        got = std::max<int64_t>(got, 0);
        const int64_t shared = std::min(count, channels_);
        for (int64_t c = 0; c < shared; ++c) {
            double* out = outs[c] + done;
            for (int64_t i = 0; i < got; ++i) out[i] = interleaved_[i * channels_ + c];
            std::fill(out + got, out + want, 0.0);
        }
        for (int64_t c = shared; c < count; ++c)
            std::fill(outs[c] + done, outs[c] + done + want, 0.0);
        position_ += got;
        done += want;
        if (got < want) {
            // The file ended early (or its header overstated it): the rest
            // is silence, and the file is taken as this long from now on.
            frames_ = position_;
        }
    }
}

void AudioFileReader::seek(int64_t frame) {
    const int64_t target = std::clamp<int64_t>(frame, 0, frames_);
    const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), target, SEEK_SET);
    position_ = at < 0 ? frames_ : at;
}

#else

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path,
                                                       std::string& error) {
    if (!check_plain_file(path, error)) return nullptr;
    error = "cannot read audio file '" + path + "': this build has no audio file support";
    return nullptr;
}

AudioFileReader::~AudioFileReader() = default;

void AudioFileReader::read(double* const* outs, int64_t count, int64_t frames) {
    for (int64_t c = 0; c < count; ++c) std::fill(outs[c], outs[c] + frames, 0.0);
}

void AudioFileReader::seek(int64_t frame) { position_ = frame; }

#endif

}  // namespace minihost::cli
