// The kit check. Each file is read by drumdice's own loader and judged by drumdice's own
// problem list, so the check and the program never disagree.
#include "kit/kit_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "audio/drum_kit.h"
#include "audio/kit_problems.h"
#include "audio/sample.h"
#include "audio/sample_file.h"
#include "audio/track_timing.h"
#include "kit/drum_pitch.h"
#include "kit/kit_error.h"
#include "text/printable.h"

namespace {

double peak_of(const channel& values, double peak)
{
    for (const float v : values) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak;
}

std::string joined(const std::vector<std::string>& parts)
{
    if (parts.empty()) return "-";
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) text += "; " + parts[i];
    return text;
}

}  // namespace

std::vector<kit_file_check> check_kit(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        throw kit_error("there is no folder '" + printable_path(folder) + "'; name the folder that holds the kit files.");
    if (!std::filesystem::is_directory(status))
        throw kit_error("'" + printable_path(folder) + "' is not a folder; name the folder that holds the kit files.");

    std::vector<kit_file_check> checks;
    for (const kit_entry& entry : kKitLoadOrder) {
        sample record;
        const std::filesystem::path path = folder / entry.file_name;
        sample_file_report report;
        try {
            report = load_sample(record, path.c_str());
        } catch (const kit_file_out_of_memory&) {
            throw kit_error("out of memory while reading the kit file '" + printable_path(path) +
                            "'; close other programs, or shorten that file.");
        }
        kit_file_check check;
        check.file_name = entry.file_name;
        check.found = report.opened;
        check.frames = std::min(record.left.size(), record.right.size());
        check.peak = peak_of(record.right, peak_of(record.left, 0.0));
        check.pitch_hz = drum_pitch_hz(record);
        check.problems = sample_file_problems(report, record);
        checks.push_back(std::move(check));
    }
    return checks;
}

bool kit_is_complete_and_clean(const std::vector<kit_file_check>& checks)
{
    return std::all_of(checks.begin(), checks.end(),
                       [](const kit_file_check& c) { return c.found && c.problems.empty(); });
}

std::vector<std::string> kit_pitch_problems(const std::vector<kit_file_check>& checks)
{
    std::array<std::vector<double>, kDrums> pitches;
    for (std::size_t k = 0; k < checks.size() && k < kKitLoadOrder.size(); ++k)
        pitches[static_cast<std::size_t>(kKitLoadOrder[k].which)].push_back(checks[k].pitch_hz);
    std::array<pitch_range, kDrums> ranges{};
    for (std::size_t d = 0; d < kDrums; ++d) ranges[d] = range_of(pitches[d]);
    return pitch_order_problems(ranges);
}

void print_kit_check(const std::filesystem::path& folder, const std::vector<kit_file_check>& checks, std::ostream& out)
{
    char row[256];
    std::snprintf(row, sizeof row, "%-24s %-8s %8s %8s %7s  %s\n", "file", "status", "frames", "seconds", "peak",
                  "problems");
    out << row;
    std::size_t with_problems = 0;
    for (const kit_file_check& c : checks) {
        if (!c.found || !c.problems.empty()) ++with_problems;
        if (c.found) {
            std::snprintf(row, sizeof row, "%-24s %-8s %8zu %8.2f %7.3f  ", c.file_name.c_str(), "found", c.frames,
                          static_cast<double>(c.frames) / kFramesPerSecond, c.peak);
        } else {
            std::snprintf(row, sizeof row, "%-24s %-8s %8s %8s %7s  ", c.file_name.c_str(), "missing", "-", "-", "-");
        }
        out << row << joined(c.problems) << '\n';
    }
    if (with_problems == 0)
        out << "The kit in '" << printable_path(folder) << "' is complete and clean.\n";
    else
        out << with_problems << " of the " << checks.size() << " kit files in '" << printable_path(folder)
            << "' are missing or have problems: fix or replace them, or write a new kit with 'drumdice-kit synth "
            << printable_path(folder) << "'.\n";
    out << std::flush;
}
