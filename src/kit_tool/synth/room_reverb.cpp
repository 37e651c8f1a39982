// The room, a feedback delay network after Jot and Chaigne (1991): eight delay lines fed
// back through an orthogonal (Hadamard) mixing matrix, so that every echo spreads into all
// lines and the echo density grows fast, with no single loop left to ring as a comb filter
// does. Each line ends in a one-pole shelf whose gain sets its decay: 60 dB over the low
// decay time below a crossover of 500 Hz and over the high one well above it. The delays
// are primes spread over 19 to 41 ms (a room of a few metres), so that no two echo trains
// pile up on common multiples. Left and right each listen to one line, the first and the
// last: a line's output is spread evenly over every line's next input (the matrix's entries
// all have one size), whereas a sum with the signs of a matrix row would be fed back whole
// into a single line and ring at its delay, as a comb does. The two lines' answers are
// uncorrelated, which makes the tail wide.
#include "kit_tool/synth/room_reverb.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

constexpr std::size_t kLines = 8;
// Below this the low decay holds, above it the high one.
constexpr double kCrossoverHz = 500.0;
// Delays in frames at 44100 Hz; scaled for other rates.
constexpr int kReferenceRate = 44100;
constexpr std::array<int, kLines> kDelayFrames = {829, 967, 1103, 1259, 1381, 1523, 1663, 1811};
constexpr std::size_t kLeftLine = 0;
constexpr std::size_t kRightLine = kLines - 1;
// The input reaches every line with the signs of row 3, so no pair of lines starts alike.
constexpr std::array<double, kLines> kInputSigns = {1, -1, -1, 1, 1, -1, -1, 1};

int scaled(int frames, int sample_rate)
{
    return static_cast<int>(std::lround(static_cast<double>(frames) * sample_rate / kReferenceRate));
}

// In place: the fast Walsh-Hadamard transform over 8 values, scaled by 1/sqrt(8) so that it
// keeps the energy (an orthogonal matrix: the loop loses energy only in its filters).
void hadamard(std::array<double, kLines>& v)
{
    for (std::size_t width = 1; width < kLines; width *= 2)
        for (std::size_t start = 0; start < kLines; start += 2 * width)
            for (std::size_t k = start; k < start + width; ++k) {
                const double a = v[k], b = v[k + width];
                v[k] = a + b;
                v[k + width] = a - b;
            }
    const double scale = 1.0 / std::sqrt(static_cast<double>(kLines));
    for (double& x : v) x *= scale;
}

}  // namespace

room_reverb::room_reverb(int sample_rate, double low_decay_seconds, double high_decay_seconds)
    : sample_rate_(sample_rate), low_decay_seconds_(low_decay_seconds), high_decay_seconds_(high_decay_seconds)
{
}

void room_reverb::process(const std::vector<double>& input, std::vector<double>& left, std::vector<double>& right) const
{
    std::array<std::vector<double>, kLines> lines;
    std::array<std::size_t, kLines> at{};
    std::array<double, kLines> low_gain{}, high_gain{}, state{};
    // A line of d frames passes a sound T * rate / d times in T seconds, and each pass must
    // take 60 dB / that many off: a gain of 10^(-3 d / (T rate)) per pass. The shelf is the
    // high gain plus a one-pole lowpass that adds the difference to the low one below the
    // crossover; its gain never exceeds the low gain, so the loop stays stable.
    const double crossover_pole = std::exp(-2.0 * std::numbers::pi * kCrossoverHz / sample_rate_);
    for (std::size_t i = 0; i < kLines; ++i) {
        const int delay = scaled(kDelayFrames[i], sample_rate_);
        lines[i].assign(static_cast<std::size_t>(delay), 0.0);
        low_gain[i] = std::pow(10.0, -3.0 * delay / (low_decay_seconds_ * sample_rate_));
        high_gain[i] = std::pow(10.0, -3.0 * delay / (high_decay_seconds_ * sample_rate_));
    }

    left.assign(input.size(), 0.0);
    right.assign(input.size(), 0.0);
    std::array<double, kLines> v{};
    for (std::size_t n = 0; n < input.size(); ++n) {
        for (std::size_t i = 0; i < kLines; ++i) {
            const double delayed = lines[i][at[i]];
            state[i] = (1.0 - crossover_pole) * delayed + crossover_pole * state[i];
            v[i] = high_gain[i] * delayed + (low_gain[i] - high_gain[i]) * state[i];
        }
        left[n] = v[kLeftLine];
        right[n] = v[kRightLine];
        hadamard(v);
        for (std::size_t i = 0; i < kLines; ++i) {
            lines[i][at[i]] = v[i] + kInputSigns[i] * input[n];
            if (++at[i] == lines[i].size()) at[i] = 0;
        }
    }
}
