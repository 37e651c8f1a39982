// The library kit. Samples are read and resampled as import reads recordings; one sample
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
#include "kit_tool/library/library_reader.h"
#include "kit_tool/library/soundfont_library.h"
#include "kit_tool/library/soundfont_render.h"
#include "kit_tool/library/variant_choice.h"
#include "text/printable.h"

namespace {

double peak_of(const sample& record)
{
    float p = 0.0f;
    for (const float v : record.left) p = std::max(p, std::fabs(v));
    for (const float v : record.right) p = std::max(p, std::fabs(v));
    return p;
}

int velocity_of(double share) { return static_cast<int>(std::lround(share * 127.0)); }

struct drum_plan {
    std::size_t instrument = 0;
    std::array<std::size_t, kVariantsPerDrum> variants{};
    std::array<int, kVariantsPerDrum> velocities{};  // SoundFonts: each variant's note velocity
    double gain = 1.0;
};

// A SoundFont key's variants. Where five or more of its velocity layers lie in the upper half
// (by their middle velocity), five of them as for any library, each played at its top; else
// five velocities spread evenly over the upper half of the key's velocities, each playing the
// layer the font has there, so that harder strokes sound harder, as a drummer's strong strokes.
void choose_soundfont_variants(const library_instrument& instrument, drum_plan& plan)
{
    const std::vector<library_sample>& layers = instrument.samples;
    const auto upper = std::count_if(layers.begin(), layers.end(),
                                     [](const library_sample& s) { return s.low_velocity + s.high_velocity >= 1.0; });
    if (upper >= kVariantsPerDrum) {
        plan.variants = choose_variants(instrument);
        for (std::size_t v = 0; v < kVariantsPerDrum; ++v)
            plan.velocities[v] = velocity_of(layers[plan.variants[v]].high_velocity);
        return;
    }
    int low = 127;
    int high = 1;
    for (const library_sample& s : layers) {
        low = std::min(low, velocity_of(s.low_velocity));
        high = std::max(high, velocity_of(s.high_velocity));
    }
    const int from = std::max(low, (low + high + 1) / 2);
    for (int v = 0; v < kVariantsPerDrum; ++v) {
        const int velocity = from + ((high - from) * v * 2 + (kVariantsPerDrum - 1)) / (2 * (kVariantsPerDrum - 1));
        // The layer holding the velocity, or, across a gap between layers, the nearest one.
        std::size_t best = 0;
        int best_distance = 1000;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const int distance = std::max({0, velocity_of(layers[i].low_velocity) - velocity,
                                           velocity - velocity_of(layers[i].high_velocity)});
            if (distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        plan.variants[static_cast<std::size_t>(v)] = best;
        plan.velocities[static_cast<std::size_t>(v)] =
            std::clamp(velocity, velocity_of(layers[best].low_velocity), velocity_of(layers[best].high_velocity));
    }
}

// The font, its preset as a library, and its player, made when the first note is played.
struct soundfont_source {
    explicit soundfont_source(const library_kit_request& request)
        : file(request.library), hydra(parse_soundfont(file, request.library)),
          preset(choose_preset(hydra, request.preset, request.library)),
          library(preset_drums(hydra, preset, request.library))
    {
    }
    soundfont_file file;
    soundfont_hydra hydra;
    const soundfont_preset& preset;
    sample_library library;
    std::unique_ptr<soundfont_player> player;
};

std::string velocities(const sample_library& library, const library_sample& s)
{
    char text[48];
    if (library.format == library_format::sfz || library.format == library_format::soundfont)
        std::snprintf(text, sizeof text, "velocity %d-%d", static_cast<int>(std::lround(s.low_velocity * 127.0)),
                      static_cast<int>(std::lround(s.high_velocity * 127.0)));
    else
        std::snprintf(text, sizeof text, "velocity %.2f-%.2f", s.low_velocity, s.high_velocity);
    std::string out = text;
    if (s.sequence > 1) out += ", round robin " + std::to_string(s.sequence);
    return out;
}

// The record of one variant, read from its sample file or played by the SoundFont player;
// records are kept by this name, so each is read or played once.
std::string variant_name(const library_instrument& instrument, const library_sample& s, int velocity)
{
    if (velocity == 0) return sample_identity(s);
    return "key " + std::to_string(instrument.key.value_or(0)) + " at " + std::to_string(velocity);
}

}  // namespace

void kit_from_library(const library_kit_request& request, std::ostream& out, std::ostream& warnings)
{
    std::unique_ptr<soundfont_source> font;
    // A SoundFont is known by its name or, as the player knows it, by its first bytes.
    if (is_soundfont_path(request.library) || starts_as_soundfont(request.library)) {
        font = std::make_unique<soundfont_source>(request);
    } else if (!request.preset.empty()) {
        throw kit_error("--preset chooses a SoundFont's preset, and '" + printable_path(request.library) +
                        "' is not a SoundFont (.sf2 or .sf3); leave --preset out.");
    }
    const sample_library library = font ? font->library : read_library(request.library);
    // Each voice's instrument: every drum's, and each cymbal's that the library has.
    std::array<std::optional<std::size_t>, kKitVoices> chosen = match_cymbals(library, request.instruments);
    std::array<std::string, kDrums> drum_requests;
    std::copy_n(request.instruments.begin(), kDrums, drum_requests.begin());
    const std::array<std::size_t, kDrums> drums = match_drums(library, drum_requests);
    std::copy(drums.begin(), drums.end(), chosen.begin());
    // A dry run of a SoundFont plays no note: the mapping comes from the font's headers alone,
    // and only the levels need the player.
    const bool play = !(font && request.dry_run);

    std::array<drum_plan, kKitVoices> plans;
    std::map<std::string, sample> records;  // by variant_name
    for (std::size_t d = 0; d < kKitVoices; ++d) {
        if (!chosen[d]) continue;
        drum_plan& plan = plans[d];
        plan.instrument = *chosen[d];
        const library_instrument& instrument = library.instruments[plan.instrument];
        if (font)
            choose_soundfont_variants(instrument, plan);
        else
            plan.variants = choose_variants(instrument);
        if (std::find(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(d), chosen[d]) ==
            chosen.begin() + static_cast<std::ptrdiff_t>(d))
            warn_unapplied(library, instrument, warnings);
        if (!play) continue;
        double loudest = 0.0;
        for (std::size_t v = 0; v < kVariantsPerDrum; ++v) {
            const library_sample& s = instrument.samples[plan.variants[v]];
            const std::string name = variant_name(instrument, s, plan.velocities[v]);
            auto it = records.find(name);
            if (it == records.end() && font) {
                if (!font->player)
                    font->player = std::make_unique<soundfont_player>(font->file, font->hydra, font->preset, warnings);
                it = records.emplace(name, font->player->strike(*instrument.key, plan.velocities[v])).first;
            } else if (it == records.end()) {
                it = records.emplace(name, read_library_sample(library, s, warnings)).first;
            }
            loudest = std::max(loudest, peak_of(it->second));
        }
        if (loudest == 0.0)
            throw kit_error("the samples of '" + instrument_label(instrument) + "' in '" + printable_path(library.file) +
                            "' are silent; choose another instrument with " +
                            std::string(option_for(static_cast<drum>(d))) + " NAME.");
        plan.gain = kLibraryPeak / loudest;
    }
    const auto has_voice = [&](drum which) { return chosen[static_cast<std::size_t>(which)].has_value(); };

    out << "Library '" << printable_path(library.file) << "'";
    if (font) out << ", preset " << preset_label(font->preset);
    out << ": " << library.instruments.size() << " instruments with samples.\n";
    const char* const unit = font ? " velocity layer" : " sample";
    std::vector<std::string> not_found;
    for (const drum_option& o : kVoiceOptions) {
        if (!has_voice(o.which)) {
            out << drum_name(o.which) << ": none in the library; no files written\n";
            not_found.push_back(std::string(drum_name(o.which)) + " (" + std::string(o.name) + ")");
            continue;
        }
        const drum_plan& plan = plans[static_cast<std::size_t>(o.which)];
        const library_instrument& instrument = library.instruments[plan.instrument];
        out << drum_name(o.which) << ": '" << instrument_label(instrument) << "', " << instrument.samples.size()
            << unit << (instrument.samples.size() == 1 ? "" : "s");
        if (play) {
            char level[32];
            std::snprintf(level, sizeof level, "%+.1f dB", 20.0 * std::log10(plan.gain));
            out << ", level " << level;
        }
        out << '\n';
        for (int v = 1; v <= kVariantsPerDrum; ++v) {
            const std::size_t i = static_cast<std::size_t>(v - 1);
            const library_sample& s = instrument.samples[plan.variants[i]];
            out << "  " << kit_file_entry(kit_file_index(o.which, v)).file_name << "  " << printable_path(s.file)
                << "  (" << velocities(library, s);
            if (plan.velocities[i] != 0) out << ", played at " << plan.velocities[i];
            out << ")\n";
        }
    }
    if (!not_found.empty()) {
        std::string list;
        for (std::size_t i = 0; i < not_found.size(); ++i)
            list += (i == 0 ? "" : i + 1 == not_found.size() ? " and " : ", ") + not_found[i];
        warnings << "drumdice-kit: note: '" << printable_path(library.file) << "' has no " << list
                 << " that the kit could tell; the kit is written without, and files of them already in the folder "
                    "are left as they are. Name an instrument with the option to use one."
                 << std::endl;
    }
    const std::size_t tom1 = plans[static_cast<std::size_t>(drum::tom1)].instrument;
    const std::size_t tom2 = plans[static_cast<std::size_t>(drum::tom2)].instrument;
    if (tom1 == tom2 && request.instruments[static_cast<std::size_t>(drum::tom1)].empty() &&
        request.instruments[static_cast<std::size_t>(drum::tom2)].empty())
        warnings << "drumdice-kit: note: '" << printable_path(library.file) << "' has one rack tom, '"
                 << instrument_label(library.instruments[tom1])
                 << "'; it plays tom 1 and tom 2. Name another with --tom1 NAME or --tom2 NAME." << std::endl;
    // The record of variant v (0 to 4) of a voice's plan.
    const auto record_of = [&](const drum_plan& plan, std::size_t v) -> const sample& {
        const library_instrument& instrument = library.instruments[plan.instrument];
        return records.at(variant_name(instrument, instrument.samples[plan.variants[v]], plan.velocities[v]));
    };
    if (play) {
        std::array<pitch_range, kDrums> pitch{};
        for (std::size_t d = 0; d < kDrums; ++d) {
            std::vector<double> pitches;
            for (std::size_t v = 0; v < kVariantsPerDrum; ++v) pitches.push_back(drum_pitch_hz(record_of(plans[d], v), static_cast<drum>(d)));
            pitch[d] = range_of(pitches);
        }
        for (const std::string& problem : pitch_order_problems(pitch))
            warnings << "drumdice-kit: warning: '" << printable_path(library.file) << "': " << problem << '.'
                     << std::endl;
    }
    if (request.dry_run) {
        out << "Dry run: nothing written to '" << printable_path(request.folder) << "'.\n" << std::flush;
        return;
    }
    const std::vector<std::size_t> files = kit_files_where(has_voice);
    std::array<sample, kAllKitFiles> kit;
    for (const std::size_t k : files) {
        const kit_entry& entry = kit_file_entry(k);
        const drum_plan& plan = plans[static_cast<std::size_t>(entry.which)];
        const sample& record = record_of(plan, static_cast<std::size_t>(entry.variant - 1));
        kit[k].header = record.header;
        kit[k].left.resize(record.left.size());
        kit[k].right.resize(record.right.size());
        for (std::size_t i = 0; i < record.left.size(); ++i) {
            kit[k].left[i] = static_cast<float>(record.left[i] * plan.gain);
            kit[k].right[i] = static_cast<float>(record.right[i] * plan.gain);
        }
    }

    prepare_kit_folder(request.folder);
    write_kit_texts(request.folder, files, [&](std::size_t k) { return sample_file_text(kit[k]); });
    out << "Wrote the " << files.size() << " kit files to '" << printable_path(request.folder) << "'.\n" << std::flush;
}
