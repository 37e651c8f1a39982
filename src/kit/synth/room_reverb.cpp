// The room. Comb delays of about 29 to 43 ms, the largest about 1.5 times the smallest, and
// allpasses of 5 to 13 ms follow Schroeder's recipe for a colourless artificial room (1962);
// the delays are primes, so that no two echo trains pile up on common multiples. The right
// channel uses a second set of primes, which decorrelates the two sides of the tail.
#include "kit/synth/room_reverb.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// Delays in frames at 44100 Hz; scaled for other rates.
constexpr int kReferenceRate = 44100;
constexpr std::array<int, 8> kLeftCombFrames = {1259, 1361, 1433, 1511, 1601, 1699, 1787, 1867};
constexpr std::array<int, 8> kRightCombFrames = {1291, 1373, 1451, 1523, 1613, 1709, 1801, 1877};
constexpr std::array<int, 4> kLeftAllpassFrames = {557, 439, 341, 223};
constexpr std::array<int, 4> kRightAllpassFrames = {571, 449, 353, 229};
// 0.5 gives a flat magnitude response with a dense, quickly diffused echo pattern.
constexpr double kAllpassGain = 0.5;
// Eight combs in parallel: scale the sum back to about the input's level.
constexpr double kCombInputGain = 1.0 / 8.0;

int scaled(int frames, int sample_rate)
{
    return static_cast<int>(std::lround(static_cast<double>(frames) * sample_rate / kReferenceRate));
}

// y[n] = x[n - d] filtered: the delayed output is fed back through a one-pole lowpass.
void add_comb(const std::vector<double>& input, std::vector<double>& out, int delay, double feedback, double damping)
{
    std::vector<double> line(static_cast<std::size_t>(delay), 0.0);
    std::size_t at = 0;
    double smoothed = 0.0;
    for (std::size_t n = 0; n < input.size(); ++n) {
        const double delayed = line[at];
        smoothed = (1.0 - damping) * delayed + damping * smoothed;
        line[at] = input[n] * kCombInputGain + feedback * smoothed;
        out[n] += delayed;
        if (++at == line.size()) at = 0;
    }
}

void allpass(std::vector<double>& signal, int delay)
{
    std::vector<double> line(static_cast<std::size_t>(delay), 0.0);
    std::size_t at = 0;
    for (double& x : signal) {
        const double delayed = line[at];
        const double fed = x + kAllpassGain * delayed;
        line[at] = fed;
        x = delayed - kAllpassGain * fed;
        if (++at == line.size()) at = 0;
    }
}

template <std::size_t Combs, std::size_t Allpasses>
void one_side(const std::vector<double>& input, std::vector<double>& out, const std::array<int, Combs>& combs,
              const std::array<int, Allpasses>& allpasses, int sample_rate, double decay_seconds, double damping)
{
    out.assign(input.size(), 0.0);
    for (const int reference : combs) {
        const int delay = scaled(reference, sample_rate);
        // A loop of d frames passes the echo decay_seconds * rate / d times in the decay
        // time; each pass must take 60 dB / that many off: g = 10^(-3 d / (T60 rate)).
        const double feedback = std::pow(10.0, -3.0 * delay / (decay_seconds * sample_rate));
        add_comb(input, out, delay, feedback, damping);
    }
    for (const int reference : allpasses) allpass(out, scaled(reference, sample_rate));
}

}  // namespace

room_reverb::room_reverb(int sample_rate, double decay_seconds, double damping)
    : sample_rate_(sample_rate), decay_seconds_(decay_seconds), damping_(damping)
{
}

void room_reverb::process(const std::vector<double>& input, std::vector<double>& left, std::vector<double>& right) const
{
    one_side(input, left, kLeftCombFrames, kLeftAllpassFrames, sample_rate_, decay_seconds_, damping_);
    one_side(input, right, kRightCombFrames, kRightAllpassFrames, sample_rate_, decay_seconds_, damping_);
}
