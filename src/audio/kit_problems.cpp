// Kit file problems in words.
#include "audio/kit_problems.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "score/track_timing.h"

std::vector<std::string> sample_file_problems(const sample_file_report& report, const sample& record)
{
    std::vector<std::string> problems;
    if (report.not_regular) {
        problems.push_back("is not a regular file (a FIFO, a device or a socket), so it is not read; its hits are silent");
        return problems;
    }
    if (!report.opened) {
        problems.push_back(std::string("cannot be opened: ") + std::strerror(report.open_error) +
                           "; its hits are silent");
        return problems;
    }
    if (report.too_large_bytes != 0) {
        char size[32];
        std::snprintf(size, sizeof size, "%.1f", static_cast<double>(report.too_large_bytes) / (1 << 20));
        problems.push_back(std::string("is ") + size +
                           " MB, too large to be a drum hit (a 5-second stereo hit is about 6 MB of text, and "
                           "files over 64 MB are not read); its hits are silent");
        return problems;
    }
    if (report.read_error != 0)
        problems.push_back(std::string("could not be read to its end (") + std::strerror(report.read_error) +
                           "); only the values before that are used");
    if (report.changed_while_read)
        problems.push_back("changed while it was read (another program is writing it?); its values may be "
                           "incomplete, so run again once it is finished");
    if (report.value_lines == 0) problems.push_back("holds no values; its hits are silent");
    if (report.value_lines % 2 != 0)
        problems.push_back("holds an odd number of values (" + std::to_string(report.value_lines) +
                           "); the last one has no right-channel partner and is not played");
    if (report.lines_without_number == 1) problems.push_back("has 1 value line that is not a number; it is read as 0.0");
    if (report.lines_without_number > 1)
        problems.push_back("has " + std::to_string(report.lines_without_number) +
                           " value lines that are not numbers; they are read as 0.0");
    if (report.values_out_of_range == 1)
        problems.push_back("has 1 value beyond ±1000 (60 dB over full scale), on line " +
                           std::to_string(report.first_out_of_range_line) + "; it is played as ±1000");
    if (report.values_out_of_range > 1)
        problems.push_back("has " + std::to_string(report.values_out_of_range) +
                           " values beyond ±1000 (60 dB over full scale), the first on line " +
                           std::to_string(report.first_out_of_range_line) + "; they are played as ±1000");
    if (report.values_not_a_number == 1)
        problems.push_back("has 1 value that is not a number, on line " +
                           std::to_string(report.first_not_a_number_line) + "; it is played as 0.0");
    if (report.values_not_a_number > 1)
        problems.push_back("has " + std::to_string(report.values_not_a_number) +
                           " values that are not a number, the first on line " +
                           std::to_string(report.first_not_a_number_line) + "; they are played as 0.0");
    const std::size_t frames = std::min(record.left.size(), record.right.size());
    if (frames == 0 && report.value_lines == 1) problems.push_back("holds not one whole frame; its hits are silent");
    if (frames == 1) problems.push_back("holds a single frame, too short to be a drum hit");
    const auto zero = [](float v) { return v == 0.0f; };
    if (frames > 0 && std::all_of(record.left.begin(), record.left.end(), zero) &&
        std::all_of(record.right.begin(), record.right.end(), zero))
        problems.push_back("holds only zeros; its hits are silent");
    if (frames > kMaxKitFrames)
        problems.push_back("is " + kit_seconds(static_cast<double>(frames) / kFramesPerSecond) +
                           " s long; past 5 s a hit near the track's end is cut off");
    return problems;
}

std::string kit_seconds(double seconds)
{
    // Two decimals, as a hit's length is told; more where two would round a length past the
    // bound down to "5.00": one frame over at 44.1 kHz reads "5.00002".
    constexpr double kBoundSeconds = static_cast<double>(kMaxKitFrames) / kFramesPerSecond;
    char text[64];
    for (int decimals = 2;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
        if (!(seconds > kBoundSeconds) || std::strtod(text, nullptr) > kBoundSeconds || decimals == 12) return text;
    }
}
