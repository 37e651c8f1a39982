// The building blocks of the synthesised kit: noise, pan law, room, filters, the tail trim.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"
#include "kit_tool/synth/panning.h"
#include "kit_tool/synth/room_reverb.h"
#include "kit_tool/synth/tail_trim.h"

namespace {

TEST(NoiseSource, GivesTheSameSequenceForTheSameSeedAndAnotherForAnotherSeed)
{
    noise_source a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.next();
        EXPECT_EQ(x, b.next());
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}

TEST(NoiseSource, StaysWithinMinusOneToOneAndAveragesNearZero)
{
    noise_source noise(7);
    double sum = 0.0, low = 1.0, high = -1.0;
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        const double x = noise.next();
        sum += x;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GE(low, -1.0);
    EXPECT_LT(high, 1.0);
    // Uniform noise has a standard deviation of 1/sqrt(3); its mean over 1e5 values stays
    // well within five standard errors.
    EXPECT_LT(std::fabs(sum / kCount), 5.0 / std::sqrt(3.0 * kCount));
    EXPECT_LT(low, -0.99);
    EXPECT_GT(high, 0.99);
}

TEST(ConstantPowerPan, KeepsThePowerAtOneWhereverTheVoiceStands)
{
    const struct {
        double position, left, right;
    } cases[] = {
        {-1.0, 1.0, 0.0}, {0.0, std::sqrt(0.5), std::sqrt(0.5)},
        {1.0, 0.0, 1.0},  {0.5, std::cos(3.0 * std::numbers::pi / 8.0), std::sin(3.0 * std::numbers::pi / 8.0)},
        {-2.0, 1.0, 0.0},  // beyond the edge stays at the edge
    };
    for (const auto& c : cases) {
        const pan_gains g = constant_power_pan(c.position);
        EXPECT_NEAR(g.left, c.left, 1e-12) << c.position;
        EXPECT_NEAR(g.right, c.right, 1e-12) << c.position;
        EXPECT_NEAR(g.left * g.left + g.right * g.right, 1.0, 1e-12) << c.position;
    }
}

double energy(const std::vector<double>& x, std::size_t begin, std::size_t end)
{
    double e = 0.0;
    for (std::size_t i = begin; i < end; ++i) e += x[i] * x[i];
    return e;
}

TEST(RoomReverb, TailFallsSixtyDecibelsInAboutTheDecayTime)
{
    constexpr int kRate = 44100;
    constexpr double kDecaySeconds = 1.0;
    std::vector<double> input(3 * kRate, 0.0);
    input[0] = 1.0;
    std::vector<double> left, right;
    room_reverb(kRate, kDecaySeconds, kDecaySeconds).process(input, left, right);
    ASSERT_EQ(left.size(), input.size());

    // Energy in 100 ms windows half a second apart falls by 30 dB (half the decay time).
    const std::size_t w = kRate / 10;
    const double early = energy(left, kRate / 4, kRate / 4 + w) + energy(right, kRate / 4, kRate / 4 + w);
    const double late =
        energy(left, 3 * kRate / 4, 3 * kRate / 4 + w) + energy(right, 3 * kRate / 4, 3 * kRate / 4 + w);
    const double fall_db = 10.0 * std::log10(early / late);
    EXPECT_NEAR(fall_db, 30.0, 3.0);
}

double band_energy(std::vector<double> x, biquad filter, std::size_t begin, std::size_t end)
{
    filter.process(x);
    return energy(x, begin, end);
}

// The room's answer to a click, one second of it.
void room_impulse_response(int rate, double low_decay_seconds, double high_decay_seconds, std::vector<double>& left,
                           std::vector<double>& right)
{
    std::vector<double> input(static_cast<std::size_t>(rate), 0.0);
    input[0] = 1.0;
    room_reverb(rate, low_decay_seconds, high_decay_seconds).process(input, left, right);
}

TEST(RoomReverb, LetsTheHighsDieFasterThanTheLows)
{
    // 60 dB in 1 s at the bottom, in 0.2 s at the top: from 0.1 to 0.3 s the lows fall about
    // 12 dB and the highs well over twice that.
    constexpr int kRate = 44100;
    std::vector<double> left, right;
    room_impulse_response(kRate, 1.0, 0.2, left, right);
    const std::size_t w = kRate / 20;
    const auto fall_db = [&](biquad filter) {
        const double early = band_energy(left, filter, kRate / 10, kRate / 10 + w);
        const double late = band_energy(left, filter, 3 * kRate / 10, 3 * kRate / 10 + w);
        return 10.0 * std::log10(early / late);
    };
    const double lows = fall_db(biquad::lowpass(200.0, kFlatQ, kRate));
    const double highs = fall_db(biquad::highpass(4000.0, kFlatQ, kRate));
    EXPECT_NEAR(lows, 12.0, 3.0);
    EXPECT_GT(highs, 2.0 * lows);
}

TEST(RoomReverb, TailDoesNotRepeatItselfAtAnyDelayLikeACombFilter)
{
    // A ringing room repeats its tail a delay line later: the tail correlates with itself
    // at that lag. Over 0.1 to 0.4 s and lags of 5 to 60 ms, this room's largest
    // correlation is about 0.3; summing the lines with the signs of a row of the mixing
    // matrix, which rings at that row's line, gave 0.57.
    constexpr int kRate = 44100;
    std::vector<double> left, right;
    room_impulse_response(kRate, 0.7, 0.2, left, right);
    for (const std::vector<double>* side : {&left, &right}) {
        const std::vector<double>& x = *side;
        const std::size_t from = kRate / 10, to = 4 * kRate / 10;
        double largest = 0.0;
        for (std::size_t lag = kRate / 200; lag < 60 * kRate / 1000; ++lag) {
            double cross = 0.0;
            for (std::size_t n = from; n < to; ++n) cross += x[n] * x[n + lag];
            const double r = cross / std::sqrt(energy(x, from, to) * energy(x, from + lag, to + lag));
            largest = std::max(largest, std::fabs(r));
        }
        EXPECT_LT(largest, 0.36) << (side == &left ? "left" : "right");
    }
}

TEST(RoomReverb, GivesTwoDifferentSidesForOneMonoSource)
{
    std::vector<double> input(44100, 0.0);
    input[0] = 1.0;
    std::vector<double> left, right;
    room_reverb(44100, 1.5, 0.3).process(input, left, right);
    double cross = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i) cross += left[i] * right[i];
    const double correlation = cross / std::sqrt(energy(left, 0, left.size()) * energy(right, 0, right.size()));
    EXPECT_LT(std::fabs(correlation), 0.5);
}

double gain_at(biquad filter, double hz)
{
    constexpr int kRate = 44100;
    std::vector<double> x(kRate / 2);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
    filter.process(x);
    double p = 0.0;
    for (std::size_t i = x.size() / 2; i < x.size(); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

TEST(Biquad, PassesAndStopsWhereItsKindSays)
{
    constexpr int kRate = 44100;
    const struct {
        const char* what;
        biquad filter;
        double hz;
        double low, high;
    } cases[] = {
        {"lowpass well below its cutoff", biquad::lowpass(2000, 0.707, kRate), 200, 0.98, 1.01},
        {"lowpass three octaves above", biquad::lowpass(2000, 0.707, kRate), 16000, 0.0, 0.03},
        {"highpass well above its cutoff", biquad::highpass(1000, 0.707, kRate), 10000, 0.98, 1.01},
        {"highpass three octaves below", biquad::highpass(1000, 0.707, kRate), 125, 0.0, 0.03},
        {"lowpass at its cutoff, -3 dB", biquad::lowpass(2000, 0.707, kRate), 2000, 0.69, 0.72},
    };
    for (const auto& c : cases) {
        const double g = gain_at(c.filter, c.hz);
        EXPECT_GE(g, c.low) << c.what;
        EXPECT_LE(g, c.high) << c.what;
    }
}

TEST(OnePoleLowpass, PassesLowsAndFallsSixDecibelsAnOctaveAboveItsCutoff)
{
    constexpr int kRate = 44100;
    const struct {
        double hz, low, high;
    } cases[] = {
        {20.0, 0.99, 1.001},
        {500.0, 0.69, 0.72},    // at the cutoff, -3 dB
        {8000.0, 0.05, 0.075},  // four octaves up, about 1/16
    };
    for (const auto& c : cases) {
        one_pole_lowpass filter(500.0, kRate);
        double p = 0.0;
        for (int i = 0; i < kRate; ++i) {
            const double y = filter.process(std::sin(2.0 * std::numbers::pi * c.hz * i / kRate));
            if (i > kRate / 2) p = std::max(p, std::fabs(y));
        }
        EXPECT_GE(p, c.low) << c.hz;
        EXPECT_LE(p, c.high) << c.hz;
    }
}

TEST(DcBlocker, TakesOutAConstantOffsetAndPassesAFiftyHertzBody)
{
    constexpr int kRate = 44100;
    dc_blocker filter(10.0, kRate);
    std::vector<double> signal(kRate);
    for (int i = 0; i < kRate; ++i)
        signal[static_cast<std::size_t>(i)] = 0.5 + std::sin(2.0 * std::numbers::pi * 50.0 * i / kRate);
    filter.process(signal);
    // Over the last half second, whole cycles of the body: the offset is gone, the body kept.
    double sum = 0.0, p = 0.0;
    for (std::size_t i = kRate / 2; i < signal.size(); ++i) {
        sum += signal[i];
        p = std::max(p, std::fabs(signal[i]));
    }
    EXPECT_LT(std::fabs(sum / (kRate / 2)), 1e-3);
    EXPECT_GT(p, 0.97);
    EXPECT_LT(p, 1.01);
}

TEST(TailTrim, EndsAFadeAfterTheLastFrameAtTheThresholdAndEndsOnSilence)
{
    std::vector<double> left(1000, 0.0), right(1000, 0.0);
    for (std::size_t i = 0; i < 300; ++i) left[i] = 0.5;
    right[399] = -0.01;                                         // the last frame at the threshold, on the right
    for (std::size_t i = 400; i < 1000; ++i) left[i] = 0.0005;  // below the threshold
    trim_tail(left, right, 0.01, 50, 100000);
    ASSERT_EQ(left.size(), 450u);
    ASSERT_EQ(right.size(), 450u);
    EXPECT_EQ(left.back(), 0.0);
    EXPECT_EQ(right[399], -0.01);  // the fade starts after the last loud frame
    EXPECT_LT(left[420], 0.0005);
    EXPECT_GT(left[420], 0.0);
}

TEST(TailTrim, NeverKeepsMoreThanTheLimitAndFadesTheCut)
{
    std::vector<double> left(1000, 0.5), right(1000, -0.5);
    trim_tail(left, right, 0.01, 50, 600);
    ASSERT_EQ(left.size(), 600u);
    EXPECT_EQ(left[549], 0.5);
    EXPECT_LT(left[575], 0.5);
    EXPECT_EQ(left[599], 0.0);
    EXPECT_EQ(right[599], 0.0);
}

}  // namespace
