// The cymbals. Each voice's partials keep one layout (their seed) from stroke to stroke: one
// cymbal struck five times; the stroke's own seed draws their phases and the noise.
#include "kit_tool/synth/cymbal_voices.h"

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"

namespace {

// The stick's tick: a couple of milliseconds of bright noise where wood meets metal, at the
// level of each voice's loudest parts.
constexpr noise_band kTick = {.low_hz = 2000.0, .high_hz = 12000.0, .level = 1.0,
                              .soft_level = 0.5, .rise_seconds = 0.0, .decay_seconds = 0.002};
// Nothing below the plates' lowest modes; keeps the noise bands' filters from leaving DC.
constexpr double kDcBlockHz = 20.0;

void start(double length_seconds, int sample_rate, std::vector<double>& out)
{
    out.assign(static_cast<std::size_t>(length_seconds * sample_rate), 0.0);
}

void block_dc(int sample_rate, std::vector<double>& out) { dc_blocker(kDcBlockHz, sample_rate).process(out); }

void finish(const hit& stroke, noise_source& noise, int sample_rate, std::vector<double>& out)
{
    add_noise_band(kTick, stroke, noise, sample_rate, out);
    block_dc(sample_rate, out);
}

}  // namespace

void hihat_closed_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials(kPlates, stroke, sample_rate, out);
    add_noise_band(kSizzle, stroke, noise, sample_rate, out);
    add_noise_band(kChick, stroke, noise, sample_rate, out);
    add_noise_band(kRattle, stroke, noise, sample_rate, out);
    finish(stroke, noise, sample_rate, out);
}

// No stick: no tick.
void hihat_pedal_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials(kPlates, stroke, sample_rate, out);
    add_noise_band(kChick, stroke, noise, sample_rate, out);
    add_noise_band(kSizzle, stroke, noise, sample_rate, out);
    block_dc(sample_rate, out);
}

void hihat_open_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials(kPlates, stroke, sample_rate, out);
    add_noise_band(kSizzle, stroke, noise, sample_rate, out);
    add_noise_band(kBrush, stroke, noise, sample_rate, out);
    finish(stroke, noise, sample_rate, out);
}

void crash_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials(kPlate, stroke, sample_rate, out);
    add_noise_band(kWash, stroke, noise, sample_rate, out);
    add_noise_band(kTopWash, stroke, noise, sample_rate, out);
    finish(stroke, noise, sample_rate, out);
}

void ride_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    start(kLengthSeconds, sample_rate, out);
    noise_source noise(stroke.noise_seed);
    add_partials(kPing, stroke, sample_rate, out);
    add_partials(kWash, stroke, sample_rate, out);
    add_noise_band(kSizzle, stroke, noise, sample_rate, out);
    finish(stroke, noise, sample_rate, out);
}
