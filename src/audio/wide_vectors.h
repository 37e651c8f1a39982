// Lets the busiest loops use a processor's wider vectors where it has them.
#pragma once

// Copies of the function compiled for AVX-512 (the x86-64-v4 level) and for AVX2, one of
// which is picked when the program starts on a processor that has it. Each lane does the
// same IEEE operation as before (contraction into fused multiply-adds stays off), so the
// results are the same to the bit. The sanitizer builds keep one plain copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define DRUMDICE_WIDE_VECTORS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define DRUMDICE_WIDE_VECTORS
#endif
