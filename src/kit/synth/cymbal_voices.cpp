// The cymbals. The levels are relative to one another within a voice (a partial's mean
// amplitude, a noise band's gain on white noise in [-1, 1)); the kit then scales each hit to
// its peak. Tuned side by side with recorded hats and cymbals (the README's sound table).
#include "kit/synth/cymbal_voices.h"

#include "kit/synth/filters.h"
#include "kit/synth/metal.h"
#include "kit/synth/noise_source.h"

namespace {

// The stick's tick: a couple of milliseconds of bright noise where wood meets metal.
constexpr double kTickLowHz = 2000.0;
constexpr double kTickHighHz = 12000.0;
constexpr double kTickDecaySeconds = 0.002;
// Nothing below the plates' lowest modes; keeps the noise bands' filters from leaving DC.
constexpr double kDcBlockHz = 20.0;

// Each voice's partials keep one layout from stroke to stroke: one cymbal struck five times.
constexpr std::uint64_t kClosedHatLayout = 0x68682D636C6F7365ull;
constexpr std::uint64_t kOpenHatLayout = 0x68682D6F70656E21ull;
constexpr std::uint64_t kCrashLayout = 0x63726173682D3138ull;
constexpr std::uint64_t kRideWashLayout = 0x726964652D776173ull;
constexpr std::uint64_t kRidePingLayout = 0x726964652D70696Eull;

void start(double length_seconds, int sample_rate, std::vector<double>& out)
{
    out.assign(static_cast<std::size_t>(length_seconds * sample_rate), 0.0);
}

void add_tick(double level, const hit& stroke, noise_source& noise, int sample_rate, std::vector<double>& out)
{
    add_noise_band({kTickLowHz, kTickHighHz, level, 0.5, 0.0, kTickDecaySeconds},
                   stroke, noise, sample_rate, out);
}

}  // namespace

void hihat_closed_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials({kPartials, kLowestHz, kHighestHz, 0.05, kLowDecaySeconds, kHighDecaySeconds, 0.0, 0.0, 3.0,
                  kClosedHatLayout},
                 stroke, sample_rate, out);
    add_noise_band({kNoiseLowHz, 0.5 * sample_rate, 0.8, 0.4, 0.0, kNoiseDecaySeconds}, stroke, noise, sample_rate, out);
    add_noise_band({kChickLowHz, kChickHighHz, 0.6, 1.0, 0.0, kChickDecaySeconds}, stroke, noise, sample_rate, out);
    add_noise_band({kRattleLowHz, 0.5 * sample_rate, 0.03, 0.7, 0.0, kRattleDecaySeconds}, stroke, noise, sample_rate, out);
    add_tick(1.0, stroke, noise, sample_rate, out);
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}

void hihat_open_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials({kPartials, kLowestHz, kHighestHz, 0.04, kLowDecaySeconds, kHighDecaySeconds, kRiseSeconds, -2.0,
                  3.0, kOpenHatLayout},
                 stroke, sample_rate, out);
    add_noise_band({kNoiseLowHz, kNoiseHighHz, 0.5, 0.4, kRiseSeconds, kNoiseDecaySeconds}, stroke, noise,
                   sample_rate, out);
    add_noise_band({kBrushLowHz, kBrushHighHz, 0.03, 1.0, kRiseSeconds, kBrushDecaySeconds}, stroke, noise, sample_rate,
                   out);
    add_tick(1.0, stroke, noise, sample_rate, out);
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}

void crash_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials({kPartials, kLowestHz, kHighestHz, 0.03, kLowDecaySeconds, kHighDecaySeconds, kSwellSeconds, 0.5,
                  3.0, kCrashLayout},
                 stroke, sample_rate, out);
    add_noise_band({kWashLowHz, kWashSplitHz, 0.25, 0.6, kWashRiseSeconds, kWashDecaySeconds}, stroke, noise,
                   sample_rate, out);
    add_noise_band({kWashSplitHz, 0.5 * sample_rate, 0.25, 0.4, kWashRiseSeconds, kTopWashDecaySeconds}, stroke, noise,
                   sample_rate, out);
    add_tick(1.0, stroke, noise, sample_rate, out);
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}

void ride_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials({kPingPartials, kPingLowestHz, kPingHighestHz, 0.12, kPingDecaySeconds, kPingDecaySeconds, 0.0,
                  0.0, 2.0, kRidePingLayout},
                 stroke, sample_rate, out);
    add_partials({kWashPartials, kWashLowestHz, kWashHighestHz, 0.012, kWashLowDecaySeconds, kWashHighDecaySeconds,
                  kWashRiseSeconds, 0.0, 3.0, kRideWashLayout},
                 stroke, sample_rate, out);
    add_noise_band({kNoiseLowHz, 0.5 * sample_rate, 0.05, 0.4, kWashRiseSeconds, kNoiseDecaySeconds}, stroke, noise,
                   sample_rate, out);
    add_tick(1.0, stroke, noise, sample_rate, out);
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}
