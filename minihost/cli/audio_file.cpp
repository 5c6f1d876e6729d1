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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MINIHOST_SPLIT_AVX2 1
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "processor_features.hpp"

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

#if defined(MINIHOST_HAVE_SNDFILE)
// Splits interleaved frames into one array per channel, converting as it
// goes; with the channel count known to the compiler the inner loop is a
// fixed set of stores.
template <int64_t Channels, typename Sample, typename Convert>
void split_fixed(const Sample* in, double* const* outs, int64_t frames, Convert convert) {
    for (int64_t c = 0; c < Channels; ++c) {
        double* __restrict out = outs[c];
        const Sample* __restrict from = in + c;
        for (int64_t i = 0; i < frames; ++i) {
            out[i] = convert(from[i * Channels]);
        }
    }
}

#if defined(__SSE2__)
// Integer frames whose channel count is a multiple of four, two frames at a
// time: each group of four channels of two frames becomes four pairs of
// doubles, one store per channel.
void split_ints_by_four(const int* in, int64_t channels, double* const* outs, int64_t frames,
                        double scale) {
    const __m128d factor = _mm_set1_pd(scale);
    int64_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const int* first = in + i * channels;
        const int* second = first + channels;
        for (int64_t c = 0; c < channels; c += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + c));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + c));
            const __m128i low = _mm_unpacklo_epi32(a, b);   // c, c+1 of both frames
            const __m128i high = _mm_unpackhi_epi32(a, b);  // c+2, c+3
            _mm_storeu_pd(outs[c] + i, _mm_mul_pd(_mm_cvtepi32_pd(low), factor));
            _mm_storeu_pd(outs[c + 1] + i,
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(low, 8)), factor));
            _mm_storeu_pd(outs[c + 2] + i, _mm_mul_pd(_mm_cvtepi32_pd(high), factor));
            _mm_storeu_pd(outs[c + 3] + i,
                          _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(high, 8)), factor));
        }
    }
    for (; i < frames; ++i) {
        for (int64_t c = 0; c < channels; ++c) {
            outs[c][i] = static_cast<double>(in[i * channels + c]) * scale;
        }
    }
}
#endif

#if defined(MINIHOST_SPLIT_AVX2)
// Integer frames whose channel count is a multiple of eight, on processors
// with AVX2: each 8 x 8 tile of frames and channels is transposed in
// registers and stored as eight runs of eight doubles.
__attribute__((target("avx2"))) void split_ints_by_eight(const int* in, int64_t channels,
                                                         double* const* outs, int64_t frames,
                                                         double scale) {
    const __m256d factor = _mm256_set1_pd(scale);
    const int64_t whole = frames - frames % 8;
    for (int64_t c = 0; c < channels; c += 8) {
        // The group's outputs in registers: otherwise every store through
        // one of them could change the table and forces it to be read again.
        double* const o0 = outs[c];
        double* const o1 = outs[c + 1];
        double* const o2 = outs[c + 2];
        double* const o3 = outs[c + 3];
        double* const o4 = outs[c + 4];
        double* const o5 = outs[c + 5];
        double* const o6 = outs[c + 6];
        double* const o7 = outs[c + 7];
        for (int64_t i = 0; i < whole; i += 8) {
            const int* row = in + i * channels + c;
// Macros rather than lambdas: a lambda does not take the function's target.
#define MINIHOST_LOAD_ROW(k) \
    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + (k)*channels))
            const __m256i r0 = MINIHOST_LOAD_ROW(0), r1 = MINIHOST_LOAD_ROW(1);
            const __m256i r2 = MINIHOST_LOAD_ROW(2), r3 = MINIHOST_LOAD_ROW(3);
            const __m256i r4 = MINIHOST_LOAD_ROW(4), r5 = MINIHOST_LOAD_ROW(5);
            const __m256i r6 = MINIHOST_LOAD_ROW(6), r7 = MINIHOST_LOAD_ROW(7);
            const __m256i t0 = _mm256_unpacklo_epi32(r0, r1), t1 = _mm256_unpackhi_epi32(r0, r1);
            const __m256i t2 = _mm256_unpacklo_epi32(r2, r3), t3 = _mm256_unpackhi_epi32(r2, r3);
            const __m256i t4 = _mm256_unpacklo_epi32(r4, r5), t5 = _mm256_unpackhi_epi32(r4, r5);
            const __m256i t6 = _mm256_unpacklo_epi32(r6, r7), t7 = _mm256_unpackhi_epi32(r6, r7);
            // u_k holds channel k (low lane) and k + 4 (high lane) of four frames.
            const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
            const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
            const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
            const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
#define MINIHOST_STORE_RUN(out, ints)                                                             \
    do {                                                                                          \
        const __m256i run = (ints);                                                               \
        _mm256_storeu_pd((out),                                                                   \
                         _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(run)), factor)); \
        _mm256_storeu_pd(                                                                         \
            (out) + 4,                                                                            \
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(run, 1)), factor));         \
    } while (false)
            MINIHOST_STORE_RUN(o0 + i, _mm256_permute2x128_si256(u0, u4, 0x20));
            MINIHOST_STORE_RUN(o4 + i, _mm256_permute2x128_si256(u0, u4, 0x31));
            MINIHOST_STORE_RUN(o1 + i, _mm256_permute2x128_si256(u1, u5, 0x20));
            MINIHOST_STORE_RUN(o5 + i, _mm256_permute2x128_si256(u1, u5, 0x31));
            MINIHOST_STORE_RUN(o2 + i, _mm256_permute2x128_si256(u2, u6, 0x20));
            MINIHOST_STORE_RUN(o6 + i, _mm256_permute2x128_si256(u2, u6, 0x31));
            MINIHOST_STORE_RUN(o3 + i, _mm256_permute2x128_si256(u3, u7, 0x20));
            MINIHOST_STORE_RUN(o7 + i, _mm256_permute2x128_si256(u3, u7, 0x31));
#undef MINIHOST_LOAD_ROW
#undef MINIHOST_STORE_RUN
        }
    }
    for (int64_t i = whole; i < frames; ++i) {
        for (int64_t c = 0; c < channels; ++c) {
            outs[c][i] = static_cast<double>(in[i * channels + c]) * scale;
        }
    }
}

#endif

// Raw little-endian samples of `bytes` bytes each widened to the integers
// the library's integer read gives: the sample in the top bits, zeros below.
void widen_scalar(const unsigned char* raw, int bytes, int* out, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const unsigned char* at = raw + i * bytes;
        uint32_t value = 0;
        for (int b = 0; b < bytes; ++b) {
            value |= static_cast<uint32_t>(at[b]) << (8 * (4 - bytes + b));
        }
        out[i] = static_cast<int>(value);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four 24-bit samples per shuffle; the last load may read up to four bytes
// past the samples, which the buffer leaves room for.
__attribute__((target("ssse3"))) int64_t widen_24_ssse3(const unsigned char* raw, int* out,
                                                        int64_t n) {
    const __m128i order = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 3 * i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_shuffle_epi8(b, order));
    }
    return i;
}

bool has_ssse3() {
    static const bool answer = __builtin_cpu_supports("ssse3") != 0;
    return answer;
}
#endif

void widen(const unsigned char* raw, int bytes, int* out, int64_t n) {
    int64_t done = 0;
    if (bytes == 4) {
        std::memcpy(out, raw, static_cast<size_t>(n) * 4);
        return;
    }
#if defined(__SSE2__)
    if (bytes == 2) {
        const __m128i zero = _mm_setzero_si128();
        for (; done + 8 <= n; done += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * done));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi16(zero, x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 4),
                             _mm_unpackhi_epi16(zero, x));
        }
    }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    if (bytes == 3 && has_ssse3()) {
        done = widen_24_ssse3(raw, out, n);
    }
#endif
    widen_scalar(raw + done * bytes, bytes, out + done, n - done);
}

template <typename Sample, typename Convert>
void split(const Sample* in, int64_t channels, double* const* outs, int64_t frames,
           Convert convert) {
    switch (channels) {
        case 1:
            return split_fixed<1>(in, outs, frames, convert);
        case 2:
            return split_fixed<2>(in, outs, frames, convert);
        case 4:
            return split_fixed<4>(in, outs, frames, convert);
        case 6:
            return split_fixed<6>(in, outs, frames, convert);
        case 8:
            return split_fixed<8>(in, outs, frames, convert);
        default:
            for (int64_t c = 0; c < channels; ++c) {
                for (int64_t i = 0; i < frames; ++i) {
                    outs[c][i] = convert(in[i * channels + c]);
                }
            }
    }
}

#endif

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
        widen(raw_.data(), bytes, widened.data(), by_library * channels_);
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
                widen(raw_.data(), raw_bytes_, interleaved_ints_.data(),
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
        if (shared == channels_) {
#if defined(__SSE2__)
            const bool by_four = integers_ && channels_ % 4 == 0;
#else
            const bool by_four = false;
#endif
#if defined(MINIHOST_SPLIT_AVX2)
            if (integers_ && channels_ % 8 == 0 && processor_has_avx2()) {
                split_ints_by_eight(interleaved_ints_.data(), channels_, chunk_outs_.data(), got,
                                    0x1p-31);
            } else
#endif
                if (by_four) {
#if defined(__SSE2__)
                split_ints_by_four(interleaved_ints_.data(), channels_, chunk_outs_.data(), got,
                                   0x1p-31);
#endif
            } else if (integers_) {
                split(interleaved_ints_.data(), channels_, chunk_outs_.data(), got,
                      [](int value) { return static_cast<double>(value) * 0x1p-31; });
            } else {
                split(interleaved_.data(), channels_, chunk_outs_.data(), got,
                      [](double value) { return value; });
            }
        } else {
            for (int64_t c = 0; c < shared; ++c) {
                double* out = chunk_outs_[static_cast<size_t>(c)];
                for (int64_t i = 0; i < got; ++i) {
                    out[i] = integers_
                                 ? static_cast<double>(
                                       interleaved_ints_[static_cast<size_t>(i * channels_ + c)]) *
                                       0x1p-31
                                 : interleaved_[static_cast<size_t>(i * channels_ + c)];
                }
            }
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
