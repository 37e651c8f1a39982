// Matching by name follows what drum libraries call their instruments: "Kick", "Bass Drum",
// "BD"; "Snare" but never its rim shots, side sticks, rolls or snares-off hits; toms named
// high or 1, mid or 2, low or floor. A name that says cymbal, hi-hat or small percussion
// outweighs every key and name: libraries put such sounds on drum keys (a crash's choke on
// General MIDI's high tom), and a cymbal must never play a drum.
#include "kit_tool/library/drum_matching.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "kit_tool/drum_options.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/library_importers.h"
#include "kit_tool/library/sfz_reader.h"
#include "text/printable.h"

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

bool has_pair(const std::vector<std::string>& w, std::string_view first, std::string_view second)
{
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == first && w[i + 1] == second) return true;
    return false;
}

// Words of cymbals, hi-hats and the small percussion that General MIDI and drum libraries
// keep beside the drums, singular and plural, with the usual short forms (hh, chh, tamb).
constexpr std::string_view kNotADrumWords[] = {
    "crash",    "crashes",   "ride",       "rides",      "splash",    "splashes", "china",    "chinas",
    "cymbal",   "cymbals",   "cym",        "cyms",       "hat",       "hats",     "hihat",    "hihats",
    "hh",       "chh",       "ohh",        "phh",        "bell",      "bells",    "cowbell",  "cowbells",
    "tambourine", "tambourines", "tamb",   "tambo",      "clap",      "claps",    "handclap", "handclaps",
    "shaker",   "shakers",   "choke",      "choked",     "cabasa",    "maraca",   "maracas",  "triangle",
    "triangles", "guiro",    "agogo",      "agogos",     "whistle",   "whistles", "vibraslap", "woodblock",
    "woodblocks", "block",   "blocks",     "clave",      "claves",    "castanet", "castanets", "sizzle",
    "gong",     "tamtam",    "chime",      "chimes",     "jingle",    "sleigh",   "cuica",    "ratchet",
};

bool says_not_a_drum(const std::vector<std::string>& w)
{
    for (const std::string_view word : kNotADrumWords)
        if (has(w, word)) return true;
    return false;
}

// A drum's other strokes: its edge, its rim, a side or cross stick. They play the drum only
// where no plain stroke of it is there.
bool says_articulation(const std::vector<std::string>& w)
{
    return has(w, "edge") || has(w, "rim") || has(w, "rimshot") || has(w, "rimclick") || has(w, "sidestick") ||
           has(w, "crossstick") || has_pair(w, "side", "stick") || has_pair(w, "cross", "stick");
}

// SoundFont names stop at 20 bytes, which leaves "43-Ludwig16FloorTomEdge" as
// "43-Ludwig16FloorTomE": a name of that length ending in the start of "edge" says edge.
constexpr std::size_t kSoundFontNameBytes = 20;

std::vector<std::string> words_of_sample_names(const std::string& names)
{
    std::vector<std::string> words;
    for (std::size_t begin = 0; begin <= names.size();) {
        const std::size_t end = std::min(names.find(", ", begin), names.size());
        const std::string_view name = std::string_view(names).substr(begin, end - begin);
        std::vector<std::string> more = name_words(name);
        if (name.size() == kSoundFontNameBytes && !more.empty() && more.back().size() < 4 &&
            std::string_view("edge").starts_with(more.back()))
            more.back() = "edge";
        words.insert(words.end(), more.begin(), more.end());
        begin = end + 2;
    }
    return words;
}

// Whether says() holds for the words of anything that names the instrument: its own name or
// one of its samples' file names (in a SoundFont, the names it gives its samples, joined by
// ", "). Each name is looked at alone, and a file name shared by many samples once.
template <class Says>
bool any_name_says(const library_instrument& instrument, Says says)
{
    if (says(name_words(instrument.name))) return true;
    const std::filesystem::path* previous = nullptr;
    for (const library_sample& s : instrument.samples) {
        if (previous != nullptr && *previous == s.file) continue;
        previous = &s.file;
        if (says(words_of_sample_names(s.file.filename().string()))) return true;
    }
    return false;
}

bool names_kick(const std::vector<std::string>& w)
{
    return has(w, "kick") || has(w, "bd") || has(w, "bassdrum") || has(w, "kickdrum") || has_pair(w, "bass", "drum");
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
    case drum::hihat_closed:
    case drum::hihat_open:
    case drum::crash:
    case drum::ride:
    case drum::hihat_pedal: return false;  // cymbals are matched on their own (match_cymbals)
    }
    return false;
}

// The General MIDI keys of each cymbal, the usual one first; 0 for none.
constexpr std::array<int, 3> general_midi_keys(drum which)
{
    switch (which) {
    case drum::hihat_closed: return {42, 44, 0};  // closed hi-hat, pedal hi-hat
    case drum::hihat_open: return {46, 0, 0};
    case drum::crash: return {49, 57, 55};  // crash 1, crash 2, splash
    case drum::ride: return {51, 59, 0};    // ride 1, ride 2
    case drum::hihat_pedal: return {44, 0, 0};
    default: return {0, 0, 0};
    }
}

bool says_hat(const std::vector<std::string>& w)
{
    return has(w, "hat") || has(w, "hats") || has(w, "hihat") || has(w, "hh") || has(w, "chh") || has(w, "ohh");
}

bool says_open(const std::vector<std::string>& w) { return has(w, "open") || has(w, "opened") || has(w, "ohh"); }
bool says_closed(const std::vector<std::string>& w) { return has(w, "closed") || has(w, "close") || has(w, "chh"); }
// The foot's hat: "Hihat Pedal", "HH Foot", "PHH".
bool says_pedal(const std::vector<std::string>& w)
{
    return has(w, "phh") || (says_hat(w) && (has(w, "pedal") || has(w, "foot")));
}

// Words of a drum: such an instrument never plays a cymbal.
bool says_drum(const std::vector<std::string>& w)
{
    return names_kick(w) || has(w, "snare") || tom_of(w) != tom_kind::none;
}

bool fits_cymbal(drum which, const std::vector<std::string>& w)
{
    if (says_drum(w)) return false;
    switch (which) {
    // A hat that says neither open nor closed ("HiHat") is the closed one, the stroke that
    // keeps time.
    case drum::hihat_closed: return says_hat(w) && (says_closed(w) || !says_open(w));
    case drum::hihat_open: return says_hat(w) && says_open(w);
    case drum::hihat_pedal: return says_pedal(w);
    case drum::crash: return has(w, "crash") || has(w, "crashes");
    case drum::ride: return has(w, "ride") || has(w, "rides");
    default: return false;
    }
}

// A cymbal's other strokes and its lesser cousins: they play it only where no plain one is
// there. A crash-ride counts as a stroke of each; a pedal or half-open hat as one of the hats,
// and a half-open or open pedal stroke (the foot's splash) as one of the pedal hat.
bool cymbal_articulation(drum which, const std::vector<std::string>& w)
{
    if (has(w, "bell") || has(w, "bells") || has(w, "cup") || has(w, "choke") || has(w, "choked") ||
        has(w, "splash") || has(w, "china") || has(w, "chinas") || has(w, "edge") || has(w, "mute") ||
        has(w, "muted") || has(w, "stop") || has(w, "grab") || has(w, "swish"))
        return true;
    switch (which) {
    case drum::hihat_closed:
    case drum::hihat_open:
        return has(w, "pedal") || has(w, "foot") || has(w, "semi") || has(w, "semiopen") || has(w, "half") ||
               has(w, "halfopen") || has(w, "loose") || has(w, "tight");
    case drum::hihat_pedal:
        return says_open(w) || has(w, "semi") || has(w, "semiopen") || has(w, "half") || has(w, "halfopen") ||
               has(w, "loose");
    case drum::crash: return has(w, "ride");
    case drum::ride: return has(w, "crash");
    default: return false;
    }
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
    case drum::hihat_closed:
    case drum::hihat_open:
    case drum::crash:
    case drum::ride:
    case drum::hihat_pedal: return drum_name(which);
    }
    return {};
}

// Where the format's instruments sit on MIDI keys (its row in the importers' table says so), the
// keys decide before the names.
bool keyed(library_format format) { return importer_of(format).midi; }

bool rack_tom(drum which) { return which == drum::tom1 || which == drum::tom2; }

class matcher {
public:
    // Each instrument's names are read once: an instrument may hold many thousand samples,
    // and every drum asks about it.
    explicit matcher(const sample_library& library) : library_(library)
    {
        for (const library_instrument& instrument : library.instruments) {
            vetoed_.push_back(any_name_says(instrument, says_not_a_drum));
            articulation_.push_back(any_name_says(instrument, says_articulation));
        }
    }

    std::size_t requested(drum which, const std::string& name) const
    {
        const std::string wanted = lower(name);
        const std::optional<int> key = keyed(library_.format) ? parse_key(wanted) : std::optional<int>();
        for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
            const library_instrument& instrument = library_.instruments[i];
            if ((key && instrument.key == key) || lower(instrument.name) == wanted) return i;
        }
        throw kit_error("'" + printable_path(library_.file) + "' has no instrument '" + printable(name) +
                        "' (asked for with " + std::string(option_for(which)) + "); " + choose_from());
    }

    // The drum's instrument by key (in SFZ and SoundFonts) or else by name, never one whose
    // names veto it, a plain stroke before an articulation. Rack toms are left to rack_toms().
    std::optional<std::size_t> automatic(drum which) const
    {
        if (rack_tom(which)) return std::nullopt;
        if (keyed(library_.format))
            for (const bool allow_articulation : {false, true})
                for (const int key : kGeneralMidiKeys[static_cast<std::size_t>(which)])
                    for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
                        const library_instrument& instrument = library_.instruments[i];
                        if (instrument.key == key && !vetoed(instrument) &&
                            (allow_articulation || !articulation(instrument)))
                            return i;
                    }
        if (const std::optional<std::size_t> named = by_name(which)) return named;
        throw kit_error("cannot tell which instrument of '" + printable_path(library_.file) + "' is " +
                        what_the_drum_is(which) + "; name it with " + std::string(option_for(which)) + " NAME. " +
                        choose_from());
    }

    // The rack toms not named by the user, once the other drums are chosen. By key: tom 1 on
    // 50 or 48, tom 2 on 47 or 45, and where one of them is missing the next rack tom key
    // down, so that tom 1 stays the higher. Else by name. A kit with one rack tom plays it for
    // both; toms the names cannot place (a plain "Tom" beside a "Tom 1") are refused, listed.
    void rack_toms(std::array<std::optional<std::size_t>, kDrums>& found) const
    {
        std::optional<std::size_t>& tom1 = found[static_cast<std::size_t>(drum::tom1)];
        std::optional<std::size_t>& tom2 = found[static_cast<std::size_t>(drum::tom2)];
        if (tom1 && tom2) return;
        if (keyed(library_.format)) {
            const std::array<int, 2>& tom1_keys = kGeneralMidiKeys[static_cast<std::size_t>(drum::tom1)];
            const std::array<int, 2>& tom2_keys = kGeneralMidiKeys[static_cast<std::size_t>(drum::tom2)];
            const std::array<int, 4> rack_keys = {tom1_keys[0], tom1_keys[1], tom2_keys[0], tom2_keys[1]};
            // The rack toms on their keys, highest tom first.
            std::vector<std::size_t> by_key;
            for (const int key : rack_keys)
                for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
                    const library_instrument& instrument = library_.instruments[i];
                    if (instrument.key == key && !vetoed(instrument) && !articulation(instrument)) {
                        by_key.push_back(i);
                        break;
                    }
                }
            // The first of by_key from position from on, other than other, sitting on one of keys.
            const auto first = [&](std::span<const int> keys, std::optional<std::size_t> other,
                                   std::size_t from) -> std::optional<std::size_t> {
                for (std::size_t n = from; n < by_key.size(); ++n)
                    if (by_key[n] != other &&
                        std::find(keys.begin(), keys.end(), *library_.instruments[by_key[n]].key) != keys.end())
                        return by_key[n];
                return std::nullopt;
            };
            if (!tom1) tom1 = first(tom1_keys, tom2, 0);
            if (!tom1) tom1 = first(rack_keys, tom2, 0);
            if (!tom2) {
                const auto at = std::find(by_key.begin(), by_key.end(), tom1);
                tom2 = first(tom2_keys, tom1, 0);
                if (!tom2)
                    tom2 = first(rack_keys, tom1,
                                 at == by_key.end() ? 0 : static_cast<std::size_t>(at - by_key.begin()) + 1);
            }
        }
        if (!tom1) tom1 = by_name(drum::tom1);
        if (!tom2) tom2 = by_name(drum::tom2);
        if (tom1 && tom2) return;

        std::vector<std::size_t> others;
        for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
            const library_instrument& instrument = library_.instruments[i];
            const tom_kind kind = tom_of(name_words(instrument.name));
            if (kind == tom_kind::none || kind == tom_kind::floor || vetoed(instrument) || articulation(instrument) ||
                std::find(found.begin(), found.end(), i) != found.end())
                continue;
            others.push_back(i);
        }
        if (others.size() > (tom1 || tom2 ? 0u : 1u)) throw toms_apart();
        if (!tom1 && !tom2 && others.empty())
            throw kit_error("cannot tell which instrument of '" + printable_path(library_.file) + "' is " +
                            what_the_drum_is(drum::tom1) + "; name it with --tom1 NAME. " + choose_from());
        const std::size_t only = tom1 ? *tom1 : tom2 ? *tom2 : others.front();
        tom1 = only;
        tom2 = only;
    }

    // The cymbal's instrument by key (in SFZ and SoundFonts) or else by name, a plain one
    // before another stroke; nothing when the library has none.
    std::optional<std::size_t> cymbal(drum which) const
    {
        const auto other_stroke = [&](std::size_t i) {
            return any_name_says(library_.instruments[i],
                                 [&](const std::vector<std::string>& w) { return cymbal_articulation(which, w); });
        };
        for (const bool allow_articulation : {false, true}) {
            if (keyed(library_.format))
                for (const int key : general_midi_keys(which))
                    for (std::size_t i = 0; key != 0 && i < library_.instruments.size(); ++i)
                        if (library_.instruments[i].key == key && !any_name_says(library_.instruments[i], says_drum) &&
                            (allow_articulation || !other_stroke(i)))
                            return i;
            for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
                const std::vector<std::string> name = name_words(library_.instruments[i].name);
                if (fits_cymbal(which, name) && (allow_articulation || !other_stroke(i))) return i;
            }
        }
        return std::nullopt;
    }

private:
    std::size_t index_of(const library_instrument& instrument) const
    {
        return static_cast<std::size_t>(&instrument - library_.instruments.data());
    }
    bool vetoed(const library_instrument& instrument) const { return vetoed_[index_of(instrument)]; }
    bool articulation(const library_instrument& instrument) const { return articulation_[index_of(instrument)]; }

    // The one instrument whose name says the drum, not vetoed, a plain stroke before an
    // articulation; nothing when none does. Two rack toms that say the same are refused.
    std::optional<std::size_t> by_name(drum which) const
    {
        std::vector<std::size_t> candidates;
        std::vector<std::size_t> plain;
        for (std::size_t i = 0; i < library_.instruments.size(); ++i) {
            const library_instrument& instrument = library_.instruments[i];
            if (vetoed(instrument) || !fits(which, name_words(instrument.name))) continue;
            candidates.push_back(i);
            if (!articulation(instrument)) plain.push_back(i);
        }
        if (!plain.empty()) candidates = plain;
        if (rack_tom(which) && candidates.size() > 1) throw toms_apart();
        if (candidates.empty()) return std::nullopt;
        return candidates.front();
    }

    kit_error toms_apart() const
    {
        std::string toms;
        for (std::size_t i = 0; i < library_.instruments.size(); ++i)
            if (tom_of(name_words(library_.instruments[i].name)) != tom_kind::none)
                toms += (toms.empty() ? "'" : ", '") + instrument_label(library_.instruments[i]) + "'";
        return kit_error("cannot tell the rack toms of '" + printable_path(library_.file) + "' apart (its toms: " +
                         toms + "); name tom 1 and tom 2 with --tom1 NAME and --tom2 NAME. " + choose_from());
    }

    std::string choose_from() const
    {
        std::string list = keyed(library_.format)
                                ? "NAME is an instrument's key (a number or a note such as c2) or its name:"
                                : "NAME is one of the library's instruments:";
        for (const library_instrument& instrument : library_.instruments)
            list += "\n  " + instrument_label(instrument);
        if (library_.instruments.empty()) list += " it has none with samples.";
        return list;
    }

    const sample_library& library_;
    std::vector<bool> vetoed_;        // by instrument: a name says cymbal, hi-hat or small percussion
    std::vector<bool> articulation_;  // by instrument: a name says edge, rim or side stick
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
    std::array<std::optional<std::size_t>, kDrums> found;
    for (const drum_option& o : kDrumOptions) {
        const std::size_t d = static_cast<std::size_t>(o.which);
        found[d] = requested[d].empty() ? match.automatic(o.which) : match.requested(o.which, requested[d]);
    }
    match.rack_toms(found);
    std::array<std::size_t, kDrums> chosen{};
    for (std::size_t d = 0; d < kDrums; ++d) chosen[d] = found[d].value();
    return chosen;
}

std::array<std::optional<std::size_t>, kKitVoices> match_cymbals(const sample_library& library,
                                                                 const std::array<std::string, kKitVoices>& requested)
{
    const matcher match(library);
    std::array<std::optional<std::size_t>, kKitVoices> found;
    for (const drum_option& o : kCymbalOptions) {
        const std::size_t c = static_cast<std::size_t>(o.which);
        found[c] = requested[c].empty() ? match.cymbal(o.which) : match.requested(o.which, requested[c]);
    }
    return found;
}
