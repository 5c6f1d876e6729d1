// The peak scan of signal vectors: the largest absolute sample of each
// vector, with one rule for every kernel. The running maximum starts at
// peak_scan_start; a sample counts when its absolute value is greater than
// the maximum so far, so a not-a-number sample never counts, an infinity
// does, -0.0 counts as +0.0, and an empty vector keeps the start value.
// Every kernel gives the same bits as the exact loop for every input.
//
// Pure functions: no host call, no allocation, no lock.
#pragma once

#include <cstdint>

// Running maximum before the first sample; below any absolute value.
inline constexpr double peak_scan_start = -1.0;

enum class peak_kernel : int {
    exact = 0,   // the plain loop: one sample at a time, any processor
    sse2 = 1,    // two samples per instruction, every x86-64 processor
    avx2 = 2,    // four samples per instruction, x86-64 processors with AVX2
    avx512 = 3,  // eight samples per instruction, x86-64 processors with AVX-512
};

// Scans `channels` vectors of `frames` samples each: peaks[k] is the peak of
// inputs[k]. The vectors need no particular alignment.
using peak_scan_function = void (*)(const double* const* inputs, int64_t channels, int64_t frames,
                                    double* peaks);

// The exact loop on one vector.
double peak_scan_exact_one(const double* samples, int64_t frames);

// The kernel of that kind, or null when this build or this processor lacks
// it. The exact kernel is always there.
peak_scan_function peak_kernel_function(peak_kernel kind);
bool peak_kernel_available(peak_kernel kind);

// "exact", "sse2", "avx2" or "avx512".
const char* peak_kernel_name(peak_kernel kind);

// The environment variable that forces a kernel, read once when the code is
// loaded: ZELL_METER_KERNEL=exact|sse2|avx2|avx512.
inline constexpr const char* peak_kernel_variable = "ZELL_METER_KERNEL";

// The kernel chosen for a value of that variable (null: not set): the named
// kernel when it is available, otherwise the best one available.
peak_kernel peak_kernel_choice(const char* forced);

// The kernel chosen at load.
peak_kernel peak_kernel_selected();

// Scans with the kernel chosen at load.
void peak_scan(const double* const* inputs, int64_t channels, int64_t frames, double* peaks);

/* ------------------------------------------- scan and record update */

// Channel records as the grouped update changes them in place: each begins
// with the fields of a meter_levels (core/levels.h), at its offsets, and the
// next one starts `stride` bytes later. Only those three fields are
// read and written; whatever lies after them in a record is left alone.
struct level_records {
    void* first;
    int64_t stride;
};

// Channels measured together by a grouped update, and the longest vectors
// it takes.
inline constexpr int64_t peak_measure_group = 4;
inline constexpr int64_t peak_measure_longest = 512;

// The grouped update stores the records' fields with vector stores, each
// field whole, as the processor writes any aligned 8 or 4 bytes. The thread
// checker sees those as plain stores beside the other threads' relaxed
// loads, so its builds keep the update one field at a time.
#if defined(__SANITIZE_THREAD__)
#define ZELL_PEAK_THREAD_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELL_PEAK_THREAD_CHECKED 1
#endif
#endif
#ifndef ZELL_PEAK_THREAD_CHECKED
#define ZELL_PEAK_THREAD_CHECKED 0
#endif
inline constexpr bool peak_grouped_update_built = ZELL_PEAK_THREAD_CHECKED == 0;

// Measures the leading channels in groups of four, where the kernel has a
// grouped update: the peak of inputs[k], then measure_vector of record k's
// levels with that peak, `frames` and `hold_length`, stored into record k,
// with the scan and the scalar update's bits. Returns how many channels it
// measured, a multiple of four and possibly 0; the caller measures the rest.
using peak_measure_function = int64_t (*)(const double* const* inputs, int64_t channels,
                                          int64_t frames, level_records records,
                                          int32_t hold_length);

// That kind's grouped update; one that measures nothing when the kind has
// none, is not available, or the build checks threads.
peak_measure_function peak_measure_kernel_function(peak_kernel kind);

// The grouped update of the kernel chosen at load.
int64_t peak_measure_groups(const double* const* inputs, int64_t channels, int64_t frames,
                            level_records records, int32_t hold_length);
