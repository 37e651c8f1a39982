// Mixes the five drum tracks with fixed gains and trims the silence at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/block_source.h"
#include "audio/render.h"

// The mix: five drum tracks and their gains, made a block at a time. Its header carries the
// frame count that remains once the silent end is trimmed.
class mix_record : public block_source {
public:
    mix_record();
    const std::string& header_text() const override { return header; }
    bool read_block(std::int64_t from, std::size_t n, float* left, float* right) override;

    // read_block into the caller's room for the five tracks' own blocks, before their gains:
    // track k's left at tracks + 2k x kBlockFrames, its right after it. Safe on several
    // threads at once, each with its own room.
    void mix_into(std::int64_t from, std::size_t n, float* left, float* right, float* tracks) const;
    static constexpr std::size_t kTrackRoomFloats = 10 * kBlockFrames;

    std::string header;
    std::int64_t frames = 0;                    // after the trim
    std::array<const drum_track*, 5> inputs{};  // drum order: bass drum, tom 1, tom 2, floor tom, snare
    std::int64_t loop_frames = 0;               // above 0: each track folded onto that many frames first

private:
    std::vector<float> scratch_;
};

// Per input: left gain, right gain. The snare leans right.
inline constexpr double kLeftGains[5] = {0.6, 0.4, 0.4, 0.4, 0.2};
inline constexpr double kRightGains[5] = {0.6, 0.4, 0.4, 0.4, 0.3};

// Inputs in drum order: bass drum, tom 1, tom 2, floor tom, snare; they must outlive the mix.
// Finds the last frame whose left or right value is not zero, looking back from where the
// last hit ends, and sets the header to the frames up to it.
void mix_samples(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                 const drum_track& floor_tom, const drum_track& snare);

// The mix of a track that loops: each input folded onto loop_frames frames (the slot grid's
// period), then mixed as mix_samples mixes; exactly loop_frames long, without the trim.
void mix_looped(mix_record& mix, const drum_track& bass, const drum_track& tom1, const drum_track& tom2,
                const drum_track& floor_tom, const drum_track& snare, std::int64_t loop_frames);
