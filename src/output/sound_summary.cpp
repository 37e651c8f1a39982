// The Summary's lines for a libsndfile track, in the 16-bit WAV Summary's order and labels.
#include "output/sound_summary.h"

namespace {

constexpr int kChannels = 2;

std::string line(const char* label, const std::string& value) { return std::string(" ") + label + ": " + value + "\n"; }
std::string line(const char* label, std::int64_t value) { return line(label, std::to_string(value)); }

}  // namespace

std::string sound_summary(const sound_layout& layout, std::int64_t frames)
{
    const int bits = layout.coding->bits;
    // Multiplying before dividing keeps the result whole: 24-bit stereo gives 2 * 24 / 8 = 6 bytes
    // a frame.
    const int block_align = kChannels * bits / 8;
    // The number goes to the integer overload of line() and the container's name to the text one,
    // so both branches yield a finished line.
    std::string text = layout.format->riff_wave ? line("Format", layout.coding->wav_format_code)
                                                 : line("Format", layout.format->container_label);
    text += line("Channels", kChannels);
    text += line("SampleRate", layout.rate);
    if (layout.format->riff_wave) {
        // Widened to 64 bits before the product is taken; 48000 frames of 8 bytes make 384000.
        text += line("ByteRate", std::int64_t{layout.rate} * block_align);
        text += line("BlockAlign", block_align);
    }
    text += line("BitsPerSample", bits);
    text += line("DataSize", frames);
    return text;
}
