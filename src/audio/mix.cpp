// The mixer. Products and partial sums are doubles, added in input order, and only the final
// sum is rounded to float: that order fixes the mix to the bit.
#include "audio/mix.h"

#include <algorithm>
#include <utility>

#include "audio/loop_fold.h"
#include "audio/wide_vectors.h"
#include "score/track_timing.h"

namespace {

// One channel of the mix from the five drums' blocks of that channel, which stand two blocks
// apart from the first. The gains are copied first: out might alias them, as far as the
// compiler knows, which would reload them for every frame. Each kernel is inlined into
// mix_into, whose wide-vector copy is where the time goes.
[[gnu::always_inline]] inline void mix_channel(const float* first, const double* gains, std::size_t n, float* out)
{
    const float* const a = first;
    const float* const b = first + 2 * kBlockFrames;
    const float* const c = first + 4 * kBlockFrames;
    const float* const d = first + 6 * kBlockFrames;
    const float* const e = first + 8 * kBlockFrames;
    const double ga = gains[0], gb = gains[1], gc = gains[2], gd = gains[3], ge = gains[4];
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<double>(a[i]) * ga + static_cast<double>(b[i]) * gb +
                                    static_cast<double>(c[i]) * gc + static_cast<double>(d[i]) * gd +
                                    static_cast<double>(e[i]) * ge);
}

// The same for a count the compiler knows, added in input order as the five are: seven (the
// drums and two cymbals) and a styled run's eight and nine (the drums, hi-hat, crash, ride and
// pedal hi-hat, all or but one).
template <std::size_t Inputs>
[[gnu::always_inline]] inline void mix_channel_of_fixed(const float* first, const double* gains, std::size_t n,
                                                        float* out)
{
    double g[Inputs];
    std::copy_n(gains, Inputs, g);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = static_cast<double>(first[i]) * g[0];
        for (std::size_t k = 1; k < Inputs; ++k) sum += static_cast<double>(first[2 * k * kBlockFrames + i]) * g[k];
        out[i] = static_cast<float>(sum);
    }
}

// And for any other count.
void mix_channel_of(const float* first, const double* gains, std::size_t inputs, std::size_t n, float* out)
{
    const std::vector<double> g(gains, gains + inputs);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = static_cast<double>(first[i]) * g[0];
        for (std::size_t k = 1; k < inputs; ++k) sum += static_cast<double>(first[2 * k * kBlockFrames + i]) * g[k];
        out[i] = static_cast<float>(sum);
    }
}

[[gnu::always_inline]] inline void mix_channel(const float* first, const double* gains, std::size_t inputs,
                                               std::size_t n, float* out)
{
    if (inputs == 5)
        mix_channel(first, gains, n, out);
    else if (inputs == 7)
        mix_channel_of_fixed<7>(first, gains, n, out);
    else if (inputs == 8)
        mix_channel_of_fixed<8>(first, gains, n, out);
    else if (inputs == 9)
        mix_channel_of_fixed<9>(first, gains, n, out);
    else if (inputs > 0)
        mix_channel_of(first, gains, inputs, n, out);
    else
        std::fill(out, out + n, 0.0f);
}

std::vector<mix_input> drum_inputs(const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                                   const drum_track& floor_tom, const drum_track& snare)
{
    return {{voice::bass, &bass}, {voice::tom1, &tom1}, {voice::tom2, &tom2}, {voice::floor_tom, &floor_tom},
            {voice::snare, &snare}};
}

void set_inputs(mix_record& mix, std::vector<mix_input> inputs)
{
    mix.inputs = std::move(inputs);
    mix.left_gains.clear();
    mix.right_gains.clear();
    for (const mix_input& input : mix.inputs) {
        mix.left_gains.push_back(voice_of(input.which).left_gain);
        mix.right_gains.push_back(voice_of(input.which).right_gain);
    }
}

}  // namespace

bool mix_record::read_block(std::int64_t from, std::size_t n, float* left, float* right)
{
    scratch_.resize(track_room_floats());
    mix_into(from, n, left, right, scratch_.data());
    return true;
}

namespace {

// The tracks' blocks and their sum; a function of its own, as a virtual one cannot have wide-vector copies.
DRUMDICE_WIDE_VECTORS
void mix_inputs(const mix_record& mix, std::int64_t from, std::size_t n, float* left, float* right, float* tracks)
{
    for (std::size_t k = 0; k < mix.inputs.size(); ++k) {
        float* const track_left = tracks + (2 * k) * kBlockFrames;
        float* const track_right = tracks + (2 * k + 1) * kBlockFrames;
        if (mix.loop_frames > 0)
            render_folded_block(*mix.inputs[k].track, mix.loop_frames, from, n, track_left, track_right);
        else
            render_block(*mix.inputs[k].track, from, n, track_left, track_right);
    }
    mix_channel(tracks, mix.left_gains.data(), mix.inputs.size(), n, left);
    mix_channel(tracks + kBlockFrames, mix.right_gains.data(), mix.inputs.size(), n, right);
}

}  // namespace

void mix_record::mix_into(std::int64_t from, std::size_t n, float* left, float* right, float* tracks) const
{
    mix_inputs(*this, from, n, left, right, tracks);
}

void mix_samples(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                 const drum_track& floor_tom, const drum_track& snare)
{
    mix_samples(mix, drum_inputs(bass, tom1, tom2, floor_tom, snare));
}

void mix_samples(mix_record& mix, std::vector<mix_input> inputs)
{
    set_inputs(mix, std::move(inputs));
    mix.loop_frames = 0;
    const std::int64_t frames = timing_from_settings().track_frames;

    // Past the last hit every track holds zeros, and so does the mix; the trim looks back from
    // there, a block at a time, for a frame that is not silent. Negative zero compares equal
    // to zero; not-a-number and tiny values end the trim.
    std::int64_t end = 0;
    for (const mix_input& input : mix.inputs) end = std::max(end, std::min(input.track->sound_end, frames));
    float left[kBlockFrames];
    float right[kBlockFrames];
    std::int64_t kept = 0;
    while (end > 0 && kept == 0) {
        const std::int64_t from = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(kBlockFrames));
        mix.read_block(from, static_cast<std::size_t>(end - from), left, right);
        for (std::int64_t i = end - from; i > 0; --i)
            if (left[i - 1] != 0.0f || right[i - 1] != 0.0f) {
                kept = from + i;
                break;
            }
        end = from;
    }
    mix.frames = kept;
    mix.header = standard_header(static_cast<int>(kept));
}

void mix_looped(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                const drum_track& floor_tom, const drum_track& snare, std::int64_t loop_frames)
{
    mix_looped(mix, drum_inputs(bass, tom1, tom2, floor_tom, snare), loop_frames);
}

void mix_looped(mix_record& mix, std::vector<mix_input> inputs, std::int64_t loop_frames)
{
    set_inputs(mix, std::move(inputs));
    mix.loop_frames = loop_frames;
    mix.frames = loop_frames;
    mix.header = standard_header(static_cast<int>(loop_frames));
}
