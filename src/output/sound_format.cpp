// The table of output formats and rates: names, endings, layouts, loop marks and libsndfile's codes.
#include "output/sound_format.h"

#include <array>
#include <sndfile.h>

namespace {

constexpr value_coding kPcm16{sample_values::pcm16, "16-bit", SF_FORMAT_PCM_16, 16, 1};
constexpr value_coding kPcm24{sample_values::pcm24, "24-bit", SF_FORMAT_PCM_24, 24, 1};
constexpr value_coding kFloat32{sample_values::float32, "32-bit float", SF_FORMAT_FLOAT, 32, 3};

// The first row, at the mix's rate, is the described 16-bit WAV file. The mix keeps its 16 bits
// in every format but wav24, so that a FLAC file holds its very values. FLAC holds no floats:
// its stems take 24 bits, which keep a stem's quiet tail well below its mix's 16.
constexpr std::array kFormats{
    format_row{"wav", ".wav", "WAV", SF_FORMAT_WAV, loop_mark::sampler_chunk, true, kPcm16, kFloat32,
               "16 bits, the default"},
    format_row{"wav24", ".wav", "WAV", SF_FORMAT_WAV, loop_mark::sampler_chunk, true, kPcm24, kFloat32,
               "24 bits; the stems stay 32-bit float"},
    format_row{"flac", ".flac", "FLAC", SF_FORMAT_FLAC, loop_mark::loop_comments, false, kPcm16, kPcm24,
               "16 bits, lossless, about half the size; the stems become 24-bit FLAC; a loop is written as the "
               "LOOPSTART and LOOPLENGTH comments"},
};

// 48000 Hz is video's and most DAW sessions' rate; the mix is made at the first.
constexpr std::array kRates{
    rate_row{kMixRate, "the default"},
    rate_row{48000, ""},
};

}  // namespace

std::span<const format_row> sound_formats() { return kFormats; }
std::span<const rate_row> sound_rates() { return kRates; }

const format_row* find_format(std::string_view name)
{
    for (const format_row& row : kFormats)
        if (row.name == name) return &row;
    return nullptr;
}

const rate_row* find_rate(std::string_view name)
{
    for (const rate_row& row : kRates)
        if (row.name() == name) return &row;
    return nullptr;
}

sound_layout::sound_layout() : sound_layout(kFormats.front(), kFormats.front().stems, kMixRate) {}

std::string sound_layout::label() const
{
    return std::string(format->container_label) + ", " + coding->label + " stereo, " + std::to_string(rate) + " Hz";
}
