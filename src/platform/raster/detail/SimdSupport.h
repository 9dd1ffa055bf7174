#pragma once

// Internal to the raster module: kernels written with AVX2 and AVX-512
// intrinsics, beside their portable forms, picked at run time on the machines
// that have them. Each intrinsic form gives exactly the bytes of its portable form.

#include <atomic>

namespace platform::detail {

// The widest instruction sets the kernels may use.
enum class VectorLevel { portable, avx2, avx512 };

// Lowered by the tests, which compare the forms with each other.
inline std::atomic<VectorLevel>& vectorCeiling() {
    static std::atomic<VectorLevel> ceiling{VectorLevel::avx512};
    return ceiling;
}

} // namespace platform::detail

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HUVELA_SIMD_AVX2 1
// GCC 12 takes the intrinsics' own undefined registers (_mm512_undefined_*)
// for reads of uninitialised values; the warnings are about its headers alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define HUVELA_AVX2 __attribute__((target("avx2")))
#define HUVELA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// Regions of code compiled for one instruction set, templates included, so
// that one kernel template can be instantiated for each.
// A _Pragma takes one string literal, never joined ones: clang-format leaves them whole.
// clang-format off
#if defined(__clang__)
#define HUVELA_AVX2_BEGIN                                                                                    \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define HUVELA_AVX512_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,avx512f,avx512bw,avx512vl\"))), apply_to = function)")
#define HUVELA_TARGET_END _Pragma("clang attribute pop")
#else
#define HUVELA_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define HUVELA_AVX512_BEGIN                                                                                  \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,avx512f,avx512bw,avx512vl\")")
#define HUVELA_TARGET_END _Pragma("GCC pop_options")
#endif
// clang-format on

namespace platform::detail {

inline bool levelAllowed(VectorLevel level) {
    return vectorCeiling().load(std::memory_order_relaxed) >= level;
}

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && levelAllowed(VectorLevel::avx2);
}

inline bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return has && levelAllowed(VectorLevel::avx512);
}

} // namespace platform::detail
#endif
