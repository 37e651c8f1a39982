// The kit's layout, as the audience sees the drummer: kick centre, snare a little right,
// tom 1 right, tom 2 a little left, floor tom left; the hi-hat right, by the drummer's left
// hand, the crash above it a little nearer the middle, the ride left. The kick stands in a room: its tail is
// the "big ambience" the kit's file names promise. The toms get a little of the same room,
// as microphones over a kit pick it up; the snare stays dry and tight.
#include "kit_tool/synth/kit_synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/kit_problems.h"
#include "score/track_timing.h"
#include "kit_tool/synth/cymbal_rows.h"
#include "kit_tool/synth/cymbal_voice.h"
#include "kit_tool/synth/filters.h"
#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/kick_voice.h"
#include "kit_tool/synth/panning.h"
#include "kit_tool/synth/room_reverb.h"
#include "kit_tool/synth/snare_voice.h"
#include "kit_tool/synth/tail_trim.h"
#include "kit_tool/synth/tom_voice.h"

namespace {

struct placement {
    double pan;         // -1 left to +1 right
    double peak;        // the hardest stroke's peak
    double room_level;  // the room's share, relative to the dry hit; 0 for none
};

// The room's decay: 60 dB in 0.7 s at the lowest frequencies, in 0.2 s at the top, as in a
// small, well-furnished room, where walls and air take the highs first.
constexpr double kRoomLowDecaySeconds = 0.7;
constexpr double kRoomHighDecaySeconds = 0.2;
// What reaches the room is cut below this (see where the room is fed).
constexpr double kRoomSendLowHz = 120.0;
// Long enough for the room to fall 60 dB after the kick's body has gone.
constexpr double kRoomTailSeconds = 2.0;

placement placement_of(drum which)
{
    switch (which) {
    case drum::bass: return {0.0, 0.62, 0.25};
    case drum::snare: return {0.2, 0.68, 0.0};
    case drum::tom1: return {0.5, 0.51, 0.07};
    case drum::tom2: return {-0.25, 0.51, 0.07};
    case drum::floor_tom: return {-0.6, 0.51, 0.07};
    // The cymbals are struck as hard as the drums: recorded kits' loudest hats and cymbals
    // peak as high as their drums.
    case drum::hihat_closed: return {0.45, 0.55, 0.0};
    case drum::hihat_open: return {0.45, 0.55, 0.0};
    case drum::crash: return {0.3, 0.6, 0.0};
    case drum::ride: return {-0.45, 0.55, 0.0};
    // The pedal hat stands with the hi-hat. The foot closes it a little softer than a stick
    // strikes it: the AVL kits' pedal hat peaks 1.2 dB under their closed hat, the General
    // MIDI SoundFonts' 0.7 dB (from-library's levels); 0.48 is 1.2 dB under 0.55.
    case drum::hihat_pedal: return {0.45, 0.48, 0.0};
    }
    return {0.0, 0.5, 0.0};
}

void render_dry(drum which, const hit& stroke, std::vector<double>& out)
{
    switch (which) {
    case drum::bass: kick_voice{}.render(stroke, kFramesPerSecond, out); return;
    case drum::snare: snare_voice{}.render(stroke, kFramesPerSecond, out); return;
    case drum::tom1:
    case drum::tom2:
    case drum::floor_tom: tom_voice(tom_row_of(which)).render(stroke, kFramesPerSecond, out); return;
    case drum::hihat_closed:
    case drum::hihat_open:
    case drum::crash:
    case drum::ride:
    case drum::hihat_pedal: cymbal_voice(cymbal_row_of(which)).render(stroke, kFramesPerSecond, out); return;
    }
}

double stereo_peak(const std::vector<double>& left, const std::vector<double>& right)
{
    double peak = 0.0;
    for (const double x : left) peak = std::max(peak, std::fabs(x));
    for (const double x : right) peak = std::max(peak, std::fabs(x));
    return peak;
}

// Scratch space reused from hit to hit: a kit's worth of fresh buffers would spend much of
// the synthesis time on the system handing out new memory pages.
struct hit_workspace {
    std::vector<double> dry, send, left, right, room_left, room_right;
};

sample synthesise_hit(drum which, int variant, hit_workspace& work)
{
    const placement place = placement_of(which);
    const hit stroke = variant_hit(which, variant);

    std::vector<double>& dry = work.dry;
    render_dry(which, stroke, dry);
    if (place.room_level > 0.0)
        dry.resize(std::max(dry.size(), static_cast<std::size_t>(kRoomTailSeconds * kFramesPerSecond)), 0.0);

    const pan_gains gains = constant_power_pan(place.pan);
    std::vector<double>& left = work.left;
    std::vector<double>& right = work.right;
    left.resize(dry.size());
    right.resize(dry.size());
    for (std::size_t n = 0; n < dry.size(); ++n) {
        left[n] = gains.left * dry[n];
        right[n] = gains.right * dry[n];
    }
    if (place.room_level > 0.0) {
        // A small room has few modes low down to hold a drum's lowest notes: the body is heard
        // from the drum itself, the room brings the ambience above it.
        std::vector<double>& send = work.send;
        send.assign(dry.begin(), dry.end());
        biquad::highpass(kRoomSendLowHz, kFlatQ, kFramesPerSecond).process(send);
        room_reverb(kFramesPerSecond, kRoomLowDecaySeconds, kRoomHighDecaySeconds)
            .process(send, work.room_left, work.room_right);
        // The room surrounds the drummer: its two sides are made equally loud, so that it
        // leaves each drum where the pan put it.
        double left_energy = 0.0, right_energy = 0.0;
        for (const double x : work.room_left) left_energy += x * x;
        for (const double x : work.room_right) right_energy += x * x;
        const double middle = std::sqrt(left_energy * right_energy);
        const double left_gain = place.room_level * std::sqrt(middle / left_energy);
        const double right_gain = place.room_level * std::sqrt(middle / right_energy);
        for (std::size_t n = 0; n < dry.size(); ++n) {
            left[n] += left_gain * work.room_left[n];
            right[n] += right_gain * work.room_right[n];
        }
    }

    const double scale = place.peak * std::pow(10.0, stroke.level_db / 20.0) / stereo_peak(left, right);
    for (double& x : left) x *= scale;
    for (double& x : right) x *= scale;
    trim_tail(left, right, kTrimLevel, static_cast<std::size_t>(kFadeSeconds * kFramesPerSecond), kMaxKitFrames);

    sample record;
    record.left.assign(left.begin(), left.end());
    record.right.assign(right.begin(), right.end());
    record.header = standard_header(static_cast<int>(record.left.size()));
    return record;
}

}  // namespace

double loudest_peak(drum which) { return placement_of(which).peak; }

sample synthesise_hit(drum which, int variant)
{
    hit_workspace work;
    return synthesise_hit(which, variant, work);
}

std::array<sample, kAllKitFiles> synthesise_kit()
{
    hit_workspace work;
    std::array<sample, kAllKitFiles> kit;
    for (std::size_t k = 0; k < kit.size(); ++k)
        kit[k] = synthesise_hit(kit_file_entry(k).which, kit_file_entry(k).variant, work);
    return kit;
}
