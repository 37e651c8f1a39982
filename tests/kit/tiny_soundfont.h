// A tiny SoundFont written field by field, for the reader's and the kit's tests: one preset
// (bank 128, program 0) of one instrument whose zones play one short sample. A test changes
// a field to make the font it needs, damaged ones included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit_tool/library/soundfont_reader.h"

namespace kit_test {

struct tiny_soundfont {
    struct zone {
        int low_key = 36;
        int high_key = 36;
        int low_velocity = 0;
        int high_velocity = 127;
        unsigned sample = 0;  // its sample's index; 1 and up point past the one sample
    };
    int major_version = 2;
    std::vector<zone> zones = {zone{}};
    std::size_t extra_presets = 0;      // presets without zones ahead of the kit
    std::size_t extra_instruments = 0;  // instruments without zones after the kit's
    std::size_t extra_samples = 0;      // copies of the sample header after the first
    unsigned preset_instrument = 0;     // the preset zone's instrument; 1 and up point past the kit's
    unsigned closing_preset_bag = 1;    // the closing preset header's zone index; the list has 2
    // The closing instrument's zone index; 0 takes the number of zones (the list's closing one).
    unsigned closing_instrument_bag = 0;
    unsigned sample_type = 1;  // mono; 0x11 marks Ogg-compressed data in SF3
    std::size_t sample_frames = 4410;
    // The sample data's bytes: even, one pad byte after an odd-sized chunk, as RIFF has it,
    // or odd with no pad byte after the 'sdta' list.
    enum class sample_data { even, odd_padded, odd_unpadded } data = sample_data::even;

    std::string bytes() const;
};

// A SoundFont held in memory, for parse_soundfont.
class memory_soundfont : public soundfont_bytes {
public:
    explicit memory_soundfont(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, std::span<unsigned char> out) const override;

private:
    std::string bytes_;
};

}  // namespace kit_test
