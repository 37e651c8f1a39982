// Mixes the voices' tracks with fixed gains and trims the silence at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/block_source.h"
#include "audio/render.h"
#include "score/voices.h"

// One input of the mix: a voice's track.
struct mix_input {
    voice which;  // gives the gains
    const drum_track* track;
};

// The mix: the voices' tracks and their gains, made a block at a time. Its header carries the
// frame count that remains once the silent end is trimmed.
class mix_record : public block_source {
public:
    mix_record() = default;
    const std::string& header_text() const override { return header; }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override;

    // read_block into the caller's room for the tracks' own blocks, before their gains:
    // track k's left at tracks + 2k x kBlockFrames, its right after it. Safe on several
    // threads at once, each with its own room of track_room_floats(). Virtual so that a test
    // can make a block fail on whichever thread makes it.
    virtual void mix_into(std::int64_t from, std::size_t n, float* left, float* right, float* tracks) const;
    std::size_t track_room_floats() const { return 2 * inputs.size() * kBlockFrames; }

    std::string header;
    std::int64_t frames = 0;          // after the trim
    std::vector<mix_input> inputs;    // in the voice table's order: the drums, then the cymbals
    std::int64_t loop_frames = 0;     // above 0: each track folded onto that many frames first
    std::vector<double> left_gains;   // each input's, from the voice table
    std::vector<double> right_gains;

private:
    std::vector<float> scratch_;
};

// Inputs in drum order: bass drum, tom 1, tom 2, floor tom, snare; they must outlive the mix.
// Finds the last frame whose left or right value is not zero, looking back from where the
// last hit ends, and sets the header to the frames up to it.
void mix_samples(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                 const drum_track& floor_tom, const drum_track& snare);
// The same for any inputs, in the voice table's order; each sum adds them in that order.
void mix_samples(mix_record& mix, std::vector<mix_input> inputs);

// The mix of a track that loops: each input folded onto loop_frames frames (the slot grid's
// period), then mixed as mix_samples mixes; exactly loop_frames long, without the trim.
void mix_looped(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                const drum_track& floor_tom, const drum_track& snare, std::int64_t loop_frames);
void mix_looped(mix_record& mix, std::vector<mix_input> inputs, std::int64_t loop_frames);
