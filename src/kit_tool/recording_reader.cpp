// The recording reader. Integer formats come in scaled to [-1, 1); float files keep their
// values as recorded.
#include "kit_tool/recording_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sndfile.h>
#include <string>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "text/printable.h"

namespace {

struct sndfile_closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// At most this many bytes of samples in memory while reading, whatever the channel count.
constexpr std::size_t kChunkBytes = 1 << 20;

// What libsndfile's log of a refused header says of its rate and channels: a value no
// recording has is the plainest account of the damage. Empty when the log shows neither.
std::string header_fault()
{
    char log[8192] = {};
    sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
    const auto value_after = [&](const char* label) -> std::optional<long long> {
        const char* at = std::strstr(log, label);
        if (at == nullptr) return std::nullopt;
        at = std::strchr(at, ':');
        if (at == nullptr) return std::nullopt;
        return std::strtoll(at + 1, nullptr, 10);
    };
    if (const std::optional<long long> rate = value_after("Sample Rate"); rate && (*rate <= 0 || *rate > kMaxRecordingRate))
        // The header holds an unsigned 32-bit rate; the library's log shows it signed.
        return "its header gives a sample rate of " + std::to_string(static_cast<std::uint32_t>(*rate)) +
               " Hz, which no recording has";
    if (const std::optional<long long> channels = value_after("Channels"); channels && *channels <= 0)
        return "its header gives " + std::to_string(*channels) + " channels";
    return {};
}

[[noreturn]] void refuse_open(const std::filesystem::path& file)
{
    const int error = sf_error(nullptr);
    const std::string reason = sf_strerror(nullptr);
    if (error == SF_ERR_UNRECOGNISED_FORMAT || error == SF_ERR_UNSUPPORTED_ENCODING)
        throw kit_error("cannot read " + quoted_path(file) + " as audio (" + reason +
                        "); give a WAV, FLAC, AIFF or OGG recording.");
    const std::string fault = header_fault();
    throw kit_error("cannot read " + quoted_path(file) + " as audio: " +
                    (fault.empty() ? "its header is damaged (" + reason + ")" : fault) +
                    "; export the recording again, or give a WAV, FLAC, AIFF or OGG recording.");
}

std::string seconds_text(std::int64_t frame, int rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(frame) / rate);
    return text;
}

}  // namespace

recording read_recording(const std::filesystem::path& file, double max_seconds, const frame_range& range)
{
    input_file input = open_input(file, input_kind::recording);
    const bool regular = input.regular();
    SF_INFO info{};
    // libsndfile closes the descriptor from here on, also when the open fails.
    const std::unique_ptr<SNDFILE, sndfile_closer> handle(sf_open_fd(input.release(), SFM_READ, &info, SF_TRUE));
    if (!handle) refuse_open(file);
    if (info.channels < 1 || info.samplerate < 1)
        throw kit_error(quoted_path(file) + " declares no channels or no sample rate; export the recording again.");
    if (info.samplerate > kMaxRecordingRate)
        throw kit_error(quoted_path(file) + " declares a sample rate of " + std::to_string(info.samplerate) +
                        " Hz; recordings run at up to " + std::to_string(kMaxRecordingRate) +
                        " Hz, so its header is damaged: export the recording again.");

    // A pipe knows no length, and libsndfile then reports a placeholder: only what is read counts.
    const bool length_known = regular && info.frames >= 0 && info.frames < SF_COUNT_MAX;
    const std::int64_t file_end = length_known ? static_cast<std::int64_t>(info.frames) : INT64_MAX;
    const std::int64_t first = range.first_frame;
    const std::int64_t end = std::min(file_end, range.last_frame ? *range.last_frame + 1 : INT64_MAX);
    if (first > 0) {
        if (length_known && first >= file_end)
            throw kit_error("the offset " + std::to_string(first) + " lies past the end of " + quoted_path(file) + " (" +
                            std::to_string(file_end) + " frames); give an offset within the recording.");
        if (info.seekable ? sf_seek(handle.get(), first, SEEK_SET) != first : false)
            throw kit_error("cannot move to frame " + std::to_string(first) + " of " + quoted_path(file) + " (" +
                            sf_strerror(handle.get()) + "); the file may be damaged: export it again.");
    }

    recording result;
    result.sample_rate = info.samplerate;
    // Bounded by the seconds asked for at the file's own (bounded) rate: memory follows
    // what is kept, never the header's length.
    const std::int64_t max_frames = static_cast<std::int64_t>(std::ceil(max_seconds * info.samplerate));
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    const sf_count_t chunk_frames =
        static_cast<sf_count_t>(std::max<std::size_t>(1, kChunkBytes / sizeof(float) / channels));
    std::vector<float> chunk(static_cast<std::size_t>(chunk_frames) * channels);
    // A pipe that cannot seek reaches the offset by reading.
    std::int64_t position = info.seekable ? first : 0;
    std::int64_t kept = 0;
    std::int64_t bad_values = 0;
    std::int64_t first_bad_frame = -1;
    for (;;) {
        const std::int64_t limit = std::min(end, first + max_frames);
        const sf_count_t wanted = position < first ? std::min<sf_count_t>(chunk_frames, first - position)
                                                   : std::min<sf_count_t>(chunk_frames, limit - position);
        if (wanted <= 0) break;
        const sf_count_t got = sf_readf_float(handle.get(), chunk.data(), wanted);
        if (got <= 0) break;
        if (position >= first) {
            for (sf_count_t i = 0; i < got; ++i) {
                const float* frame = chunk.data() + static_cast<std::size_t>(i) * channels;
                for (std::size_t c = 0; c < channels; ++c) {
                    if (!(std::fabs(frame[c]) <= kMaxRecordingValue)) {
                        if (bad_values++ == 0) first_bad_frame = position + i;
                    }
                }
                result.left.push_back(frame[0]);
                result.right.push_back(channels > 1 ? frame[1] : frame[0]);
            }
            kept += got;
        }
        position += got;
    }
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
        throw kit_error("cannot read " + quoted_path(file) + " to its end (" + sf_strerror(handle.get()) +
                        "); the file may be damaged: export it again.");
    if (bad_values > 0)
        throw kit_error(quoted_path(file) + " holds " + std::to_string(bad_values) +
                        " values that are not audio (not a number, infinite, or beyond +-" +
                        std::to_string(static_cast<int>(kMaxRecordingValue)) + "), the first at frame " +
                        std::to_string(first_bad_frame) + " (" + seconds_text(first_bad_frame, info.samplerate) +
                        " s); the file is damaged: export the recording again.");
    if (result.left.empty()) {
        if (position < first)
            throw kit_error("the offset " + std::to_string(first) + " lies past the end of " + quoted_path(file) + " (" +
                            std::to_string(position) + " frames); give an offset within the recording.");
        throw kit_error(quoted_path(file) + " holds no audio frames" + (first > 0 || range.last_frame ? " in the range played" : "") +
                        "; choose a recording of a drum hit.");
    }

    if (length_known)
        result.whole_frames = end - first;
    else if (kept < max_frames)
        result.whole_frames = kept;  // the pipe ended before the cap: that is all of it
    return result;
}
