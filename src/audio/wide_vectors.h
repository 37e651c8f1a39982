// Lets the busiest loops use a processor's wider vectors where it has them.
#pragma once

// A second copy of the function compiled for AVX2, picked when the program starts on a
// processor that has it. Each lane does the same IEEE operation as before (contraction
// into fused multiply-adds stays off), so the results are the same to the bit. The
// sanitizer builds keep one plain copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define DRUMDICE_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define DRUMDICE_WIDE_VECTORS
#endif
