// The run's kit: what its loading prints and which records each voice plays.
#include "audio/run_kit.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "audio/kit_problems.h"
#include "text/printable.h"

namespace {

// The flush matters because a bare '\n' can sit in the stream's buffer, and the progress line
// should be seen to end before any problem is reported.
void line_break(std::ostream& out) { out << '\n' << std::flush; }

// "drumdice: kit file 'NAME' PROBLEM." for each problem of the loaded files.
void add_problems(std::vector<std::string>& problems, const kit_entry& entry, const sample_file_report& report,
                  const sample& record)
{
    for (const std::string& problem : sample_file_problems(report, record))
        problems.push_back(std::string("drumdice: kit file '") + entry.file_name + "' " + problem + ".");
}

// A cymbal's five records: its own, or for an optional cymbal the plan does not load, its stand-in's.
std::array<const sample*, kVariantsPerDrum> cymbal_records(const run_kit& kit, const track_plan& plan, drum which)
{
    if (is_optional_cymbal(which) &&
        std::find(plan.cymbal_files.begin(), plan.cymbal_files.end(), which) == plan.cymbal_files.end())
        which = stand_in_for(which);
    return cymbal_variants(kit.cymbals, which);
}

}  // namespace

void finish_loading(const run_kit& kit, kit_load& loading, const std::filesystem::path& folder, std::ostream& out,
                    std::ostream& err, const std::vector<drum>& cymbals)
{
    out << "Loading drum samples." << std::flush;
    loading.wait([&](int k) {
        // With 25 files, k = 4, 9, 14 and 19 each print "." and k = 24 prints ".done.". Each mark
        // is flushed at once, as the line has no end yet and would otherwise show only when
        // loading is over.
        if (k % 5 == 4) out << (k == kKitFiles - 1 ? ".done." : ".") << std::flush;
    });
    line_break(out);

    // The reports and records are read only from here on, after the wait, since the loading fills
    // them until then.
    std::vector<std::string> problems;
    int opened = 0;
    for (int k = 0; k < kKitFiles; ++k) {
        // Adds 1 for a drum file that opened, else 0. Cymbal files are not counted, so a kit with
        // only cymbals still gets the silent-track message.
        opened += kit.drum_reports[k].opened;
        add_problems(problems, kKitLoadOrder[k], kit.drum_reports[k], kit.drums[k]);
    }
    for (const int k : cymbal_files_of(cymbals))
        add_problems(problems, kCymbalLoadOrder[k], kit.cymbal_reports[k], kit.cymbals[k]);
    // When no drum file opened, one message replaces the collected problems, which would repeat
    // the same failure for file after file. The folder only changes the wording.
    if (opened == 0 && folder.empty()) {
        err << "drumdice: none of the 25 kit files could be opened in this folder, so the track is silent; "
               "make a kit here with 'drumdice-kit synth .' or run drumdice in a folder that holds one."
            << std::endl;
    } else if (opened == 0) {
        err << "drumdice: none of the 25 kit files could be opened in '" << printable_path(folder)
            << "', so the track is silent; make a kit there with 'drumdice-kit synth DIR' or name another with --kit."
            << std::endl;
    } else {
        // Drum problems come first, then the cymbals', both in the order gathered above; the
        // advice follows once, however many there are.
        for (const std::string& problem : problems) err << problem << '\n';
        if (!problems.empty())
            err << "drumdice: check the kit with 'drumdice-kit check', or make a new one with 'drumdice-kit synth DIR'."
                << '\n';
        err << std::flush;
    }
}

// The pointers lead into the kit's own arrays, so the kit must stay alive and in place while a
// track uses them.
std::array<const sample*, 2 * kOpenVariants> voice_variants(const run_kit& kit, const track_plan& plan, voice which)
{
    std::array<const sample*, 2 * kOpenVariants> variants{};
    const voice_entry& v = voice_of(which);
    if (!is_cymbal(v.strike)) {
        // A drum's five records lie side by side in load order, so the first one's index finds
        // them all; the open half stays null.
        const sample* const first = &kit.drums[static_cast<std::size_t>(first_variant(v.strike))];
        for (int k = 0; k < kVariantsPerDrum; ++k) variants[static_cast<std::size_t>(k)] = first + k;
        return variants;
    }
    const auto closed = cymbal_records(kit, plan, v.strike);
    const auto open = cymbal_records(kit, plan, v.open_strike);
    std::copy(closed.begin(), closed.end(), variants.begin());
    // Open records start at index kOpenVariants, the bound from which the renderer treats a hit as
    // open and lets the next one choke it.
    std::copy(open.begin(), open.end(), variants.begin() + kOpenVariants);
    return variants;
}

const char* kit_file_name_of(const run_kit& kit, const sample* record)
{
    const auto index_in = [record](const auto& records) -> std::ptrdiff_t {
        const std::ptrdiff_t k = record - records.data();
        return k >= 0 && k < static_cast<std::ptrdiff_t>(records.size()) ? k : -1;
    };
    // Records and load order share their index: record k of the array was read from entry k.
    if (const std::ptrdiff_t k = index_in(kit.drums); k >= 0)
        return kKitLoadOrder[static_cast<std::size_t>(k)].file_name;
    if (const std::ptrdiff_t k = index_in(kit.cymbals); k >= 0)
        return kCymbalLoadOrder[static_cast<std::size_t>(k)].file_name;
    return nullptr;
}
