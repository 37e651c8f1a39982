// The run's random generator: the C library's rand() sequence, drawn without its lock.
#pragma once

#include <array>
#include <cstdint>

// glibc's rand() is random() with its default state: an additive lagged Fibonacci
// generator, x[i] = x[i-3] + x[i-31] modulo 2^32, returning x[i] >> 1. srand(seed) fills
// x[0..30] with the Park-Miller sequence from the seed (Schrage's method, as glibc writes
// it), copies x[0..2] into x[31..33] and throws away the first 310 results. This class
// draws that same sequence: the same numbers, from 0 to RAND_MAX (2^31 - 1), in the same
// order, for every seed. Each instance has a state of its own; nothing locks it.
class random_generator {
public:
    static constexpr int kMax = 2147483647;  // RAND_MAX of the C library it follows

    constexpr explicit random_generator(unsigned seed = 1) { reseed(seed); }

    // What srand(seed) does to the C library's generator; seed 0 is seed 1, as there.
    constexpr void reseed(unsigned seed)
    {
        // glibc keeps the seed and each step in a signed 32-bit word.
        std::int64_t word = static_cast<std::int32_t>(seed == 0 ? 1u : seed);
        state_[0] = static_cast<std::uint32_t>(word);
        for (std::uint32_t i = 1; i < kLongLag; ++i) {
            const std::int64_t hi = word / 127773;
            const std::int64_t lo = word % 127773;
            word = static_cast<std::int32_t>(16807 * lo - 2836 * hi);
            if (word < 0) word += 2147483647;
            state_[i] = static_cast<std::uint32_t>(word);
        }
        // x[31..33] repeat x[0..2]; each lands where the ring no longer needs x[i-32].
        for (next_ = kLongLag; next_ < kLongLag + kShortLag; ++next_) store(at(next_ - kLongLag));
        for (int k = 0; k < kDiscarded; ++k) step();
    }

    // What rand() returns next: 0 to kMax.
    constexpr int operator()() { return static_cast<int>(step() >> 1); }

    // Calls take(draw) with draw after draw until it returns false. The index stays in a
    // register, and so do the three newest values, the ones the next draws add: loaded back
    // from the ring, each would wait on the store just made, or be read too early and make
    // the processor start over. The ring is a copy whose address does not escape, so that a
    // store the caller makes through a char pointer cannot alias it.
    template <class Take>
    constexpr void draw_while(Take&& take)
    {
        std::uint32_t ring[kRingMask + 1];
        for (std::uint32_t k = 0; k <= kRingMask; ++k) ring[k] = state_[k];
        std::uint32_t next = next_;
        std::uint32_t third_newest = ring[(next - 3) & kRingMask];
        std::uint32_t second_newest = ring[(next - 2) & kRingMask];
        std::uint32_t newest = ring[(next - 1) & kRingMask];
        static_assert(kShortLag == 3, "the three newest values are the ones kept in registers");
        for (;;) {
            const std::uint32_t value = third_newest + ring[(next - kLongLag) & kRingMask];
            ring[next & kRingMask] = value;
            ++next;
            third_newest = second_newest;
            second_newest = newest;
            newest = value;
            if (!take(static_cast<int>(value >> 1))) break;
        }
        for (std::uint32_t k = 0; k <= kRingMask; ++k) state_[k] = ring[k];
        next_ = next;
    }

private:
    static constexpr std::uint32_t kLongLag = 31;
    static constexpr std::uint32_t kShortLag = 3;
    static constexpr int kDiscarded = 310;  // glibc discards ten times the state's 31 words
    // 32 words hold the 31 the recurrence reaches back over, indexed by i mod 32.
    static constexpr std::uint32_t kRingMask = 31;

    constexpr std::uint32_t at(std::uint32_t i) const { return state_[i & kRingMask]; }
    constexpr void store(std::uint32_t value) { state_[next_ & kRingMask] = value; }
    constexpr std::uint32_t step()
    {
        const std::uint32_t value = at(next_ - kShortLag) + at(next_ - kLongLag);
        store(value);
        ++next_;
        return value;
    }

    std::array<std::uint32_t, 32> state_{};
    std::uint32_t next_ = 0;  // the index i of the next x[i]; only i mod 32 matters
};

// The run's one generator, shared by the pattern generator and the renderer: seeded once at
// the start of a run, it starts as rand() does, with seed 1. Draw from one thread at a time.
extern constinit random_generator run_generator;

// One draw of the run's generator, as rand() draws.
inline int run_rand() { return run_generator(); }
// Seeds the run's generator, as srand() seeds rand().
inline void run_srand(unsigned seed) { run_generator.reseed(seed); }
