// Fuzzes the WAV writer's reading of a record's header: any header text with a few channel
// values either is refused with a reason or gives self-consistent format fields read as atoi
// reads them, a summary that fits its 250 characters and, written out, the exact file.
//
// Input: byte 0 is the length of the output file name, bytes 1 and 2 the number of left and
// right values (0 to 64 each), then 4 bytes for each value (its float bits, little-endian);
// the rest is the header text.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/sample.h"
#include "audio/sample_source.h"
#include "fuzz_check.h"
#include "settings/track_settings.h"
#include "wav/wav_file.h"

namespace {

// Larger frame counts are left alone: the writer would build an image of that many silent
// frames, which only makes the run slow.
constexpr long long kMaxFramesTried = 1 << 18;
// Files are written only for short images.
constexpr long long kMaxFramesSaved = 4096;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atoi on text[from, to). Values past 32 bits saturate.
long long atoi_of(const std::string& text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    std::size_t i = from;
    while (i < to && is_space(text[i])) ++i;
    bool negative = false;
    if (i < to && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < to && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1ll << 32);
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

struct header_numbers {
    bool keys_found = false;
    long long rate = 0, channels = 0, frames = 0;
};

header_numbers read_numbers(const std::string& h)
{
    header_numbers n;
    const std::size_t hz = h.find("Hz");
    const std::size_t channels = h.find("Channels:");
    const std::size_t samples = h.find("Samples:");
    const std::size_t comma = h.rfind(',');
    if (hz == std::string::npos || channels == std::string::npos || samples == std::string::npos ||
        comma == std::string::npos)
        return n;
    n.keys_found = true;
    n.rate = atoi_of(h, 7, hz);
    n.channels = atoi_of(h, channels + 10, channels + 11);
    n.frames = atoi_of(h, samples + 8, comma);
    return n;
}

std::int32_t le32(const unsigned char* p)
{
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24);
}
std::int16_t le16(const unsigned char* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }

// Whether one 16-bit value is what the channel value must give: clamped, times 32767 in
// double, truncated. Not-a-number may give any value in range.
bool pcm_matches(float value, std::int16_t got)
{
    if (std::isnan(value)) return got >= -32767 && got <= 32767;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return got == static_cast<std::int16_t>(std::trunc(static_cast<double>(clamped) * 32767.0));
}

std::vector<unsigned char> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the image into a fresh folder, checks the file byte for byte, and removes it.
void check_saved_file(WavFileForIO& wav, const sample& record, std::size_t name_length, long long frames)
{
    std::string folder_template = (std::filesystem::temp_directory_path() / "drumdice-fuzz-XXXXXX").string();
    FUZZ_REQUIRE(mkdtemp(folder_template.data()) != nullptr);
    const std::filesystem::path folder = folder_template;
    // A name of length 0 leaves the folder itself as the path, which cannot be written.
    filename2 = folder.string() + "/" + std::string(name_length, 'w');
    sample_source source(record);
    FUZZ_REQUIRE(wav.importSample(source) == 1);

    const bool fits = filename2.size() <= WavFileForIO::kPathChars - 1 && name_length > 0;
    const int saved = wav.save();
    if (fits) {
        FUZZ_REQUIRE(saved == 1);
        const std::vector<unsigned char> bytes = read_file(filename2);
        FUZZ_REQUIRE(bytes.size() == 44 + 4 * static_cast<std::size_t>(frames));
        unsigned char header[44];
        wav.headerBytes(header);
        FUZZ_REQUIRE(std::memcmp(bytes.data(), header, 44) == 0);
        const std::size_t available = std::min({static_cast<std::size_t>(frames), record.left.size(),
                                                record.right.size()});
        for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i) {
            const std::int16_t left = le16(&bytes[44 + 4 * i]);
            const std::int16_t right = le16(&bytes[44 + 4 * i + 2]);
            if (i < available) {
                FUZZ_REQUIRE(pcm_matches(record.left[i], left));
                FUZZ_REQUIRE(pcm_matches(record.right[i], right));
            } else {
                FUZZ_REQUIRE(left == 0 && right == 0);
            }
        }
        std::filesystem::remove(filename2);
    } else {
        FUZZ_REQUIRE(saved == 0);
        FUZZ_REQUIRE(!wav.error().empty());
    }
    // A failed save leaves nothing behind, not even its temporary file.
    FUZZ_REQUIRE(std::filesystem::is_empty(folder));
    std::filesystem::remove(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto next_byte = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    const std::size_t name_length = next_byte();
    const std::size_t left_count = next_byte() % 65;
    const std::size_t right_count = next_byte() % 65;
    const auto next_float = [&] {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= std::uint32_t{next_byte()} << shift;
        return std::bit_cast<float>(bits);
    };
    sample record;
    for (std::size_t i = 0; i < left_count; ++i) record.left.push_back(next_float());
    for (std::size_t i = 0; i < right_count; ++i) record.right.push_back(next_float());
    record.header.assign(reinterpret_cast<const char*>(data) + at, size - at);

    const header_numbers expected = read_numbers(record.header);
    if (expected.keys_found && expected.frames > kMaxFramesTried) return 0;

    filename2 = std::string(name_length, 'w') + ".wav";
    WavFileForIO wav;
    sample_source source(record);
    const int imported = wav.importSample(source);
    FUZZ_REQUIRE(imported == 0 || imported == 1);

    const bool writable = expected.keys_found && expected.channels == 2 && expected.rate > 0 &&
                          expected.rate <= INT32_MAX / 4 && expected.frames >= 0;
    if (writable) FUZZ_REQUIRE(imported == 1);
    if (imported == 0) FUZZ_REQUIRE(!wav.error().empty());

    unsigned char header[44];
    wav.headerBytes(header);
    const std::int32_t chunk_size = le32(header + 4);
    const std::int32_t fmt_size = le32(header + 16);
    const std::int16_t format = le16(header + 20);
    const std::int16_t channels = le16(header + 22);
    const std::int32_t rate = le32(header + 24);
    const std::int32_t byte_rate = le32(header + 28);
    const std::int16_t block_align = le16(header + 32);
    const std::int16_t bits = le16(header + 34);
    const std::int32_t data_bytes = le32(header + 40);
    FUZZ_REQUIRE(std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0 &&
                 std::memcmp(header + 12, "fmt ", 4) == 0 && std::memcmp(header + 36, "data", 4) == 0);

    if (imported == 1) {
        FUZZ_REQUIRE(writable);
        FUZZ_REQUIRE(rate == expected.rate);
        FUZZ_REQUIRE(channels == expected.channels);
        FUZZ_REQUIRE(data_bytes == 4 * expected.frames);
        FUZZ_REQUIRE(chunk_size == 4 * expected.frames + 36);
        FUZZ_REQUIRE(fmt_size == 16 && format == 1 && bits == 16 && block_align == 4);
        FUZZ_REQUIRE(byte_rate == 4 * expected.rate);
    }

    // The summary fits its array and shows the fields the header bytes hold.
    const std::unique_ptr<char[]> summary = wav.getSummary();
    FUZZ_REQUIRE(std::memchr(summary.get(), '\0', 250) != nullptr);
    char shown[250];
    std::snprintf(shown, sizeof shown,
                  " Format: %d\n Channels: %d\n SampleRate: %d\n ByteRate: %d\n BlockAlign: %d\n BitsPerSample: %d\n "
                  "DataSize: %d\n",
                  format, channels, rate, byte_rate, block_align, bits, data_bytes / 4);
    FUZZ_REQUIRE(std::strcmp(summary.get(), shown) == 0);

    if (imported == 1 && expected.frames <= kMaxFramesSaved) check_saved_file(wav, record, name_length, expected.frames);
    return 0;
}
