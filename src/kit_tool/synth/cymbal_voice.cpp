// The cymbal recipe. Each cymbal's partials keep one layout (their seed) from stroke to
// stroke: one cymbal struck five times; the stroke's own seed draws their phases and the noise.
#include "kit_tool/synth/cymbal_voice.h"

#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/noise_source.h"

namespace {

// The stick's tick: a couple of milliseconds of bright noise where wood meets metal, at the
// level of each cymbal's loudest parts.
constexpr noise_band kTick = {.low_hz = 2000.0, .high_hz = 12000.0, .level = 1.0,
                              .soft_level = 0.5, .rise_seconds = 0.0, .decay_seconds = 0.002};
// Nothing below the plates' lowest modes; keeps the noise bands' filters from leaving DC.
constexpr double kDcBlockHz = 20.0;

}  // namespace

void cymbal_voice::render(const hit& stroke, int sample_rate, std::vector<double>& out) const
{
    out.assign(static_cast<std::size_t>(row_.length_seconds * sample_rate), 0.0);
    noise_source noise(stroke.noise_seed);
    for (const partial_spread& spread : row_.partials) add_partials(spread, stroke, sample_rate, out);
    for (const noise_band& band : row_.bands) add_noise_band(band, stroke, noise, sample_rate, out);
    if (row_.stick_tick) add_noise_band(kTick, stroke, noise, sample_rate, out);
    dc_blocker(kDcBlockHz, sample_rate).process(out);
}
