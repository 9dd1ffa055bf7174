#pragma once

// Internal to the raster module: kernels written with AVX2 intrinsics, beside
// their portable forms, picked at run time on the machines that have it.
// Each intrinsic form gives exactly the bytes of its portable form.

#include <atomic>

namespace platform::detail {

// While set, the portable forms run everywhere: the tests compare the two.
inline std::atomic<bool>& portableKernelsOnly() {
    static std::atomic<bool> only{false};
    return only;
}

} // namespace platform::detail

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HUVELA_SIMD_AVX2 1
#include <immintrin.h>
#define HUVELA_AVX2 __attribute__((target("avx2")))

namespace platform::detail {

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && !portableKernelsOnly().load(std::memory_order_relaxed);
}

} // namespace platform::detail
#endif
