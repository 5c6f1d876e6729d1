// The processor's vector pipes as the peak scan meets them: how many AVX2
// maxima, absolute values (an `and`) and the record update's other
// operations the processor runs a nanosecond, alone and beside as many
// maxima. Each case runs 16 independent register-to-register operations a
// pass, so it measures how many can start a cycle, not how long one takes;
// in every iteration the maxima alone run right after, so the ratio comes
// from one run:
//   ops_per_ns   operations a nanosecond
//   vs_max       that rate over the maxima's alone: 2 where the case runs
//                on pipes the maxima leave free, 1 where it shares theirs
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// One operation on register N from ymm15 (and ymm14 for a blend).
#define ZELL_PIPE_OP(op, n) op " %%ymm15, %%ymm" #n ", %%ymm" #n "\n"
#define ZELL_PIPE_MAX(n) ZELL_PIPE_OP("vmaxpd", n)
#define ZELL_PIPE_AND(n) ZELL_PIPE_OP("vandpd", n)
#define ZELL_PIPE_MIN(n) ZELL_PIPE_OP("vminpd", n)
#define ZELL_PIPE_CMP(n) ZELL_PIPE_OP("vcmpgtpd", n)
#define ZELL_PIPE_ADD(n) ZELL_PIPE_OP("vaddpd", n)
#define ZELL_PIPE_MUL(n) ZELL_PIPE_OP("vmulpd", n)
#define ZELL_PIPE_BLEND(n) "vblendvpd %%ymm14, %%ymm15, %%ymm" #n ", %%ymm" #n "\n"
// Sixteen of one operation, on ymm0..ymm7 twice: each register's next
// operation comes eight later, longer than any of these operations takes.
#define ZELL_PIPE_ALONE(op) \
    op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7) op(0) op(1) op(2) op(3) op(4) op(5) op(6) op(7)
// Eight maxima on ymm0..ymm3 between eight of the other operation on
// ymm4..ymm11.
#define ZELL_PIPE_BESIDE_MAX(other)                                                        \
    ZELL_PIPE_MAX(0)                                                                       \
    other(4) ZELL_PIPE_MAX(1) other(5) ZELL_PIPE_MAX(2) other(6) ZELL_PIPE_MAX(3) other(7) \
        ZELL_PIPE_MAX(0) other(8) ZELL_PIPE_MAX(1) other(9) ZELL_PIPE_MAX(2) other(10)     \
            ZELL_PIPE_MAX(3) other(11)

// The upper halves are cleared on the way out, which touches every
// register, so every one is named as changed.
#define ZELL_PIPE_LOOP(name, sixteen)                                                         \
    void name(int64_t passes) {                                                               \
        asm volatile(                                                                         \
            "vxorpd %%ymm15, %%ymm15, %%ymm15\n"                                              \
            "vxorpd %%ymm14, %%ymm14, %%ymm14\n"                                              \
            "1:\n" sixteen                                                                    \
            "dec %0\n"                                                                        \
            "jnz 1b\n"                                                                        \
            "vzeroupper\n"                                                                    \
            : "+r"(passes)                                                                    \
            :                                                                                 \
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", \
              "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc");                    \
    }

ZELL_PIPE_LOOP(maxima, ZELL_PIPE_ALONE(ZELL_PIPE_MAX))
ZELL_PIPE_LOOP(ands, ZELL_PIPE_ALONE(ZELL_PIPE_AND))
ZELL_PIPE_LOOP(minima, ZELL_PIPE_ALONE(ZELL_PIPE_MIN))
ZELL_PIPE_LOOP(comparisons, ZELL_PIPE_ALONE(ZELL_PIPE_CMP))
ZELL_PIPE_LOOP(additions, ZELL_PIPE_ALONE(ZELL_PIPE_ADD))
ZELL_PIPE_LOOP(multiplications, ZELL_PIPE_ALONE(ZELL_PIPE_MUL))
ZELL_PIPE_LOOP(blends, ZELL_PIPE_ALONE(ZELL_PIPE_BLEND))
ZELL_PIPE_LOOP(max_and, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_AND))
ZELL_PIPE_LOOP(max_min, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_MIN))
ZELL_PIPE_LOOP(max_compare, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_CMP))
ZELL_PIPE_LOOP(max_add, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_ADD))
ZELL_PIPE_LOOP(max_multiply, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_MUL))
ZELL_PIPE_LOOP(max_blend, ZELL_PIPE_BESIDE_MAX(ZELL_PIPE_BLEND))

constexpr int64_t operations_per_pass = 16;
constexpr int64_t passes_per_iteration = 100000;

double nanoseconds_of(void (*loop)(int64_t)) {
    const auto start = std::chrono::steady_clock::now();
    loop(passes_per_iteration);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count();
}

void BM_VectorPipes(benchmark::State& state, void (*loop)(int64_t)) {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") == 0) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    double subject_ns = 0;
    double maxima_ns = 0;
    for (auto _ : state) {
        const double ns = nanoseconds_of(loop);
        maxima_ns += nanoseconds_of(maxima);
        subject_ns += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    const auto operations =
        static_cast<double>(state.iterations() * passes_per_iteration * operations_per_pass);
    state.counters["ops_per_ns"] = operations / subject_ns;
    state.counters["vs_max"] = maxima_ns / subject_ns;
}

BENCHMARK_CAPTURE(BM_VectorPipes, max, maxima)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, and, ands)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, min, minima)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, compare, comparisons)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, add, additions)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, multiply, multiplications)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, blend, blends)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_and, max_and)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_min, max_min)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_compare, max_compare)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_add, max_add)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_multiply, max_multiply)->UseManualTime();
BENCHMARK_CAPTURE(BM_VectorPipes, max_blend, max_blend)->UseManualTime();

}  // namespace

#endif
