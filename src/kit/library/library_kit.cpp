// The library kit. Samples are read and resampled as import reads recordings; one sample
// used by two drums is read once.
#include "kit/library/library_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "audio/drum_kit.h"
#include "kit/drum_options.h"
#include "kit/kit_error.h"
#include "kit/kit_writer.h"
#include "kit/library/drum_matching.h"
#include "kit/library/library_reader.h"
#include "kit/library/variant_choice.h"
#include "text/printable.h"

namespace {

double peak_of(const sample& record)
{
    float p = 0.0f;
    for (const float v : record.left) p = std::max(p, std::fabs(v));
    for (const float v : record.right) p = std::max(p, std::fabs(v));
    return p;
}

std::string velocities(const sample_library& library, const library_sample& s)
{
    char text[48];
    if (library.format == library_format::sfz)
        std::snprintf(text, sizeof text, "velocity %d-%d", static_cast<int>(std::lround(s.low_velocity * 127.0)),
                      static_cast<int>(std::lround(s.high_velocity * 127.0)));
    else
        std::snprintf(text, sizeof text, "velocity %.2f-%.2f", s.low_velocity, s.high_velocity);
    std::string out = text;
    if (s.sequence > 1) out += ", round robin " + std::to_string(s.sequence);
    return out;
}

struct drum_plan {
    std::size_t instrument = 0;
    std::array<std::size_t, kVariantsPerDrum> variants{};
    double gain = 1.0;
};

}  // namespace

void kit_from_library(const library_kit_request& request, std::ostream& out, std::ostream& warnings)
{
    const sample_library library = read_library(request.library);
    const std::array<std::size_t, kDrums> chosen = match_drums(library, request.instruments);

    std::array<drum_plan, kDrums> plans;
    std::map<std::string, sample> records;  // by sample_identity
    for (std::size_t d = 0; d < kDrums; ++d) {
        drum_plan& plan = plans[d];
        plan.instrument = chosen[d];
        const library_instrument& instrument = library.instruments[plan.instrument];
        plan.variants = choose_variants(instrument);
        if (std::find(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(d), chosen[d]) ==
            chosen.begin() + static_cast<std::ptrdiff_t>(d))
            warn_unapplied(library, instrument, warnings);
        double loudest = 0.0;
        for (const std::size_t s : plan.variants) {
            const std::string identity = sample_identity(instrument.samples[s]);
            auto it = records.find(identity);
            if (it == records.end())
                it = records.emplace(identity, read_library_sample(library, instrument.samples[s], warnings)).first;
            loudest = std::max(loudest, peak_of(it->second));
        }
        if (loudest == 0.0)
            throw kit_error("the samples of '" + instrument_label(instrument) + "' in '" + printable_path(library.file) +
                            "' are silent; choose another instrument with " +
                            std::string(option_for(static_cast<drum>(d))) + " NAME.");
        plan.gain = kLibraryPeak / loudest;
    }

    std::array<sample, kKitFiles> kit;
    for (std::size_t k = 0; k < kKitFiles; ++k) {
        const kit_entry& entry = kKitLoadOrder[k];
        const drum_plan& plan = plans[static_cast<std::size_t>(entry.which)];
        const library_sample& source =
            library.instruments[plan.instrument].samples[plan.variants[static_cast<std::size_t>(entry.variant - 1)]];
        const sample& record = records.at(sample_identity(source));
        kit[k].header = record.header;
        kit[k].left.resize(record.left.size());
        kit[k].right.resize(record.right.size());
        for (std::size_t i = 0; i < record.left.size(); ++i) {
            kit[k].left[i] = static_cast<float>(record.left[i] * plan.gain);
            kit[k].right[i] = static_cast<float>(record.right[i] * plan.gain);
        }
    }

    out << "Library '" << printable_path(library.file) << "': " << library.instruments.size() << " instruments with samples.\n";
    for (const drum_option& o : kDrumOptions) {
        const drum_plan& plan = plans[static_cast<std::size_t>(o.which)];
        const library_instrument& instrument = library.instruments[plan.instrument];
        char level[32];
        std::snprintf(level, sizeof level, "%+.1f dB", 20.0 * std::log10(plan.gain));
        out << drum_name(o.which) << ": '" << instrument_label(instrument) << "', " << instrument.samples.size()
            << (instrument.samples.size() == 1 ? " sample" : " samples") << ", level " << level << '\n';
        for (int v = 1; v <= kVariantsPerDrum; ++v) {
            const library_sample& s = instrument.samples[plan.variants[static_cast<std::size_t>(v - 1)]];
            out << "  " << kKitLoadOrder[static_cast<std::size_t>(first_variant(o.which) + v - 1)].file_name << "  "
                << printable_path(s.file) << "  (" << velocities(library, s) << ")\n";
        }
    }
    if (request.dry_run) {
        out << "Dry run: nothing written to '" << printable_path(request.folder) << "'.\n" << std::flush;
        return;
    }
    prepare_kit_folder(request.folder);
    write_kit(request.folder, kit);
    out << "Wrote the 25 kit files to '" << printable_path(request.folder) << "'.\n" << std::flush;
}
