// The preset as drums. A key's sound is every instrument zone, reached through a preset zone,
// whose key and velocity ranges both hold it; the velocities where the same zones sound make
// one layer. A stereo sample is two zones sounding together, so it stays one layer.
#include "kit_tool/library/soundfont_library.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "kit_tool/kit_error.h"
#include "text/printable.h"

namespace {

// General MIDI's drum kits sit in bank 128; program 0 is the standard kit.
constexpr int kDrumBank = 128;
constexpr int kStandardKit = 0;
constexpr int kLowestVelocity = 1;  // a note-on with velocity 0 is a note-off
constexpr int kHighestVelocity = 127;
// Real drum kits layer a few dozen zones on a key; a damaged or hostile font that layers far
// more would take hours to sort out, and is refused.
constexpr std::size_t kMaxZonePairsOnAKey = std::size_t{1} << 18;
constexpr std::size_t kMaxZonesOnAKey = 512;

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "128:0" as a bank and a program.
std::optional<std::pair<int, int>> bank_and_program(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    int bank = -1;
    int program = -1;
    const char* begin = text.data();
    const auto [bank_end, bank_error] = std::from_chars(begin, begin + colon, bank);
    const auto [program_end, program_error] = std::from_chars(begin + colon + 1, begin + text.size(), program);
    if (bank_error != std::errc() || bank_end != begin + colon || program_error != std::errc() ||
        program_end != begin + text.size())
        return std::nullopt;
    return std::pair{bank, program};
}

// A refusal lists this many presets and says how many more there are.
constexpr std::size_t kListedPresets = 40;

// The drum kits of bank 128 first, so that a General MIDI font's kits are in the list ahead
// of its 128 melodic presets; then by bank and program.
std::string preset_list(const soundfont_hydra& font)
{
    std::vector<const soundfont_preset*> sorted;
    for (const soundfont_preset& p : font.presets) sorted.push_back(&p);
    std::stable_sort(sorted.begin(), sorted.end(), [](const soundfont_preset* a, const soundfont_preset* b) {
        return std::tuple{a->bank != kDrumBank, a->bank, a->program} <
               std::tuple{b->bank != kDrumBank, b->bank, b->program};
    });
    std::string list;
    for (std::size_t i = 0; i < sorted.size() && i < kListedPresets; ++i) list += "\n  " + preset_label(*sorted[i]);
    if (sorted.size() > kListedPresets) list += "\n  and " + std::to_string(sorted.size() - kListedPresets) + " more";
    return list;
}

// The zones sounding on one key, each as (preset zone, instrument zone) with its velocities.
struct sounding_zone {
    std::pair<std::size_t, std::size_t> id;
    int low_velocity = 0;
    int high_velocity = 0;
    std::size_t instrument = 0;
    std::size_t sample = 0;
};

[[noreturn]] void too_many_zones(const soundfont_preset& preset, int key, const std::filesystem::path& file)
{
    throw kit_error("'" + printable_path(file) + "' is a damaged SoundFont: its preset " + preset_label(preset) +
                    " layers more than " + std::to_string(kMaxZonesOnAKey) + " zones on key " + std::to_string(key) +
                    "; get the font again or repair it in a SoundFont editor.");
}

std::vector<sounding_zone> zones_on(const soundfont_hydra& font, const soundfont_preset& preset, int key,
                                    const std::filesystem::path& file)
{
    std::vector<sounding_zone> found;
    std::size_t pairs = 0;
    for (std::size_t p = 0; p < preset.zones.size(); ++p) {
        const soundfont_zone& pz = preset.zones[p];
        if (key < pz.low_key || key > pz.high_key) continue;
        const soundfont_instrument& instrument = font.instruments[pz.target];
        pairs += instrument.zones.size();
        if (pairs > kMaxZonePairsOnAKey) too_many_zones(preset, key, file);
        for (std::size_t i = 0; i < instrument.zones.size(); ++i) {
            const soundfont_zone& iz = instrument.zones[i];
            if (key < iz.low_key || key > iz.high_key) continue;
            const int low = std::max({pz.low_velocity, iz.low_velocity, kLowestVelocity});
            const int high = std::min({pz.high_velocity, iz.high_velocity, kHighestVelocity});
            if (low <= high) found.push_back({{p, i}, low, high, pz.target, iz.target});
        }
        if (found.size() > kMaxZonesOnAKey) too_many_zones(preset, key, file);
    }
    return found;
}

std::string name_or(const std::string& name, const char* otherwise) { return name.empty() ? otherwise : name; }

// The names, each once, in the order first met.
std::string joined(const std::vector<std::string>& names)
{
    std::vector<std::string_view> said;
    std::string out;
    for (const std::string& n : names) {
        if (std::find(said.begin(), said.end(), n) != said.end()) continue;
        said.push_back(n);
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

}  // namespace

std::string preset_label(const soundfont_preset& preset)
{
    return std::to_string(preset.bank) + ":" + std::to_string(preset.program) + " '" + printable(preset.name) + "'";
}

const soundfont_preset& choose_preset(const soundfont_hydra& font, std::string_view wanted,
                                      const std::filesystem::path& file)
{
    // Appended rather than added, which g++ 12 warns about.
    std::string quoted = "'";
    quoted.append(printable_path(file)).append("'");
    if (font.presets.empty()) throw kit_error(quoted + " holds no presets; give a SoundFont with a drum kit.");
    if (!wanted.empty()) {
        const std::optional<std::pair<int, int>> number = bank_and_program(wanted);
        for (const soundfont_preset& p : font.presets)
            if ((number && p.bank == number->first && p.program == number->second) ||
                (!number && lower(p.name) == lower(wanted)))
                return p;
        throw kit_error(quoted + " has no preset '" + printable(wanted) +
                        "'; name one with --preset NAME or --preset BANK:PROGRAM. Its presets:" + preset_list(font));
    }
    if (font.presets.size() == 1) return font.presets.front();
    for (const soundfont_preset& p : font.presets)
        if (p.bank == kDrumBank && p.program == kStandardKit) return p;
    throw kit_error(quoted + " has " + std::to_string(font.presets.size()) +
                    " presets and no General MIDI standard kit (bank 128, program 0); name the drum kit with "
                    "--preset NAME or --preset BANK:PROGRAM. Its presets:" +
                    preset_list(font));
}

sample_library preset_drums(const soundfont_hydra& font, const soundfont_preset& preset,
                            const std::filesystem::path& file)
{
    sample_library library;
    library.format = library_format::soundfont;
    library.file = file;
    library.folder = file.parent_path();
    for (int key = 0; key <= 127; ++key) {
        const std::vector<sounding_zone> zones = zones_on(font, preset, key, file);
        if (zones.empty()) continue;

        // Cut the velocities where any zone starts or ends; neighbouring pieces with the same
        // zones are one layer.
        std::set<int> edges{kHighestVelocity + 1};
        for (const sounding_zone& z : zones) {
            edges.insert(z.low_velocity);
            edges.insert(z.high_velocity + 1);
        }
        library_instrument instrument;
        instrument.key = key;
        std::vector<std::pair<std::size_t, std::size_t>> previous;
        std::vector<std::string> instrument_names;
        std::vector<std::string> loudest_names;
        for (auto edge = edges.begin(); std::next(edge) != edges.end(); ++edge) {
            const int low = *edge;
            const int high = *std::next(edge) - 1;
            std::vector<std::pair<std::size_t, std::size_t>> ids;
            std::vector<std::string> sample_names;
            for (const sounding_zone& z : zones) {
                if (z.low_velocity > low || z.high_velocity < high) continue;
                ids.push_back(z.id);
                sample_names.push_back(name_or(font.sample_names[z.sample], "unnamed sample"));
                instrument_names.push_back(name_or(font.instruments[z.instrument].name, "unnamed instrument"));
            }
            if (ids.empty()) continue;
            if (ids == previous && !instrument.samples.empty() &&
                std::lround(instrument.samples.back().high_velocity * 127.0) == low - 1) {
                instrument.samples.back().high_velocity = high / 127.0;
                continue;
            }
            previous = ids;
            loudest_names = sample_names;
            instrument.samples.push_back({joined(sample_names), low / 127.0, high / 127.0, 1});
        }
        instrument.name = joined(instrument_names) + ": " + joined(loudest_names);
        library.instruments.push_back(std::move(instrument));
    }
    return library;
}
