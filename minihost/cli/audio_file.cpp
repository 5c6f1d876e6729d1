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
#include <sys/stat.h>
#include <unistd.h>

#include "sample_split.hpp"

namespace minihost::cli {

namespace {

constexpr int64_t block_frames = 1024;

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
    if (!fs::is_regular_file(status)) {
        // A FIFO or device would block the reader or never end; standard
        // input, as '-', is the one stream taken.
        error = "'" + path + "' is not a regular file (give '-' to meter standard input)";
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

namespace {

// Standard input that cannot seek (a pipe) is copied to an unnamed
// temporary file first: the file library's readers of FLAC, AIFF and other
// formats seek, and a pipe would lose them. The copy has no name, so it
// goes with the process however that ends. A seekable standard input (a
// redirected file) is read in place.
bool spool_pipe(std::FILE*& spool, std::string& error) {
    spool = nullptr;
    struct stat status {};
    if (fstat(0, &status) != 0) {
        error = std::string("cannot read standard input: ") + std::strerror(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        return true;
    }
    spool = std::tmpfile();
    if (spool == nullptr) {
        error =
            std::string("cannot keep standard input in a temporary file: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = ::read(0, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            std::fclose(spool);
            spool = nullptr;
            return false;
        }
        if (got == 0) {
            break;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), spool) !=
            static_cast<size_t>(got)) {
            error = "cannot keep standard input in a temporary file: " +
                    std::string(std::strerror(errno));
            std::fclose(spool);
            spool = nullptr;
            return false;
        }
    }
    if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) {
        error = "cannot keep standard input in a temporary file";
        std::fclose(spool);
        spool = nullptr;
        return false;
    }
    return true;
}

// Little-endian PCM of 16, 24 or 32 bits whose raw bytes are the file's own
// byte order on this machine: widened here into the left-justified integers
// the library's integer read gives, without its per-sample conversion.
int raw_sample_bytes(SNDFILE* file, int format) {
    if (sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != 0) {
        return 0;
    }
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_W64:
        case SF_FORMAT_RF64:
            break;
        default:
            return 0;
    }
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16:
            return 2;
        case SF_FORMAT_PCM_24:
            return 3;
        case SF_FORMAT_PCM_32:
            return 4;
        default:
            return 0;
    }
}

// Integer PCM read as left-justified 32-bit integers and scaled by 2^-31
// gives exactly the doubles the library's own normalised read gives (the
// scale is a power of two and every such integer fits a double), at less
// cost: the library then writes half the bytes.
bool reads_exactly_as_integers(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC;
        default:
            return false;
    }
}

}  // namespace

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path,
                                                       std::string& error) {
    const bool standard_input = path == "-";
    if (!standard_input && !check_plain_file(path, error)) {
        return nullptr;
    }
    std::FILE* spool = nullptr;
    if (standard_input && !spool_pipe(spool, error)) {
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* file = nullptr;
    if (standard_input) {
        file = sf_open_fd(spool != nullptr ? fileno(spool) : 0, SFM_READ, &info, 0);
    } else {
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (file == nullptr) {
        if (standard_input) {
            error = std::string("cannot read audio from standard input: ") + sf_strerror(nullptr);
            if (spool != nullptr) {
                std::fclose(spool);
            }
        } else {
            error = "unsupported or damaged audio file '" + path + "': " + sf_strerror(nullptr);
        }
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "unsupported audio file '" + path + "': no channels or no sample rate";
        return nullptr;
    }
    // A stream may not say how long it is: it is read to its end.
    const bool length_unknown =
        standard_input && (info.frames <= 0 || info.frames >= SF_COUNT_MAX / 2);
    if (info.frames <= 0 && !length_unknown) {
        sf_close(file);
        error = standard_input ? std::string("standard input holds no audio")
                               : "audio file '" + path + "' holds no audio";
        return nullptr;
    }
    if (length_unknown) {
        info.frames = -1;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    reader->file_ = file;
    reader->spool_ = spool;
    reader->samplerate_ = info.samplerate;
    reader->channels_ = info.channels;
    reader->frames_ = info.frames;
    reader->integers_ = reads_exactly_as_integers(info.format);
    reader->chunk_outs_.resize(static_cast<size_t>(info.channels));
    if (reader->integers_) {
        reader->interleaved_ints_.resize(static_cast<size_t>(block_frames * info.channels));
        reader->take_raw_if_exact(raw_sample_bytes(file, info.format));
    } else {
        reader->interleaved_.resize(static_cast<size_t>(block_frames * info.channels));
    }
    return reader;
}

void AudioFileReader::take_raw_if_exact(int bytes) {
    constexpr uint16_t probe = 1;
    if (bytes == 0 || *reinterpret_cast<const unsigned char*>(&probe) != 1) {
        return;
    }
    // The first block read both ways must agree, or the library's own
    // integer read stays: a layout it knows and this reader does not (a
    // wider container, say) is never guessed at.
    auto* file = static_cast<SNDFILE*>(file_);
    const int64_t frame_bytes = channels_ * bytes;
    const int64_t first = frames_ < 0 ? block_frames : std::min(block_frames, frames_);
    raw_.resize(static_cast<size_t>(block_frames * frame_bytes + 16));
    const sf_count_t by_library = sf_readf_int(file, interleaved_ints_.data(), first);
    if (sf_seek(file, 0, SEEK_SET) != 0) {
        raw_.clear();
        return;
    }
    const sf_count_t got = sf_read_raw(file, raw_.data(), first * frame_bytes);
    const bool agrees = by_library >= 0 && got == by_library * frame_bytes && [&] {
        std::vector<int> widened(static_cast<size_t>(by_library * channels_));
        widen_samples(raw_.data(), bytes, widened.data(), by_library * channels_);
        return std::equal(widened.begin(), widened.end(), interleaved_ints_.begin());
    }();
    if (sf_seek(file, 0, SEEK_SET) != 0 || !agrees) {
        raw_.clear();
        return;
    }
    raw_bytes_ = bytes;
}

AudioFileReader::~AudioFileReader() {
    if (file_ != nullptr) {
        sf_close(static_cast<SNDFILE*>(file_));
    }
    if (spool_ != nullptr) {
        std::fclose(spool_);
    }
}

int64_t AudioFileReader::read(double* const* outs, int64_t count, int64_t frames) {
    auto* file = static_cast<SNDFILE*>(file_);
    int64_t done = 0;
    int64_t from_file = 0;
    const int64_t shared = std::min(count, channels_);
    while (done < frames) {
        const int64_t want = std::min(block_frames, frames - done);
        int64_t got = 0;
        if (position_ < frames_ || frames_ < 0) {
            if (raw_bytes_ > 0) {
                const int64_t frame_bytes = channels_ * raw_bytes_;
                got = sf_read_raw(file, raw_.data(), want * frame_bytes) / frame_bytes;
                widen_samples(raw_.data(), raw_bytes_, interleaved_ints_.data(),
                              std::max<int64_t>(got, 0) * channels_);
            } else {
                got = integers_ ? sf_readf_int(file, interleaved_ints_.data(), want)
                                : sf_readf_double(file, interleaved_.data(), want);
            }
        }
        got = std::max<int64_t>(got, 0);
        for (int64_t c = 0; c < shared; ++c) {
            chunk_outs_[static_cast<size_t>(c)] = outs[c] + done;
        }
        if (integers_) {
            split_integers(interleaved_ints_.data(), channels_, shared, chunk_outs_.data(), got);
        } else {
            split_doubles(interleaved_.data(), channels_, shared, chunk_outs_.data(), got);
        }
        for (int64_t c = 0; c < count; ++c) {
            std::fill(outs[c] + done + (c < shared ? got : 0), outs[c] + done + want, 0.0);
        }
        position_ += got;
        from_file += got;
        done += want;
        if (got < want) {
            // The file ended early (or its header overstated it): the rest
            // is silence, and the file is taken as this long from now on.
            frames_ = position_;
        }
    }
    return from_file;
}

void AudioFileReader::seek(int64_t frame) {
    const int64_t target = std::clamp<int64_t>(frame, 0, frames_);
    const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), target, SEEK_SET);
    position_ = at < 0 ? frames_ : at;
}

#else

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path,
                                                       std::string& error) {
    if (!check_plain_file(path, error)) {
        return nullptr;
    }
    error = "cannot read audio file '" + path + "': this build has no audio file support";
    return nullptr;
}

AudioFileReader::~AudioFileReader() = default;

int64_t AudioFileReader::read(double* const* outs, int64_t count, int64_t frames) {
    for (int64_t c = 0; c < count; ++c) {
        std::fill(outs[c], outs[c] + frames, 0.0);
    }
    return 0;
}

void AudioFileReader::seek(int64_t frame) { position_ = frame; }

#endif

}  // namespace minihost::cli
