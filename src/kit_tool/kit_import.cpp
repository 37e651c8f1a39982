// The import. A file named for several drums, or twice for one, is read once.
#include "kit_tool/kit_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "audio/kit_problems.h"
#include "score/track_timing.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_writer.h"
#include "kit_tool/recording_reader.h"
#include "kit_tool/resampler.h"
#include "kit_tool/sample_text_writer.h"
#include "text/printable.h"

namespace {

// A cut mid-sound would click; 10 ms is too short to hear as a fade.
constexpr double kCutFadeSeconds = 0.01;
// A little more than 5 s of input, so the resampler's filter has the frames around the cut.
constexpr double kReadSeconds = 5.1;

// Half a cosine wave scales the end of the channel from nearly 1 down to 0: halfway the factor is
// 0.5, and at the last frame, where x is 1, it is 0.
void fade_out_end(std::vector<float>& channel, std::size_t fade_frames)
{
    // A channel shorter than the fade is faded over its whole length; an empty one skips the loop,
    // and with it the division by zero.
    const std::size_t fade = std::min(fade_frames, channel.size());
    const std::size_t start = channel.size() - fade;
    for (std::size_t i = 0; i < fade; ++i) {
        const double x = static_cast<double>(i + 1) / static_cast<double>(fade);
        channel[start + i] = static_cast<float>(channel[start + i] * 0.5 * (1.0 + std::cos(std::numbers::pi * x)));
    }
}

}  // namespace

sample import_recording(const std::filesystem::path& file, std::ostream& warnings, const frame_range& range)
{
    recording rec = read_recording(file, kReadSeconds, range);
    // Judged at the file's own rate: 5 s of it, whatever the rate.
    const std::int64_t cap_frames_at_rate = static_cast<std::int64_t>(kMaxKitFrames) * rec.sample_rate;
    const std::int64_t read_frames = static_cast<std::int64_t>(rec.left.size());
    // Compares lengths in seconds by cross-multiplying, so nothing is rounded: at 48000 Hz, 240000
    // frames are exactly 5 s and pass, 240001 are too long. The products outgrow 32 bits. Where
    // the file's whole length is unknown, the frames read decide, which works because up to 5.1 s
    // are asked for.
    const bool too_long = rec.whole_frames ? *rec.whole_frames * kFramesPerSecond > cap_frames_at_rate
                                           : read_frames * kFramesPerSecond > cap_frames_at_rate;
    resample_stereo(rec.left, rec.right, rec.sample_rate, kFramesPerSecond);
    // Rounding in the resampler may give a 5 s file one frame more than 5 s.
    if (rec.left.size() > kMaxKitFrames) {
        rec.left.resize(kMaxKitFrames);
        rec.right.resize(kMaxKitFrames);
    }
    // Done after the trim, so that the fade ends on the last frame kept. A 5 s file that only lost
    // a rounding frame gets neither fade nor warning.
    if (too_long) {
        const std::size_t fade = static_cast<std::size_t>(kCutFadeSeconds * kFramesPerSecond);
        fade_out_end(rec.left, fade);
        fade_out_end(rec.right, fade);
        std::string length = "longer than 5 s";
        if (rec.whole_frames)
            length = kit_seconds(static_cast<double>(*rec.whole_frames) / static_cast<double>(rec.sample_rate)) +
                     " s long";
        warnings << "drumdice-kit: warning: '" << printable_path(file) << "' is " << length
                 << "; the kit keeps its first 5 s (a hit longer than that would be cut off in a track)."
                 << std::endl;
    }

    sample record;
    record.left.assign(rec.left.begin(), rec.left.end());
    record.right.assign(rec.right.begin(), rec.right.end());
    record.header = standard_header(static_cast<int>(record.left.size()));
    return record;
}

void import_kit(const import_request& request, std::ostream& warnings)
{
    // Checked before any file is read, so a wrong count costs no conversion.
    for (std::size_t d = 0; d < kKitVoices; ++d) {
        const std::size_t count = request.recordings[d].size();
        const bool optional = is_cymbal(static_cast<drum>(d));
        if ((count == 0 && !optional) || count > static_cast<std::size_t>(kVariantsPerDrum))
            throw kit_error(std::string("the ") + drum_name(static_cast<drum>(d)) + " needs " +
                            (optional ? "no" : "one") + " to five recordings, not " + std::to_string(count) + ".");
    }

    // Keyed by the path as written: two spellings of one file are read twice, and may warn twice.
    std::map<std::filesystem::path, std::string> texts;
    for (const auto& files : request.recordings)
        for (const auto& file : files)
            if (texts.find(file) == texts.end())
                texts.emplace(file, sample_file_text(import_recording(file, warnings)));

    // From here on the disk is changed; every recording has been converted by now.
    prepare_kit_folder(request.folder);
    // Leaves out cymbals without recordings, so files.size() below is never zero.
    const auto given = [&](drum which) { return !request.recordings[static_cast<std::size_t>(which)].empty(); };
    write_kit_texts(request.folder, kit_files_where(given), [&](std::size_t k) {
        const kit_entry& entry = kit_file_entry(k);
        const auto& files = request.recordings[static_cast<std::size_t>(entry.which)];
        // With two recordings, variants 1 to 5 take indexes 0, 1, 0, 1, 0.
        return texts.at(files[static_cast<std::size_t>(entry.variant - 1) % files.size()]);
    });
}
