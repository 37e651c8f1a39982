// Matching by name follows what drum libraries call their instruments: "Kick", "Bass Drum",
// "BD"; "Snare" but never its rim shots, side sticks, rolls or snares-off hits; toms named
// high or 1, mid or 2, low or floor.
#include "kit/library/drum_matching.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "kit/drum_options.h"
#include "kit/kit_error.h"
#include "kit/library/sfz_reader.h"

namespace {

// The General MIDI percussion keys of each drum, by the drum's enum value (bass drum, tom 1,
// tom 2, floor tom, snare), the usual one first.
constexpr std::array<std::array<int, 2>, kDrums> kGeneralMidiKeys = {{
    {35, 36},  // acoustic bass drum, bass drum 1
    {50, 48},  // high tom, hi-mid tom
    {47, 45},  // low-mid tom, low tom
    {43, 41},  // high floor tom, low floor tom
    {38, 40},  // acoustic snare, electric snare
}};

bool has(const std::vector<std::string>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool names_kick(const std::vector<std::string>& w)
{
    if (has(w, "kick") || has(w, "bd") || has(w, "bassdrum") || has(w, "kickdrum")) return true;
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "bass" && w[i + 1] == "drum") return true;
    return false;
}

bool names_snare(const std::vector<std::string>& w)
{
    return has(w, "snare") && !has(w, "rim") && !has(w, "rimshot") && !has(w, "roll") && !has(w, "off") &&
           !has(w, "sidestick") && !(has(w, "side") && has(w, "stick"));
}

enum class tom_kind { none, high, mid, floor, unnamed };

tom_kind tom_of(const std::vector<std::string>& w)
{
    if (!has(w, "tom")) return tom_kind::none;
    if (has(w, "mid") || has(w, "middle")) return tom_kind::mid;
    if (has(w, "floor") || has(w, "low") || has(w, "lo")) return tom_kind::floor;
    if (has(w, "high") || has(w, "hi") || has(w, "1")) return tom_kind::high;
    if (has(w, "2")) return tom_kind::mid;
    return tom_kind::unnamed;
}

bool fits(drum which, const std::vector<std::string>& words)
{
    switch (which) {
    case drum::bass: return names_kick(words);
    case drum::snare: return names_snare(words);
    case drum::tom1: return tom_of(words) == tom_kind::high;
    case drum::tom2: return tom_of(words) == tom_kind::mid;
    case drum::floor_tom: return tom_of(words) == tom_kind::floor;
    }
    return false;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string what_the_drum_is(drum which)
{
    switch (which) {
    case drum::bass: return "the bass drum (no name says kick, bass drum or bd)";
    case drum::snare: return "the snare (no name says snare without rim, side stick, roll or off)";
    case drum::tom1: return "tom 1 (no tom's name says high, hi or 1)";
    case drum::tom2: return "tom 2 (no tom's name says mid or 2)";
    case drum::floor_tom: return "the floor tom (no tom's name says floor or low)";
    }
    return {};
}

class matcher {
public:
    explicit matcher(const sample_library& library) : library_(library) {}

    std::size_t requested(drum which, const std::string& name) const
    {
        const std::string wanted = lower(name);
        const std::optional<int> key =
            library_.format == library_format::sfz ? parse_key(wanted) : std::optional<int>();
        for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
            const library_instrument& instrument = library_.instruments[i];
            if ((key && instrument.key == key) || lower(instrument.name) == wanted) return i;
        }
        throw kit_error("'" + library_.file.string() + "' has no instrument '" + name + "' (asked for with " +
                        std::string(option_for(which)) + "); " + choose_from());
    }

    std::size_t automatic(drum which) const
    {
        if (library_.format == library_format::sfz)
            for (const int key : kGeneralMidiKeys[static_cast<std::size_t>(which)])
                for (std::size_t i = 0; i < library_.instruments.size(); ++i)
                    if (library_.instruments[i].key == key) return i;

        std::vector<std::size_t> candidates;
        bool unnamed_toms = false;
        for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
            const std::vector<std::string> words = name_words(library_.instruments[i].name);
            if (fits(which, words)) candidates.push_back(i);
            unnamed_toms = unnamed_toms || tom_of(words) == tom_kind::unnamed;
        }
        const bool rack_tom = which == drum::tom1 || which == drum::tom2;
        if (rack_tom && (candidates.size() > 1 || (candidates.empty() && unnamed_toms))) {
            std::string toms;
            for (std::size_t i = 0; i < library_.instruments.size(); ++i)
                if (tom_of(name_words(library_.instruments[i].name)) != tom_kind::none)
                    toms += (toms.empty() ? "'" : ", '") + instrument_label(library_.instruments[i]) + "'";
            throw kit_error("cannot tell the rack toms of '" + library_.file.string() + "' apart (its toms: " + toms +
                            "); name tom 1 and tom 2 with --tom1 NAME and --tom2 NAME. " + choose_from());
        }
        if (candidates.empty())
            throw kit_error("cannot tell which instrument of '" + library_.file.string() + "' is " +
                            what_the_drum_is(which) + "; name it with " + std::string(option_for(which)) + " NAME. " +
                            choose_from());
        return candidates.front();
    }

private:
    std::string choose_from() const
    {
        std::string list = library_.format == library_format::sfz
                               ? "NAME is an instrument's key (a number or a note such as c2) or its name:"
                               : "NAME is one of the library's instruments:";
        for (const library_instrument& instrument : library_.instruments) list += "\n  " + instrument_label(instrument);
        if (library_.instruments.empty()) list += " it has none with samples.";
        return list;
    }

    const sample_library& library_;
};

}  // namespace

std::vector<std::string> name_words(std::string_view name)
{
    std::vector<std::string> words;
    std::string word;
    char previous = '\0';
    for (const char raw : name) {
        const unsigned char c = static_cast<unsigned char>(raw);
        if (std::isalnum(c) == 0) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            previous = '\0';
            continue;
        }
        const unsigned char p = static_cast<unsigned char>(previous);
        const bool boundary = previous != '\0' && ((std::isdigit(c) != 0) != (std::isdigit(p) != 0) ||
                                                   (std::isupper(c) != 0 && std::islower(p) != 0));
        if (boundary) {
            words.push_back(std::move(word));
            word.clear();
        }
        word += static_cast<char>(std::tolower(c));
        previous = raw;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::array<std::size_t, kDrums> match_drums(const sample_library& library,
                                            const std::array<std::string, kDrums>& requested)
{
    const matcher match(library);
    std::array<std::size_t, kDrums> chosen{};
    for (const drum_option& o : kDrumOptions) {
        const std::size_t d = static_cast<std::size_t>(o.which);
        chosen[d] = requested[d].empty() ? match.automatic(o.which) : match.requested(o.which, requested[d]);
    }
    return chosen;
}
