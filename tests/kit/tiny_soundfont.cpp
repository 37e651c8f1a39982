// The tiny SoundFont: RIFF chunks and SoundFont 2.04's records, little-endian, field by field.
#include "tiny_soundfont.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kit_test {

namespace {

// Only the low 16 bits are kept, so a larger number wraps: 65537 is written as 01 00, the same as
// 1.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// An odd-sized chunk is followed by a pad byte unless pad is false.
std::string chunk(const std::string& id, const std::string& data, bool pad = true)
{
    // The size counts neither the 8 bytes of the head nor the pad byte, so a reader must add the
    // pad by itself.
    std::string out = id + le32(static_cast<std::uint32_t>(data.size())) + data;
    if (pad && data.size() % 2 != 0) out += '\0';
    return out;
}

std::string list(const std::string& type, const std::string& body, bool pad = true)
{
    // The type's four letters count towards the list's size.
    return chunk("LIST", type + body, pad);
}

std::string name20(const std::string& name)
{
    // Longer names are cut and shorter ones filled with zeros, because the records have a fixed
    // size and one wrong length would shift all that follow.
    std::string out = name.substr(0, 20);
    out.resize(20, '\0');
    return out;
}

std::string preset_header(const std::string& name, unsigned program, unsigned bank, unsigned bag)
{
    // The bag is the index of the preset's first zone; its zones end where the next record's
    // begin. The record is 20 + 6 + 12 = 38 bytes long.
    return name20(name) + le16(program) + le16(bank) + le16(bag) + le32(0) + le32(0) + le32(0);
}

// SoundFont 2.04's generator numbers.
constexpr unsigned kKeyRange = 43;
constexpr unsigned kVelocityRange = 44;
constexpr unsigned kInstrument = 41;
constexpr unsigned kSampleId = 53;

std::string range(unsigned generator, int low, int high)
{
    // The two bounds share the generator's 16-bit amount, the low one in the first byte: keys 36
    // to 36 are 2b 00 24 24.
    return le16(generator) + std::string{static_cast<char>(low), static_cast<char>(high)};
}

}  // namespace

std::string tiny_soundfont::bytes() const
{
    // A decaying 200 Hz tone, then the 46 zero values every sample is followed by.
    std::string pcm;
    for (std::size_t i = 0; i < sample_frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const double v = 16000.0 * std::exp(-t * 20.0) * std::sin(2.0 * 3.141592653589793 * 200.0 * t);
        // Going through int16_t and the mask gives negative values their two's complement form, so
        // -1 becomes ff ff.
        pcm += le16(static_cast<unsigned>(static_cast<std::int16_t>(std::lround(v))) & 0xffff);
    }
    pcm += std::string(2 * 46, '\0');
    if (data != sample_data::even) pcm += '\0';

    const std::string info = list("INFO", chunk("ifil", le16(static_cast<unsigned>(major_version)) + le16(1)) +
                                              chunk("INAM", std::string("tiny\0", 6)));
    // The 'smpl' chunk never gets a pad byte of its own, which would make the list even again. The
    // list's pad alone separates the two odd layouts.
    const std::string sdta = list("sdta", chunk("smpl", pcm, false), data != sample_data::odd_unpadded);

    std::string phdr;
    // The extra presets all start at zone 0, as 'Standard' does after them, so they own no zones.
    for (std::size_t p = 0; p < extra_presets; ++p)
        phdr += preset_header("P" + std::to_string(p), static_cast<unsigned>(p % 128), static_cast<unsigned>(p / 128), 0);
    phdr += preset_header("Standard", 0, 128, 0) + preset_header("EOP", 0, 0, closing_preset_bag);
    const std::string pbag = le16(0) + le16(0) + le16(1) + le16(0);
    const std::string pgen = le16(kInstrument) + le16(preset_instrument) + le32(0);

    std::string inst = name20("Kit") + le16(0);
    const unsigned zone_count = static_cast<unsigned>(zones.size());
    // The extra instruments start where the zones of 'Kit' end, so they are empty too.
    for (std::size_t i = 0; i < extra_instruments; ++i) inst += name20("I" + std::to_string(i)) + le16(zone_count);
    inst += name20("EOI") + le16(closing_instrument_bag != 0 ? closing_instrument_bag : zone_count);
    std::string ibag, igen;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        // Each zone has three generators (keys, velocities, sample), so zone z starts at generator
        // 3 * z.
        ibag += le16(static_cast<unsigned>(3 * z)) + le16(0);
        igen += range(kKeyRange, zones[z].low_key, zones[z].high_key) +
                range(kVelocityRange, zones[z].low_velocity, zones[z].high_velocity) + le16(kSampleId) +
                le16(zones[z].sample);
    }
    ibag += le16(3 * zone_count) + le16(0);
    igen += le32(0);

    // A compressed sample's end is counted in bytes, a plain one's in frames.
    const std::uint32_t end = (sample_type & 0x10) != 0 ? static_cast<std::uint32_t>(pcm.size())
                                                 : static_cast<std::uint32_t>(sample_frames);
    std::string shdr;
    for (std::size_t s = 0; s <= extra_samples; ++s)
        shdr += name20(s == 0 ? "Tone" : "S" + std::to_string(s)) + le32(0) + le32(end) + le32(8) + le32(end - 8) +
                le32(44100) + std::string{60, 0} + le16(0) + le16(sample_type);
    shdr += name20("EOS") + std::string(26, '\0');

    // The modulator lists hold just their closing record of 10 zero bytes.
    const std::string pdta = list("pdta", chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", std::string(10, '\0')) +
                                              chunk("pgen", pgen) + chunk("inst", inst) + chunk("ibag", ibag) +
                                              chunk("imod", std::string(10, '\0')) + chunk("igen", igen) +
                                              chunk("shdr", shdr));
    return chunk("RIFF", "sfbk" + info + sdta + pdta);
}

void memory_soundfont::read(std::uint64_t offset, std::span<unsigned char> out) const
{
    // The offset is checked first, so the subtraction cannot wrap below zero, as offset plus size
    // could wrap past the top.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        throw std::out_of_range("a read past the end of the font in memory");
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

}  // namespace kit_test
