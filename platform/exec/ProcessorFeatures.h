#pragma once

// Builds a function for AVX2 as well as for the baseline, the form to run picked when the program
// loads: loops the compiler vectorises then run twice as wide where the processor allows.
#if defined(__x86_64__) && defined(__linux__)
#define KV_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KV_AVX2_CLONES
#endif

namespace kestrovane {

// Whether the processor this process runs on has AVX2: kernels built for it as well as for the baseline
// pick their wider form at run time. False off x86-64.
bool processorHasAvx2();
// Whether it has the AVX-512 foundation with its 256-bit forms (F and VL). False off x86-64.
bool processorHasAvx512();
// Whether it has every part of AVX-512 that codec libraries' kernels use: F, CD, BW, DQ and VL. False
// off x86-64.
bool processorHasAvx512Family();

}
