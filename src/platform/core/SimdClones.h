#pragma once

// HUVELA_VECTOR_CLONES marks a pixel-loop driver for function multi-versioning.
//
// Pixel kernels are plain loops that the compiler vectorises. On x86-64 Linux
// an AVX2 copy of each marked function is built beside the baseline one and
// picked at load time, which roughly doubles their speed on machines that have
// it (wider registers, 32-bit multiplies). "flatten" inlines everything the
// driver calls, so that the whole loop nest is compiled for the clone's
// instruction set (a helper left out of line would run the baseline code).
// Elsewhere the macro expands to nothing, and so it does for clang (the fuzz
// builds and clang-tidy), which refuses target_clones together with flatten.
#if defined(__x86_64__) && defined(__linux__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones) && __has_attribute(flatten)
#define HUVELA_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), flatten))
#endif
#endif
#ifndef HUVELA_VECTOR_CLONES
#define HUVELA_VECTOR_CLONES
#endif
