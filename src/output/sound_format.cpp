// The output formats: their names on the command line and the layouts they give the files.
#include "output/sound_format.h"

std::string sound_layout::label() const
{
    const char* const kind = holder == container::flac ? "FLAC" : "WAV";
    const char* const bits = width == values::pcm16 ? "16-bit" : width == values::pcm24 ? "24-bit" : "32-bit float";
    return std::string(kind) + ", " + bits + " stereo, " + std::to_string(rate) + " Hz";
}

sound_layout sound_format::mix_layout() const
{
    if (kind == file_kind::flac) return {sound_layout::container::flac, sound_layout::values::pcm16, rate};
    if (kind == file_kind::wav24) return {sound_layout::container::wav, sound_layout::values::pcm24, rate};
    return {sound_layout::container::wav, sound_layout::values::pcm16, rate};
}

sound_layout sound_format::stem_layout() const
{
    // FLAC holds no floats; 24 bits keep a stem's quiet tail well below its mix's 16.
    if (kind == file_kind::flac) return {sound_layout::container::flac, sound_layout::values::pcm24, rate};
    return {sound_layout::container::wav, sound_layout::values::float32, rate};
}

std::optional<file_kind> parse_file_kind(std::string_view text)
{
    if (text == "wav") return file_kind::wav16;
    if (text == "wav24") return file_kind::wav24;
    if (text == "flac") return file_kind::flac;
    return std::nullopt;
}

std::optional<int> parse_rate(std::string_view text)
{
    if (text == "44100") return 44100;
    if (text == "48000") return 48000;
    return std::nullopt;
}
