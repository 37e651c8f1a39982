// The files' capacities from the formats' table: bytes a frame at each file's rate against its size fields.
#include "output/file_capacity.h"

#include <algorithm>

#include "wav/cue_chunks.h"

namespace {

// 2^32 - 1: the RIFF size counts the file's bytes after its first eight, so this is eight
// bytes short of the most a field can say, which keeps the check simple.
std::uint64_t g_riff_bytes = 0xFFFFFFFFu;

// What libsndfile's WAV header takes before the data (RIFF, fmt, fact, the PAD it aligns
// with) and a sampler chunk after it: some 200 bytes; more is kept.
constexpr std::int64_t kHeaderBytes = 4096;
// The resampler's filter ends with fewer frames than this beyond the exact ratio.
constexpr std::int64_t kResamplerTailFrames = 1024;
constexpr int kChannels = 2;

// The mix's frames a RIFF WAVE file of that coding at rate can hold.
std::int64_t riff_frames(const value_coding& coding, int rate)
{
    const std::int64_t frame_bytes = kChannels * coding.bits / 8;
    const std::int64_t file_frames =
        (static_cast<std::int64_t>(g_riff_bytes) - kHeaderBytes) / frame_bytes - kResamplerTailFrames;
    return std::max<std::int64_t>(0, file_frames * kMixRate / rate);
}

}  // namespace

std::uint64_t riff_byte_limit() { return g_riff_bytes; }
void set_riff_byte_limit(std::uint64_t bytes) { g_riff_bytes = bytes; }

track_capacity run_capacity(const sound_format& format, bool stems)
{
    track_capacity least;
    if (format.is_default() && !stems) return least;
    const std::string at_rate = format.rate == kMixRate ? "" : " at " + std::to_string(format.rate) + " Hz";
    const auto consider = [&](const value_coding& coding, const std::string& file) {
        if (!format.kind->riff_wave || (format.is_default() && &coding == &format.kind->mix)) return;
        const std::int64_t frames = riff_frames(coding, format.rate);
        if (frames < least.frames) least = {frames, file + std::string(format.kind->container_label) + " file" + at_rate};
    };
    consider(format.kind->mix, "a ");
    if (stems) consider(format.kind->stems, "a stem's ");
    return least;
}

track_capacity run_capacity(const sound_format& format, bool stems, const std::vector<song_section>& form)
{
    track_capacity least = run_capacity(format, stems);
    if (form.empty()) return least;
    std::vector<cue_point> points;
    for (const song_section& section : form) points.push_back({0, section.label});
    const auto bytes = static_cast<std::int64_t>(cue_chunks_bytes(points).size());
    least.frames -= (bytes + 3) / 4;
    return least;
}
