// Filter coefficients from the bilinear transform of the analogue prototypes, with the
// cutoff pre-warped so that it lands where it is asked for.
#include "kit_tool/synth/filters.h"

#include <cmath>
#include <numbers>

one_pole_lowpass::one_pole_lowpass(double cutoff_hz, int sample_rate)
    // Matches the analogue RC time constant: a = exp(-2 pi fc / fs).
    : coefficient_(std::exp(-2.0 * std::numbers::pi * cutoff_hz / sample_rate))
{
}

double one_pole_lowpass::process(double x)
{
    state_ = (1.0 - coefficient_) * x + coefficient_ * state_;
    return state_;
}

dc_blocker::dc_blocker(double cutoff_hz, int sample_rate)
    // The pole's distance from 1 sets the -3 dB point: 1 - p ~ 2 pi fc / fs for fc << fs.
    : pole_(std::exp(-2.0 * std::numbers::pi * cutoff_hz / sample_rate))
{
}

double dc_blocker::process(double x)
{
    const double y = x - x1_ + pole_ * y1_;
    x1_ = x;
    y1_ = y;
    return y;
}

void dc_blocker::process(std::vector<double>& signal)
{
    for (double& x : signal) x = process(x);
}

biquad::biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0)
{
}

namespace {

struct warped {
    double cos_w;
    double alpha;
};

warped warp(double frequency_hz, double q, int sample_rate)
{
    const double w = 2.0 * std::numbers::pi * frequency_hz / sample_rate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

biquad biquad::lowpass(double cutoff_hz, double q, int sample_rate)
{
    const warped p = warp(cutoff_hz, q, sample_rate);
    return biquad((1.0 - p.cos_w) / 2.0, 1.0 - p.cos_w, (1.0 - p.cos_w) / 2.0, 1.0 + p.alpha, -2.0 * p.cos_w,
                  1.0 - p.alpha);
}

biquad biquad::highpass(double cutoff_hz, double q, int sample_rate)
{
    const warped p = warp(cutoff_hz, q, sample_rate);
    return biquad((1.0 + p.cos_w) / 2.0, -(1.0 + p.cos_w), (1.0 + p.cos_w) / 2.0, 1.0 + p.alpha, -2.0 * p.cos_w,
                  1.0 - p.alpha);
}

biquad biquad::bandpass(double centre_hz, double q, int sample_rate)
{
    const warped p = warp(centre_hz, q, sample_rate);
    return biquad(p.alpha, 0.0, -p.alpha, 1.0 + p.alpha, -2.0 * p.cos_w, 1.0 - p.alpha);
}

double biquad::process(double x)
{
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void biquad::process(std::vector<double>& signal)
{
    for (double& x : signal) x = process(x);
}
