// Renders a drum line into a drum track: one randomly chosen, randomly nudged variant per
// strike, kept as a list of hits and turned into audio a block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/sample.h"
#include "score/score.h"
#include "score/slot_line.h"
#include "score/strike_placement.h"

// A strike as the track plays it: its variant is the one that sounds.
using hit = strike;

// An open hi-hat rings until the hat's next strike, whose pedal closes it: 5 ms, about the
// time the two cymbals take to close and damp each other, fades it out from that strike on.
inline constexpr int kChokeFadeFrames = 220;

// A drum track: the hits of one voice over the track's frames. It refers to the voice's five
// variant records (and the hi-hat's five open ones), which must outlive it.
struct drum_track {
    std::string header;  // the standard header with the track frame count
    std::int64_t frames = 0;
    // The open variants are empty but for the hi-hat's; an open hit is choked by the next hit.
    std::array<const sample*, 2 * kOpenVariants> variants{};
    // In strike order, which is also start order: a slot's latest start lies before the next
    // slot's earliest, since half a jitter range is far less than a slot.
    std::vector<hit> hits;
    std::int64_t longest_hit = 0;  // frames of the longest variant, bounded by its shorter channel
    std::int64_t sound_end = 0;    // one past the last frame any hit reaches
    // In a loop, where the first hit strikes again one loop later, which chokes an open last
    // hit as any next hit does; -1 without a loop (see choke_open_hit_at_the_loop).
    std::int64_t next_after_last = -1;
    // With dynamics: the variants from quietest to loudest (the closed ones, then the open
    // ones), and the gain that brings each to the level of its group's loudest.
    std::array<int, 2 * kOpenVariants> layers{};
    std::array<float, 2 * kOpenVariants> makeup{};
};

// A velocity's share of full level, (v / 127)^kVelocityExponent: with 1.75 a tier-3 strike
// (about 120) lies 6 dB over a tier-1 strike (about 81) and a ghost note (about 40) 17 dB under
// an accent, where a drummer's accents and ghosts lie.
inline constexpr double kVelocityExponent = 1.75;
float velocity_gain(int velocity);

// Binds a voice's strikes to its variants (variants 1 to 5, then the open ones; null where it has
// none) on a track of frames: a strike with a velocity plays the variant of its rank by loudness,
// at a gain that brings that variant to the loudest's level.
void bind_track(drum_track& track, strike_line strikes, const std::array<const sample*, 2 * kOpenVariants>& variants,
                std::int64_t frames);

// Records the hits of the drum line under the current settings (place_strikes with the run's
// generator), then binds them to the five variants.
void render_sample(drum_track& track, const pattern& line, const sample& variant1, const sample& variant2,
                   const sample& variant3, const sample& variant4, const sample& variant5,
                   double swing_percent = 50.0, const strike_dynamics& dynamics = {});

// The same for a cymbal, drawing from the cymbals' own generator (each draw reduced by the
// remainder, as rand()'s are): a strike of kOpenStrike plays one of the open variants, and
// the hit after it chokes it.
void render_cymbal(drum_track& track, const pattern& line, const std::array<const sample*, 5>& variants,
                   const std::array<const sample*, 5>& open_variants, std::mt19937& draws,
                   double swing_percent = 50.0, const strike_dynamics& dynamics = {});

// One past the last frame hit k of the track reaches: the end of its variant or of the
// track, or for an open hit followed by another (or by the loop's next first hit), the end
// of its fade.
std::int64_t hit_end(const drum_track& track, std::size_t k);

// Frames [from, from + n) of the track into left and right: silence plus every hit that
// reaches them, added in strike order as float sums, frame by frame. An open hit sounds in
// full until the next hit starts, then fades linearly to silence over kChokeFadeFrames.
void render_block(const drum_track& track, std::int64_t from, std::size_t n, float* left, float* right);
