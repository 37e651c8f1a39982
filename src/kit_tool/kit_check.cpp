// The kit check. Each file is read by drumdice's own loader and judged by drumdice's own
// problem list, so the check and the program never disagree.
#include "kit_tool/kit_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "audio/cymbal_kit.h"
#include "score/drum_kit.h"
#include "audio/kit_folder.h"
#include "audio/kit_problems.h"
#include "audio/sample.h"
#include "audio/sample_file.h"
#include "score/track_timing.h"
#include "kit_tool/drum_pitch.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_files.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// Starts from the peak handed in, so calls can be chained over the left and right channels to give
// one maximum for both. The default for frames is the largest size_t, which the min with the
// channel's size turns into the whole channel, and a channel shorter than frames is read only to
// its end. A NaN value leaves the peak as it was, since the comparison in std::max is then false.
double peak_of(const channel& values, double peak, std::size_t frames = static_cast<std::size_t>(-1))
{
    for (std::size_t i = 0; i < std::min(frames, values.size()); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(values[i])));
    return peak;
}

// 50 ms: where a hit has begun, however slow its attack.
constexpr std::size_t kFirstFrames = kFramesPerSecond / 20;
// A start this far under the file's peak holds no hit: 60 dB, a thousandth of it.
constexpr double kLateStartRatio = 1e-3;

// An empty list becomes "-", so a table cell or a sentence built from it is not left blank.
std::string joined(const std::vector<std::string>& parts, const char* separator = "; ")
{
    if (parts.empty()) return "-";
    std::string text = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) text += separator + parts[i];
    return text;
}

// The order here is the order in which print_kit_check reports cymbals that have only some of
// their files.
constexpr drum kCymbals[] = {drum::hihat_closed, drum::hihat_open, drum::crash, drum::ride, drum::hihat_pedal};

// How many of a voice's five files could be opened; none where the checks stop short of them.
int files_found(const std::vector<kit_file_check>& checks, drum which)
{
    int found = 0;
    for (int variant = 1; variant <= kVariantsPerDrum; ++variant) {
        const std::size_t k = kit_file_index(which, variant);
        // The bounds test must stay in front of the index. The bool adds 0 or 1.
        found += k < checks.size() && checks[k].found;
    }
    return found;
}

// Both tests are needed: an empty problem list alone does not say that the file was there.
bool is_ready(const kit_file_check& c) { return c.found && c.problems.empty(); }

// A file whose problems count: every drum file, and the files of a cymbal that has any.
bool counts(const std::vector<kit_file_check>& checks, std::size_t k)
{
    // Decided for the whole cymbal, not for the single file: with three of the five crash files
    // there, the two missing ones count too and make the kit incomplete, while with none there all
    // five are left out.
    const drum which = kit_file_entry(k).which;
    return !is_cymbal(which) || files_found(checks, which) > 0;
}

// Why drumdice --kit FOLDER refuses a run that plays these cymbals, as "it lacks the open
// hi-hat's files"; empty when it plays. Decided by the run's own tests, before its first
// question: a kit without a drum file it can read is none, and a cymbal lacks its files where
// any of them is not there.
std::string why_not_played(const std::filesystem::path& folder, const std::vector<drum>& cymbals)
{
    if (!holds_kit_files(folder)) return "none of its 25 drum files can be read";
    // Each cymbal is asked about on its own, so that the message can name every one that is short
    // of files rather than the files themselves.
    std::vector<std::string> names;
    for (const drum which : cymbals)
        if (!missing_cymbal_files(folder, {which}).empty()) names.push_back(std::string("the ") + drum_name(which));
    if (names.empty()) return {};
    // One name takes a possessive, as in "it lacks the ride's files"; two or more are listed and
    // followed by a plain " files".
    return "it lacks " + listed(names, " and ") + (names.size() == 1 ? "'s files" : " files");
}

}  // namespace

std::vector<kit_file_check> check_kit(const std::filesystem::path& folder)
{
    // The error_code overload keeps a failed look-up from throwing filesystem_error, which
    // run_kit_command does not catch. The code itself is not read: a look-up that yields no usable
    // status ends in one of the two kit_errors below.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status))
        throw kit_error("there is no folder '" + printable_path(folder) + "'; name the folder that holds the kit files.");
    if (!std::filesystem::is_directory(status))
        throw kit_error("'" + printable_path(folder) + "' is not a folder; name the folder that holds the kit files.");

    std::vector<kit_file_check> checks;
    // Every entry gets a kit_file_check, missing files included, and in this order. counts() and
    // print_kit_check take index k to mean kit_file_entry(k), so skipping or sorting entries here
    // would attach results to the wrong drum.
    for (std::size_t k = 0; k < kAllKitFiles; ++k) {
        const kit_entry& entry = kit_file_entry(k);
        // Declared inside the loop, so no frames of the previous file can show up in the figures
        // of one that fails to load.
        sample record;
        const std::filesystem::path path = folder / entry.file_name;
        sample_file_report report;
        try {
            report = load_sample(record, path.c_str());
        } catch (const kit_file_out_of_memory&) {
            // Turned into a kit_error so that the message names the file; run_kit_command prints
            // it and returns kExitFailure.
            throw kit_error("out of memory while reading the kit file '" + printable_path(path) +
                            "'; close other programs, or shorten that file.");
        }
        kit_file_check check;
        check.file_name = entry.file_name;
        check.found = report.opened;
        check.frames = std::min(record.left.size(), record.right.size());
        check.peak = peak_of(record.right, peak_of(record.left, 0.0));
        // A file shorter than 50 ms gets the same value here as in peak, and so is never reported
        // as starting late.
        check.first_peak = peak_of(record.right, peak_of(record.left, 0.0, kFirstFrames), kFirstFrames);
        check.pitch_hz = drum_pitch_hz(record, entry.which);
        check.problems = sample_file_problems(report, record);
        checks.push_back(std::move(check));
    }
    return checks;
}

bool kit_is_complete_and_clean(const std::vector<kit_file_check>& checks)
{
    // A single counted file that is not ready decides the answer; an empty list passes.
    for (std::size_t k = 0; k < checks.size(); ++k)
        if (counts(checks, k) && !is_ready(checks[k])) return false;
    return true;
}

std::vector<std::string> kit_pitch_problems(const std::vector<kit_file_check>& checks)
{
    std::array<std::vector<double>, kDrums> pitches;
    // Stops at the end of the drums' load order, so the cymbals' pitches stay out of the
    // comparison although check_kit fills them in too.
    for (std::size_t k = 0; k < checks.size() && k < kKitLoadOrder.size(); ++k)
        pitches[static_cast<std::size_t>(kKitLoadOrder[k].which)].push_back(checks[k].pitch_hz);
    std::array<pitch_range, kDrums> ranges{};
    for (std::size_t d = 0; d < kDrums; ++d) ranges[d] = range_of(pitches[d]);
    return pitch_order_problems(ranges);
}

std::vector<std::string> kit_late_start_problems(const std::vector<kit_file_check>& checks)
{
    std::vector<std::string> problems;
    for (const kit_file_check& c : checks) {
        // Silent files are skipped, as they have no hit that could be late; the negated test also
        // skips a NaN peak. A start exactly at the limit is reported. With a peak of 0.8 the limit
        // is 0.0008, so a first peak of 0.0004 is reported: the ratio is 2000, which is 66.02 dB
        // and is printed as 66.
        if (!(c.peak > 0.0) || c.first_peak > c.peak * kLateStartRatio) continue;
        std::string under = "are silent";
        // Only a first peak above zero can go into the ratio; a start of pure zeros keeps the
        // wording "are silent" and avoids a division by zero.
        if (c.first_peak > 0.0)
            under = "lie " + std::to_string(static_cast<int>(std::floor(20.0 * std::log10(c.peak / c.first_peak)))) +
                    " dB under its peak";
        problems.push_back("the first 50 ms of " + printable(c.file_name) + " " + under +
                           ", so its hit sounds late; trim the quiet before the hit");
    }
    return problems;
}

void print_kit_check(const std::filesystem::path& folder, const std::vector<kit_file_check>& checks, std::ostream& out)
{
    char row[256];
    // The heading and both row formats below share the same column widths; change them together or
    // the table no longer lines up.
    std::snprintf(row, sizeof row, "%-24s %-8s %8s %8s %7s  %s\n", "file", "status", "frames", "seconds", "peak",
                  "problems");
    out << row;
    std::size_t with_problems = 0, cymbals_with_problems = 0;
    for (std::size_t k = 0; k < checks.size(); ++k) {
        const kit_file_check& c = checks[k];
        // Skipped before the tally as well as before the printing, so a cymbal the kit does
        // without adds nothing to the problem counts.
        if (!counts(checks, k)) continue;
        // The conditional picks which counter is incremented: entries below kKitLoadOrder.size()
        // are drum files, those from there on are cymbal files.
        if (!is_ready(c)) ++(k < kKitLoadOrder.size() ? with_problems : cymbals_with_problems);
        if (c.found) {
            std::snprintf(row, sizeof row, "%-24s %-8s %8zu %8.2f %7.3f  ", c.file_name.c_str(), "found", c.frames,
                          static_cast<double>(c.frames) / kFramesPerSecond, c.peak);
        } else {
            std::snprintf(row, sizeof row, "%-24s %-8s %8s %8s %7s  ", c.file_name.c_str(), "missing", "-", "-", "-");
        }
        // The problems go straight to the stream, not through row, so their length is not cut off
        // at its 256 characters.
        out << row << joined(c.problems) << '\n';
    }
    const std::string write_new = "write a new kit with 'drumdice-kit synth " + printable_path(folder) + "'";
    // Also printed for a kit of drums alone, because absent cymbals were not counted above.
    if (with_problems == 0 && cymbals_with_problems == 0)
        out << "The kit in '" << printable_path(folder) << "' is complete and clean.\n";
    if (with_problems > 0)
        out << with_problems << " of the " << kKitFiles << " kit files in '" << printable_path(folder)
            << "' are missing or have problems: fix or replace them, or " << write_new << ".\n";
    for (const drum which : kCymbals) {
        const int found = files_found(checks, which);
        // A cymbal with no files is a choice and one with all of them needs no remark; only what
        // lies between is reported.
        if (found == 0 || found == kVariantsPerDrum) continue;
        std::vector<std::string> missing;
        for (int variant = 1; variant <= kVariantsPerDrum; ++variant) {
            const std::size_t k = kit_file_index(which, variant);
            // The same test as in files_found, negated, so found and the list add up: three files
            // found means two names listed.
            if (k >= checks.size() || !checks[k].found) missing.push_back(kit_file_entry(k).file_name);
        }
        out << "The " << drum_name(which) << " has " << found << " of its " << kVariantsPerDrum
            << " files; missing: " << joined(missing, ", ") << ".\n";
    }
    if (cymbals_with_problems > 0)
        out << cymbals_with_problems << " of the cymbals' files in '" << printable_path(folder)
            << "' are missing or have problems: fix or replace them, or " << write_new << ".\n";

    // These two ask the folder again instead of using checks. The crash is in both lists, so a kit
    // without its files is refused for --cymbals and for --ride alike.
    const std::string for_cymbals = why_not_played(folder, {drum::hihat_closed, drum::hihat_open, drum::crash});
    const std::string for_ride = why_not_played(folder, {drum::ride, drum::crash});
    out << "--cymbals: " << (for_cymbals.empty() ? "yes" : "no, " + for_cymbals) << ".\n"
        << "--ride: " << (for_ride.empty() ? "yes" : "no, " + for_ride) << ".\n";
    // A kit needs no pedal hi-hat of its own: drumdice plays the closed hat's files for it.
    out << "pedal hi-hat: "
        << (files_found(checks, drum::hihat_pedal) == kVariantsPerDrum
                ? "its own files"
                : "the closed hi-hat's files, the kit lacking its own")
        << ".\n";
    if (!for_cymbals.empty() || !for_ride.empty())
        out << "'drumdice-kit synth " << printable_path(folder)
            << "' writes a kit with every cymbal; import and from-library take them with --hihat-closed, "
               "--hihat-open, --crash and --ride.\n";
    // Flushed so that the table is out before check_command writes its warnings to err.
    out << std::flush;
}
