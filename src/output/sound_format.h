// The formats and rates a run may write in beside the described 16-bit WAV at 44100 Hz.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The mix is made at this rate; any other is reached by resampling.
inline constexpr int kMixRate = 44100;

enum class file_kind { wav16, wav24, flac };

// How one file is laid out: its container, the width of its values and its rate.
struct sound_layout {
    enum class container { wav, flac };
    enum class values { pcm16, pcm24, float32 };
    container holder = container::wav;
    values width = values::float32;
    int rate = kMixRate;

    // "FLAC, 16-bit" and the like, for the line that says what was written.
    std::string label() const;
    // ".wav", or ".flac".
    const char* extension() const { return holder == container::flac ? ".flac" : ".wav"; }
};

// What --format and --rate ask for, resolved once.
struct sound_format {
    file_kind kind = file_kind::wav16;
    int rate = kMixRate;

    // The described file: our own 16-bit WAV writer, byte for byte.
    bool is_default() const { return kind == file_kind::wav16 && rate == kMixRate; }
    // The mix's file name ending: ".wav", or ".flac".
    const char* extension() const { return mix_layout().extension(); }
    // The mix keeps 16 bits in wav and flac; wav24 widens it.
    sound_layout mix_layout() const;
    // The stems are 32-bit float WAV, or 24-bit FLAC beside a FLAC mix.
    sound_layout stem_layout() const;
};

// "wav", "wav24" or "flac", exactly.
std::optional<file_kind> parse_file_kind(std::string_view text);
// "44100" or "48000", exactly.
std::optional<int> parse_rate(std::string_view text);
