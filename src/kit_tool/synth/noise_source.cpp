// The noise source: a 64-bit counter stepped by an odd constant (the golden ratio times 2^64)
// and passed through a multiply-xorshift bit mixer, which spreads every seed bit over the output.
#include "kit_tool/synth/noise_source.h"

noise_source::noise_source(std::uint64_t seed) : state_(seed) {}

double noise_source::next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fill a double's mantissa exactly.
    const double unit = static_cast<double>(z >> 11) * 0x1.0p-53;
    return 2.0 * unit - 1.0;
}
