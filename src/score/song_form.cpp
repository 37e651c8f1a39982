// The form's grammar: sections, kinds, measures and words, each refused by name when wrong.
#include "score/song_form.h"

#include <array>

#include "text/ascii_case.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// A word a section takes: a drum it keeps or the cymbal that keeps its time.
struct section_word {
    // Written in lower case, because parse_section lowers the form's word before comparing.
    const char* name;
    unsigned drum;                      // section_drum bit, or 0
    std::optional<section_time> time;   // the time it sets, or none
};

// The rows' order is the order section_words() lists them in. A row has a drum bit or a time, not
// both, so parse_section can apply both columns of whichever row matched.
constexpr std::array<section_word, 6> kWords{{
    {"kick", kKeepKick, std::nullopt},
    {"snare", kKeepSnare, std::nullopt},
    {"toms", kKeepToms, std::nullopt},
    {"hat", 0, section_time::hat},
    {"open", 0, section_time::open_hat},
    {"ride", 0, section_time::ride},
}};

// The line feed is left out: in a file's text it ends a section, so parse_form has to see it. The
// carriage return counts as a blank, so a line ending in both reads the same.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into text, which must outlive them. Blank text gives no words, and no word
// is ever empty, so callers may read a word's first character unchecked.
std::vector<std::string_view> split_blanks(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        const std::size_t from = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        // Nothing lies between from and i when blanks ran to the end of the text.
        if (i > from) words.push_back(text.substr(from, i - from));
    }
    return words;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\n')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

// Empty text is refused, so a lone "+" or "-" is not taken for a density change and falls through
// to the word lookup.
bool all_digits(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Digits as a number, saturating above limit.
long long number_of(std::string_view digits, long long limit)
{
    long long value = 0;
    for (const char c : digits) {
        // Stopping at the first value above the limit keeps a digit string of any length from
        // overflowing: with limit 100, "99999" reaches 999 and returns 101.
        value = value * 10 + (c - '0');
        if (value > limit) return limit + 1;
    }
    return value;
}

std::string quoted(std::string_view text) { return "\"" + printable(text, 80) + "\""; }

// One section's text into a section, or the problem with it.
std::string parse_section(std::string_view text, song_section& section)
{
    const std::vector<std::string_view> words = split_blanks(text);
    // words[0] exists because parse_form hands over only pieces that hold a word.
    const std::string kind_name = ascii_lower(words[0]);
    section.kind = find_section_kind(kind_name);
    if (section.kind == nullptr)
        return quoted(words[0]) + " is not a kind of section; give one of " + section_kind_names();
    // The label keeps the form's own case: "Chorus 8" is labelled "Chorus" while its kind's name
    // is "chorus".
    section.label = std::string(words[0]);
    if (words.size() < 2)
        return quoted(text) + " gives no number of measures; write it after the kind, as in \"" +
               section.kind->name + " 4\"";
    if (!all_digits(words[1]))
        return quoted(text) + ": " + quoted(words[1]) + " is not a number of measures; give a whole number, as in \"" +
               section.kind->name + " 4\"";
    const long long measures = number_of(words[1], kMostSectionMeasures);
    if (measures == 0) return quoted(text) + " has no measures; give 1 or more";
    // Tested before the general cap, so an overlong count-in is told its own limit.
    if (section.kind->count_in && measures > kMostCountInMeasures)
        return quoted(text) + ": a count-in counts 1 or 2 measures";
    if (measures > kMostSectionMeasures)
        return quoted(text) + " has more measures than a WAV file holds at any tempo; give at most " +
               std::to_string(kMostSectionMeasures);
    // The cap above has bounded the value, so it fits an int.
    section.measures = static_cast<int>(measures);
    for (std::size_t k = 2; k < words.size(); ++k) {
        const std::string_view word = words[k];
        if (section.kind->count_in) return quoted(text) + ": a count-in is only the count, and takes no words";
        // The sign is tested before the word table, so the rest of the word must be all digits to
        // count as a change.
        if ((word[0] == '+' || word[0] == '-') && all_digits(word.substr(1))) {
            const long long n = number_of(word.substr(1), 100);
            if (n == 0 || n > 100)
                return quoted(text) + ": " + quoted(word) + " changes the densities by 1 to 100; give one such as -10";
            // Changes add up: "verse 8 +10 -30" leaves -20. Each one is held to 100, their sum is
            // not.
            section.density_offset += static_cast<int>(word[0] == '-' ? -n : n);
            continue;
        }
        const std::string name = ascii_lower(word);
        const section_word* found = nullptr;
        for (const section_word& w : kWords)
            if (name == w.name) found = &w;
        if (found == nullptr)
            return quoted(text) + ": " + quoted(word) + " is not a word a section takes; give " + section_words() +
                   ", or +N or -N to raise or lower its densities";
        // The bits gather over the words: "kick toms" gives 1 | 4 = 5. A cymbal word adds 0.
        section.drums |= found->drum;
        if (found->time) {
            // Repeating the same cymbal passes; only a different one is refused, as in "ride
            // open".
            if (section.time && *section.time != *found->time)
                return quoted(text) + " keeps time on one cymbal; give hat, open or ride once";
            section.time = found->time;
        }
    }
    // An empty string means the section was read; parse_form tests for that.
    return {};
}

}  // namespace

std::string section_words()
{
    std::vector<std::string> names;
    for (const section_word& w : kWords) names.emplace_back(w.name);
    return listed(names, ", ");
}

std::string section_kind_names()
{
    std::vector<std::string> names;
    for (const section_kind& kind : section_kinds()) names.emplace_back(kind.name);
    return listed(names, ", ");
}

// Summed in 64 bits; a form from parse_form stays within 1000 sections of 100000 measures,
// 100,000,000 in all.
std::int64_t form_measures(const std::vector<song_section>& sections)
{
    std::int64_t measures = 0;
    for (const song_section& s : sections) measures += s.measures;
    return measures;
}

// Reads the text in one pass and stops at the first problem. A section's own words are checked by
// parse_section, its place among the others here.
parsed_form parse_form(std::string_view text, bool one_a_line)
{
    parsed_form form;
    std::size_t line = 1;
    bool at_line = one_a_line;  // a problem of the whole form, found at its end, names no line
    // Drops the sections already read, so a form with a problem holds none. Messages that use the
    // section count or the last section are built before the call, while the list is still filled.
    const auto fail = [&](const std::string& problem) {
        form.sections.clear();
        form.problem = (at_line ? "line " + std::to_string(line) + ": " : std::string()) + problem;
        return form;
    };
    std::size_t at = 0;
    for (;;) {
        // The next section's text: up to a comma, or in a file's text a line end or a comment.
        std::size_t end = at;
        while (end < text.size() && text[end] != ',' && !(one_a_line && (text[end] == '\n' || text[end] == '#')))
            ++end;
        const std::string_view piece = trimmed(text.substr(at, end - at));
        // A trailing comma leads here too: "verse 8," leaves an empty second piece on the command
        // line.
        if (split_blanks(piece).empty()) {
            // In a file a blank line or a comment is nothing; on the command line an empty
            // section is a slip, unless the form is empty altogether.
            if (!one_a_line && !(form.sections.empty() && end >= text.size()))
                return fail("section " + std::to_string(form.sections.size() + 1) +
                            " is empty: write a kind and its measures between each two commas");
        } else {
            song_section section;
            if (const std::string problem = parse_section(piece, section); !problem.empty()) return fail(problem);
            // Any earlier section rules a count-in out, another count-in included.
            if (section.kind->count_in && !form.sections.empty())
                return fail(quoted(piece) + ": the count-in comes first, before the song starts");
            if (!form.sections.empty() && form.sections.back().kind->last)
                return fail(quoted(piece) + ": the " + form.sections.back().kind->name +
                            " closes the song, so nothing comes after it");
            // Tested before the section is added, so the 1000th is taken and the 1001st refused.
            if (form.sections.size() == kMostSections)
                return fail("the form has more than " + std::to_string(kMostSections) +
                            " sections, more than a WAV file's cue points can mark; join some into longer ones");
            form.sections.push_back(std::move(section));
        }
        // Skipping to the line's end keeps commas inside a comment from separating sections.
        if (one_a_line && end < text.size() && text[end] == '#')
            while (end < text.size() && text[end] != '\n') ++end;
        // Leaving only after the piece is handled lets the last section do without a separator.
        if (end >= text.size()) break;
        // Counted after the piece is parsed, so a problem names the line the piece stands on.
        if (text[end] == '\n') ++line;
        at = end + 1;
    }
    at_line = false;
    if (form.sections.empty())
        return fail("the form names no section; give sections such as \"intro 4, verse 8, chorus 8\"");
    if (form.sections.size() == 1 && form.sections.front().kind->count_in)
        return fail("the form has nothing to play after the count-in");
    return form;
}
