// The few filters the voices shape noise and clicks with, and the sound report splits bands
// with: a one-pole lowpass, a DC blocker and second-order lowpass, highpass and bandpass
// sections.
#pragma once

#include <vector>

// The Q of a maximally flat (Butterworth) second-order section: no bump at the cutoff.
inline constexpr double kFlatQ = 0.7071067811865476;

// Smooths a signal with a single real pole: cheap, gentle (6 dB per octave) darkening.
class one_pole_lowpass {
public:
    one_pole_lowpass(double cutoff_hz, int sample_rate);
    double process(double x);

private:
    double coefficient_;
    double state_ = 0.0;
};

// Takes out a constant offset and little else: a zero at DC and a pole just inside it. A
// signal's DC passes as a slow exponential that sums to nothing.
class dc_blocker {
public:
    dc_blocker(double cutoff_hz, int sample_rate);
    double process(double x);
    void process(std::vector<double>& signal);

private:
    double pole_;
    double x1_ = 0.0, y1_ = 0.0;
};

// A second-order section in direct form I.
class biquad {
public:
    static biquad lowpass(double cutoff_hz, double q, int sample_rate);
    static biquad highpass(double cutoff_hz, double q, int sample_rate);
    // 0 dB at centre_hz; q = centre over the bandwidth between the -3 dB points.
    static biquad bandpass(double centre_hz, double q, int sample_rate);

    double process(double x);
    void process(std::vector<double>& signal);

private:
    biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};
