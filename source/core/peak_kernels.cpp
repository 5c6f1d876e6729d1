// Choosing the peak kernel: the exact loop, which every processor runs,
// and, on x86-64, the wide kernels of peak_kernel_sse2.cpp,
// peak_kernel_avx2.cpp and peak_kernel_avx512.cpp, one of which is picked
// once, when the code is loaded, by what the processor has.
#include "core/peak_kernels.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/peak_kernel_entries.h"

namespace {

void scan_exact(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    for (int64_t k = 0; k < channels; ++k) {
        peaks[k] = peak_exact_from(peak_scan_start, inputs[k], 0, frames);
    }
}

// Kernels without a grouped update leave every channel to the caller.
int64_t measure_none(const double* const*, int64_t, int64_t, level_records, int32_t) { return 0; }

#if ZELL_PEAK_X86

// The query can run during static initialisation, through chosen_at_load, so the processor data is
// set up explicitly before it is read. Repeating that setup does no harm.
bool processor_has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

#endif  // ZELL_PEAK_X86

// True only when this build contains the kernel and the processor can run it. Both function
// lookups and the choice go through this test, which keeps wide instructions from being reached on
// a processor without them.
bool available(peak_kernel kind) {
    switch (kind) {
        case peak_kernel::exact:
            return true;
        case peak_kernel::sse2:
            return ZELL_PEAK_X86 != 0;
        case peak_kernel::avx2:
#if ZELL_PEAK_X86
        {
            // A function-local static: the processor is asked on the first call only, and the
            // language makes that first call thread-safe.
            static const bool has_avx2 = processor_has_avx2();
            return has_avx2;
        }
#else
            return false;
#endif
        case peak_kernel::avx512:
#if ZELL_PEAK_X86
        {
            static const bool has_avx512 = processor_has_avx512();
            return has_avx512;
        }
#else
            return false;
#endif
    }
    return false;
}

// Until the choice at load has run (only code running before it, during the
// same load, can see this), scans take the exact loop: the same results.
constinit std::atomic<peak_scan_function> selected_scan{scan_exact};
// constinit gives these atomics their values before any dynamic initialiser runs, so
// chosen_at_load cannot have its stores overwritten by a later initialisation.
constinit std::atomic<peak_measure_function> selected_measure{measure_none};
constinit std::atomic<int> selected_kind{static_cast<int>(peak_kernel::exact)};

// The one read of the environment, when the code is loaded.
const bool chosen_at_load = [] {
    const peak_kernel kind = peak_kernel_choice(std::getenv(peak_kernel_variable));
    // peak_kernel_choice returns only available kinds, so the pointer stored here is not null and
    // peak_scan can call it unchecked. Relaxed order is enough: each value stands alone and
    // publishes no other data, and a scan from one kernel mixed with an update from another still
    // gives the same bits.
    selected_scan.store(peak_kernel_function(kind), std::memory_order_relaxed);
    selected_measure.store(peak_measure_kernel_function(kind), std::memory_order_relaxed);
    selected_kind.store(static_cast<int>(kind), std::memory_order_relaxed);
    return true;
}();

}  // namespace

// Bypasses the selected kernel, so its result can serve as the reference for the others.
double peak_scan_exact_one(const double* samples, int64_t frames) {
    return peak_exact_from(peak_scan_start, samples, 0, frames);
}

bool peak_kernel_available(peak_kernel kind) { return available(kind); }

peak_scan_function peak_kernel_function(peak_kernel kind) {
    if (!available(kind)) {
        return nullptr;
    }
    switch (kind) {
        case peak_kernel::exact:
            return scan_exact;
#if ZELL_PEAK_X86
        case peak_kernel::sse2:
            return peak_scan_sse2;
        case peak_kernel::avx2:
            return peak_scan_avx2;
        case peak_kernel::avx512:
            return peak_scan_avx512;
#else
        default:
            break;
#endif
    }
    return nullptr;
}

// Unlike peak_kernel_function this never returns null: an unavailable kind, or one without a
// grouped update such as sse2, gets measure_none, whose 0 tells the caller to measure every
// channel itself.
peak_measure_function peak_measure_kernel_function(peak_kernel kind) {
    if (!available(kind) || !peak_grouped_update_built) {
        return measure_none;
    }
    switch (kind) {
#if ZELL_PEAK_X86
        case peak_kernel::avx2:
            return peak_measure_avx2;
        case peak_kernel::avx512:
            return peak_measure_avx512;
#endif
        default:
            break;
    }
    return measure_none;
}

// These strings are also the values peak_kernel_choice compares with, so changing one changes what
// the environment variable accepts.
const char* peak_kernel_name(peak_kernel kind) {
    switch (kind) {
        case peak_kernel::exact:
            return "exact";
        case peak_kernel::sse2:
            return "sse2";
        case peak_kernel::avx2:
            return "avx2";
        case peak_kernel::avx512:
            return "avx512";
    }
    return "exact";
}

// The match is exact and case-sensitive. An unknown name, or a known one the processor lacks, is
// ignored without an error: "avx512" on a processor with only AVX2 falls through to the second
// loop and gives avx2.
peak_kernel peak_kernel_choice(const char* forced) {
    constexpr peak_kernel by_preference[] = {peak_kernel::avx512, peak_kernel::avx2,
                                             peak_kernel::sse2, peak_kernel::exact};
    if (forced != nullptr) {
        for (const peak_kernel kind : by_preference) {
            if (std::strcmp(forced, peak_kernel_name(kind)) == 0 && available(kind)) {
                return kind;
            }
        }
    }
    // The array runs from widest to narrowest, so the first available kind is the preferred one.
    // The exact kernel is last and always available, which guarantees a result.
    for (const peak_kernel kind : by_preference) {
        if (available(kind)) {
            return kind;
        }
    }
    return peak_kernel::exact;
}

peak_kernel peak_kernel_selected() {
    // Only names the constant, so that it counts as used; the answer comes from the atomic.
    static_cast<void>(chosen_at_load);
    return static_cast<peak_kernel>(selected_kind.load(std::memory_order_relaxed));
}

void peak_scan(const double* const* inputs, int64_t channels, int64_t frames, double* peaks) {
    selected_scan.load(std::memory_order_relaxed)(inputs, channels, frames, peaks);
}

// The return value has to be used: channels from that index up to `channels` have not been
// measured, and their records are untouched.
int64_t peak_measure_groups(const double* const* inputs, int64_t channels, int64_t frames,
                            level_records records, int32_t hold_length) {
    return selected_measure.load(std::memory_order_relaxed)(inputs, channels, frames, records,
                                                            hold_length);
}
