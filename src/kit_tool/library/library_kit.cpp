// The library kit, in three steps: the plan (which instrument plays each voice, which samples
// become its variants, and their records and levels), the report of it, and the kit files
// written from it. Samples are read and resampled as import reads recordings; one sample
// used by two drums is read once.
#include "kit_tool/library/library_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "score/drum_kit.h"
#include "kit_tool/drum_options.h"
#include "kit_tool/drum_pitch.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/kit_writer.h"
#include "kit_tool/sample_text_writer.h"
#include "kit_tool/library/drum_matching.h"
#include "kit_tool/library/library_importers.h"
#include "kit_tool/library/library_source.h"
#include "kit_tool/library/variant_choice.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

double peak_of(const sample& record)
{
    float p = 0.0f;
    for (const float v : record.left) p = std::max(p, std::fabs(v));
    for (const float v : record.right) p = std::max(p, std::fabs(v));
    return p;
}

// One voice's part of the plan.
struct voice_plan {
    std::size_t instrument = 0;
    variant_choice variants;
    double gain = 1.0;
};

// What the kit will be made from.
struct library_kit_plan {
    const library_importer* importer = nullptr;
    std::unique_ptr<library_source> source;
    // By the enum value of drum: every drum's, and each cymbal's that the library has.
    std::array<std::optional<voice_plan>, kKitVoices> voices;
    // Whether the variants were sounded: their records made and the levels set. Not in a dry
    // run of a library whose importer can plan without them.
    bool sounded = false;
    std::map<std::string, sample> records;  // by variant_name

    const sample_library& library() const { return source->library(); }
};

// The record of one variant, read from its sample file or played as a note; records are kept
// by this name, so each is read or played once.
std::string variant_name(const library_instrument& instrument, const library_sample& s, int velocity)
{
    if (velocity == 0) return sample_identity(s);
    return "key " + std::to_string(instrument.key.value_or(0)) + " at " + std::to_string(velocity);
}

// The record of variant v (0 to 4) of a voice.
const sample& record_of(const library_kit_plan& plan, const voice_plan& voice, std::size_t v)
{
    const library_instrument& instrument = plan.library().instruments[voice.instrument];
    const std::size_t s = voice.variants.samples[v];
    return plan.records.at(variant_name(instrument, instrument.samples[s], voice.variants.velocities[v]));
}

// Sounds the voice's variants, each record once, and levels the voice so that its loudest
// variant peaks at kLibraryPeak.
void sound_voice(library_kit_plan& plan, voice_plan& voice, drum which, std::ostream& warnings)
{
    const library_instrument& instrument = plan.library().instruments[voice.instrument];
    double loudest = 0.0;
    for (std::size_t v = 0; v < kVariantsPerDrum; ++v) {
        const library_sample& s = instrument.samples[voice.variants.samples[v]];
        const int velocity = voice.variants.velocities[v];
        const std::string name = variant_name(instrument, s, velocity);
        auto it = plan.records.find(name);
        if (it == plan.records.end())
            it = plan.records.emplace(name, plan.source->sound(instrument, s, velocity, warnings)).first;
        loudest = std::max(loudest, peak_of(it->second));
    }
    if (loudest == 0.0)
        throw kit_error("the samples of '" + instrument_label(instrument) + "' in '" +
                        printable_path(plan.library().file) + "' are silent; choose another instrument with " +
                        std::string(option_for(which)) + " NAME.");
    voice.gain = kLibraryPeak / loudest;
}

// Opens the library, matches every voice to an instrument and chooses its variants; unless
// this is a dry run the importer can plan without them, sounds the variants and levels each
// voice.
library_kit_plan plan_library_kit(const library_kit_request& request, std::ostream& warnings)
{
    library_kit_plan plan;
    const library_choice choice = choose_importer(request.library, !request.preset.empty());
    plan.importer = choice.importer;
    plan.source = plan.importer->open(choice.file, request.preset);
    const sample_library& library = plan.library();

    std::array<std::optional<std::size_t>, kKitVoices> chosen = match_cymbals(library, request.instruments);
    std::array<std::string, kDrums> drum_requests;
    std::copy_n(request.instruments.begin(), kDrums, drum_requests.begin());
    const std::array<std::size_t, kDrums> drums = match_drums(library, drum_requests);
    std::copy(drums.begin(), drums.end(), chosen.begin());
    plan.sounded = plan.importer->dry_run_sounds || !request.dry_run;

    for (std::size_t d = 0; d < kKitVoices; ++d) {
        if (!chosen[d]) continue;
        voice_plan& voice = plan.voices[d].emplace();
        voice.instrument = *chosen[d];
        const library_instrument& instrument = library.instruments[voice.instrument];
        voice.variants = plan.importer->choose_variants(instrument);
        const auto before = chosen.begin() + static_cast<std::ptrdiff_t>(d);
        if (std::find(chosen.begin(), before, chosen[d]) == before) warn_unapplied(library, instrument, warnings);
        if (plan.sounded) sound_voice(plan, voice, static_cast<drum>(d), warnings);
    }
    return plan;
}

std::string velocities(const library_importer& importer, const library_sample& s)
{
    char text[48];
    if (importer.midi)
        std::snprintf(text, sizeof text, "velocity %d-%d", midi_velocity(s.low_velocity), midi_velocity(s.high_velocity));
    else
        std::snprintf(text, sizeof text, "velocity %.2f-%.2f", s.low_velocity, s.high_velocity);
    std::string out = text;
    if (s.sequence > 1) out += ", round robin " + std::to_string(s.sequence);
    return out;
}

// Which instrument plays each voice, its level, and which sample became which variant.
void report_voice(const library_kit_plan& plan, drum which, std::ostream& out)
{
    const voice_plan& voice = *plan.voices[static_cast<std::size_t>(which)];
    const library_instrument& instrument = plan.library().instruments[voice.instrument];
    out << drum_name(which) << ": '" << instrument_label(instrument) << "', " << instrument.samples.size() << ' '
        << plan.importer->layer_unit << (instrument.samples.size() == 1 ? "" : "s");
    if (plan.sounded) {
        char level[32];
        std::snprintf(level, sizeof level, "%+.1f dB", 20.0 * std::log10(voice.gain));
        out << ", level " << level;
    }
    out << '\n';
    for (int v = 1; v <= kVariantsPerDrum; ++v) {
        const std::size_t i = static_cast<std::size_t>(v - 1);
        const library_sample& s = instrument.samples[voice.variants.samples[i]];
        out << "  " << kit_file_entry(kit_file_index(which, v)).file_name << "  " << printable_path(s.file) << "  ("
            << velocities(*plan.importer, s);
        if (voice.variants.velocities[i] != 0) out << ", played at " << voice.variants.velocities[i];
        out << ")\n";
    }
}

// The notes on the voices the library lacks and on a rack tom that plays both toms.
void report_gaps(const library_kit_request& request, const library_kit_plan& plan,
                 const std::vector<std::string>& not_found, std::ostream& warnings)
{
    const sample_library& library = plan.library();
    if (!not_found.empty()) {
        warnings << "drumdice-kit: note: '" << printable_path(library.file) << "' has no " << listed(not_found, " and ")
                 << " that the kit could tell; the kit is written without, and files of them already in the folder "
                    "are left as they are. Name an instrument with the option to use one."
                 << std::endl;
    }
    const std::size_t tom1 = plan.voices[static_cast<std::size_t>(drum::tom1)]->instrument;
    const std::size_t tom2 = plan.voices[static_cast<std::size_t>(drum::tom2)]->instrument;
    if (tom1 == tom2 && request.instruments[static_cast<std::size_t>(drum::tom1)].empty() &&
        request.instruments[static_cast<std::size_t>(drum::tom2)].empty())
        warnings << "drumdice-kit: note: '" << printable_path(library.file) << "' has one rack tom, '"
                 << instrument_label(library.instruments[tom1])
                 << "'; it plays tom 1 and tom 2. Name another with --tom1 NAME or --tom2 NAME." << std::endl;
}

// Drums whose pitches are out of the kit's order, as the records sound.
void report_pitch_order(const library_kit_plan& plan, std::ostream& warnings)
{
    std::array<pitch_range, kDrums> pitch{};
    for (std::size_t d = 0; d < kDrums; ++d) {
        std::vector<double> pitches;
        for (std::size_t v = 0; v < kVariantsPerDrum; ++v)
            pitches.push_back(drum_pitch_hz(record_of(plan, *plan.voices[d], v), static_cast<drum>(d)));
        pitch[d] = range_of(pitches);
    }
    for (const std::string& problem : pitch_order_problems(pitch))
        warnings << "drumdice-kit: warning: '" << printable_path(plan.library().file) << "': " << problem << '.'
                 << std::endl;
}

// What from-library prints of the plan: the library, each voice, the notes on what it lacks,
// the pitch order where the variants were sounded, and that a dry run wrote nothing.
void report_library_kit(const library_kit_request& request, const library_kit_plan& plan, std::ostream& out,
                        std::ostream& warnings)
{
    const sample_library& library = plan.library();
    out << "Library '" << printable_path(library.file) << "'";
    if (const std::string selection = plan.source->selection(); !selection.empty()) out << ", " << selection;
    out << ": " << library.instruments.size() << " instruments with samples.\n";
    std::vector<std::string> not_found;
    for (const drum_option& o : kVoiceOptions) {
        if (plan.voices[static_cast<std::size_t>(o.which)]) {
            report_voice(plan, o.which, out);
            continue;
        }
        out << drum_name(o.which) << ": none in the library; no files written\n";
        not_found.push_back(std::string(drum_name(o.which)) + " (" + std::string(o.name) + ")");
    }
    report_gaps(request, plan, not_found, warnings);
    if (plan.sounded) report_pitch_order(plan, warnings);
    if (request.dry_run) out << "Dry run: nothing written to '" << printable_path(request.folder) << "'.\n" << std::flush;
}

// The files of every voice the plan has, each variant's record at the voice's level.
void write_library_kit(const library_kit_request& request, const library_kit_plan& plan, std::ostream& out)
{
    const std::vector<std::size_t> files =
        kit_files_where([&](drum which) { return plan.voices[static_cast<std::size_t>(which)].has_value(); });
    std::array<sample, kAllKitFiles> kit;
    for (const std::size_t k : files) {
        const kit_entry& entry = kit_file_entry(k);
        const voice_plan& voice = *plan.voices[static_cast<std::size_t>(entry.which)];
        const sample& record = record_of(plan, voice, static_cast<std::size_t>(entry.variant - 1));
        kit[k].header = record.header;
        kit[k].left.resize(record.left.size());
        kit[k].right.resize(record.right.size());
        for (std::size_t i = 0; i < record.left.size(); ++i) {
            kit[k].left[i] = static_cast<float>(record.left[i] * voice.gain);
            kit[k].right[i] = static_cast<float>(record.right[i] * voice.gain);
        }
    }

    prepare_kit_folder(request.folder);
    write_kit_texts(request.folder, files, [&](std::size_t k) { return sample_file_text(kit[k]); });
    out << "Wrote the " << files.size() << " kit files to '" << printable_path(request.folder) << "'.\n" << std::flush;
}

}  // namespace

void kit_from_library(const library_kit_request& request, std::ostream& out, std::ostream& warnings)
{
    const library_kit_plan plan = plan_library_kit(request, warnings);
    report_library_kit(request, plan, out, warnings);
    if (!request.dry_run) write_library_kit(request, plan, out);
}
