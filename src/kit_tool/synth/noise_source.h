// A deterministic white-noise source, so that the kit comes out the same bytes on every run
// without touching the C library's random sequence that drumdice relies on.
#pragma once

#include <cstdint>

class noise_source {
public:
    explicit noise_source(std::uint64_t seed);

    // Uniform in [-1, 1).
    double next();

private:
    std::uint64_t state_;
};
