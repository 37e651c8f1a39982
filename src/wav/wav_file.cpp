// The WAV writer. The header numbers are read out of the record's header text the way atoi
// reads them, at fixed offsets from "Hz", "Channels:", "Samples:" and the last comma.
#include "wav/wav_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/wide_vectors.h"
#include "settings/track_settings.h"
#include "files/file_replace.h"
#include "wav/sampler_chunk.h"

namespace {

// atoi on text[from, to): white space, a sign and digits; no digits give 0. Values beyond
// 32 bits saturate instead of wrapping.
long long atoi_range(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= text.size() || to <= from) return 0;
    const std::string part = text.substr(from, std::min(to, text.size()) - from);
    const long long value = std::strtoll(part.c_str(), nullptr, 10);
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

void put_le16(unsigned char* out, std::int16_t value)
{
    const auto bits = static_cast<std::uint16_t>(value);
    out[0] = static_cast<unsigned char>(bits & 0xFF);
    out[1] = static_cast<unsigned char>(bits >> 8);
}

void put_le32(unsigned char* out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(bits & 0xFF);
    out[1] = static_cast<unsigned char>((bits >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((bits >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>(bits >> 24);
}

// Selects rather than branches, so that the compiler converts several values at once.
// Not-a-number fails both tests, and its product is written as silence. Always inline: a
// call a value would keep the conversion loops from working on several values at once.
[[gnu::always_inline]] inline std::int16_t to_pcm16(float value)
{
    value = value < -1.0f ? -1.0f : value;
    value = 1.0f < value ? 1.0f : value;
    const double product = static_cast<double>(value) * 32767.0;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(product == product ? product : 0.0));
}

}  // namespace

std::int16_t pcm16_from_float(float value) { return to_pcm16(value); }

WavFileForIO::WavFileForIO() : path(new char[kPathChars]) { path[0] = '\0'; }

void WavFileForIO::setPath(const char* new_path)
{
    const std::size_t length = std::strlen(new_path);
    path_too_long = length >= kPathChars;
    const std::size_t kept = std::min(length, kPathChars - 1);
    std::memcpy(path.get(), new_path, kept);
    path[kept] = '\0';
}

DRUMDICE_WIDE_VECTORS
void pcm16_frames(const float* left, const float* right, std::size_t n, unsigned char* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The machine's own 16-bit layout is already little-endian.
        constexpr std::size_t kChunk = 1024;
        std::int16_t values[2 * kChunk];
        for (std::size_t from = 0; from < n; from += kChunk) {
            const std::size_t count = std::min(kChunk, n - from);
            for (std::size_t i = 0; i < count; ++i) {
                values[2 * i] = to_pcm16(left[from + i]);
                values[2 * i + 1] = to_pcm16(right[from + i]);
            }
            std::memcpy(out + 4 * from, values, 4 * count);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            put_le16(out + 4 * i, to_pcm16(left[i]));
            put_le16(out + 4 * i + 2, to_pcm16(right[i]));
        }
    }
}

DRUMDICE_WIDE_VECTORS
void pcm16_values(const float* values, std::size_t count, std::int16_t* out)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = to_pcm16(values[i]);
}

int WavFileForIO::importSample(block_source& record)
{
    setPath(filename2.c_str());
    source = nullptr;
    const std::string& h = record.header_text();

    const std::size_t hz = h.find("Hz");
    const std::size_t channels_key = h.find("Channels:");
    const std::size_t samples_key = h.find("Samples:");
    const std::size_t last_comma = h.rfind(',');
    if (hz == std::string::npos || channels_key == std::string::npos || samples_key == std::string::npos ||
        last_comma == std::string::npos) {
        error_ = "the mix's header \"" + h + "\" does not give a rate, channel count and frame count";
        return 0;
    }
    const long long rate = atoi_range(h, 7, hz);
    const long long channel_count = atoi_range(h, channels_key + 10, channels_key + 11);
    const long long frames = atoi_range(h, samples_key + 8, last_comma);
    // Four bytes a frame is all this writer lays out, and every size field must stay in 32 bits.
    const long long chunks_after_data =
        (loop_ ? static_cast<long long>(kSamplerChunkBytes) : 0) + static_cast<long long>(cues_.size());
    if (channel_count != 2 || rate <= 0 || rate > INT32_MAX / 4 || frames < 0 ||
        frames > (INT32_MAX - 36 - chunks_after_data) / 4) {
        error_ = "the mix's header \"" + h + "\" describes a format this writer cannot write";
        return 0;
    }

    sampleRate = static_cast<std::int32_t>(rate);
    channels = static_cast<std::int16_t>(channel_count);
    dataSize = static_cast<std::int32_t>(frames);
    format = 1;
    bitsPerSample = 16;
    // In 64 bits: channels x rate x 16 and channels x frames x 16 pass 32 bits long before
    // the byte counts they are divided down to do.
    byteRate = static_cast<std::int32_t>(std::int64_t{channels} * sampleRate * bitsPerSample / 8);
    blockAlign = static_cast<std::int16_t>(channels * bitsPerSample / 8);
    fmtChunkSize = 16;
    const auto pcm_bytes = static_cast<std::int32_t>(std::int64_t{channels} * dataSize * bitsPerSample / 8);
    chunkSize = pcm_bytes + fmtChunkSize + 20 + static_cast<std::int32_t>(chunks_after_data);
    source = &record;
    return 1;
}

void WavFileForIO::headerBytes(unsigned char out[44]) const
{
    std::memcpy(out + 0, "RIFF", 4);
    put_le32(out + 4, chunkSize);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    put_le32(out + 16, fmtChunkSize);
    put_le16(out + 20, format);
    put_le16(out + 22, channels);
    put_le32(out + 24, sampleRate);
    put_le32(out + 28, byteRate);
    put_le16(out + 32, blockAlign);
    put_le16(out + 34, bitsPerSample);
    std::memcpy(out + 36, "data", 4);
    put_le32(out + 40, dataSize * 4);
}

int WavFileForIO::save() { return saveUnplaced() != 0 ? place() : 0; }

int WavFileForIO::place()
{
    if (!unplaced_) {
        if (error_.empty()) error_ = "nothing was saved to put in place at '" + std::string(path.get()) + "'";
        return 0;
    }
    error_ = unplaced_->place();
    unplaced_.reset();
    return error_.empty() ? 1 : 0;
}

int WavFileForIO::saveUnplaced()
{
    unplaced_.reset();
    const std::string target = path.get();
    if (source == nullptr) {
        error_ = "nothing was imported to write to '" + target + "'";
        return 0;
    }
    if (path_too_long) {
        error_ = "the path '" + target + "...' is longer than " + std::to_string(kPathChars - 1) + " characters";
        return 0;
    }
    auto unplaced = std::make_unique<replacement_file>(target);
    replacement_file& file = *unplaced;
    unsigned char header[44];
    headerBytes(header);
    error_ = file.create();
    if (error_.empty()) error_ = file.write(header, sizeof header);

    // The source converts the frames, on the threads that make them where it has such, and
    // hands over up to sixteen blocks of PCM a write: few system calls, no copy.
    constexpr std::size_t kFramesPerWrite = kBlockFrames * 16;
    const block_conversion pcm16{&pcm16_frames, 4};
    for (std::int64_t from = 0; error_.empty() && from < dataSize;) {
        const auto most = static_cast<std::size_t>(std::min<std::int64_t>(kFramesPerWrite, dataSize - from));
        std::size_t n = 0;
        const unsigned char* const pcm = source->read_converted(from, most, pcm16, n);
        if (pcm == nullptr) {
            error_ = source->failure();
            if (error_.empty()) error_ = "cannot make the audio to write to '" + target + "'";
            break;
        }
        error_ = file.write(pcm, 4 * n);
        from += static_cast<std::int64_t>(n);
    }
    if (error_.empty() && loop_) {
        unsigned char sampler[kSamplerChunkBytes];
        sampler_chunk_bytes(dataSize, sampler);
        error_ = file.write(sampler, sizeof sampler);
    }
    if (error_.empty() && !cues_.empty()) error_ = file.write(cues_.data(), cues_.size());
    if (error_.empty() && !source->blocks_done()) error_ = source->failure();
    if (error_.empty()) error_ = file.finish();
    if (!error_.empty()) return 0;
    unplaced_ = std::move(unplaced);
    return 1;
}

std::unique_ptr<char[]> WavFileForIO::getSummary() const
{
    std::unique_ptr<char[]> text(new char[250]);
    std::snprintf(text.get(), 250,
                  " Format: %d\n Channels: %d\n SampleRate: %d\n ByteRate: %d\n BlockAlign: %d\n BitsPerSample: %d\n "
                  "DataSize: %d\n",
                  static_cast<int>(format), static_cast<int>(channels), static_cast<int>(sampleRate),
                  static_cast<int>(byteRate), static_cast<int>(blockAlign), static_cast<int>(bitsPerSample),
                  static_cast<int>(dataSize));
    return text;
}
