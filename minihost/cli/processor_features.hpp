// What the processor running minihost offers its wide paths, asked once.
#pragma once

namespace minihost::cli {

// Whether the processor runs AVX2 instructions.
inline bool processor_has_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool answer = __builtin_cpu_supports("avx2") != 0;
    return answer;
#else
    return false;
#endif
}

}  // namespace minihost::cli
