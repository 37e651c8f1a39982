// The eight prompts. Numbers are read as formatted extraction reads them, so several answers
// may share a line; a rejected answer only repeats its own prompt.
#include "settings/init_stuff.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/run_limits.h"
#include "settings/track_settings.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The asked-again answers an ended input lists; those past them are counted.
constexpr std::size_t kAskedAgainListed = 5;
// The characters of a refused answer that a message quotes.
constexpr std::size_t kQuotedChars = 40;

// A run's questions as they are asked, and what the asking noted: the answers asked again and
// why, and the number just read, whose text the next answer may continue ("60.5": 60, then
// ".5"). When the input ends, they say where the answers went.
struct dialogue {
    dialogue(console_input& input, std::ostream& output, std::ostream& errors, std::vector<std::string> questions)
        : in(input), out(output), err(errors), prompts(std::move(questions))
    {
    }

    console_input& in;
    std::ostream& out;
    std::ostream& err;
    std::vector<std::string> prompts;  // every question of the run, in order
    std::string ninth_prompt;          // the question --cymbals adds; empty without
    std::size_t step = 0;              // the question being asked
    std::vector<std::string> asked_again;
    std::size_t more_asked_again = 0;
    std::string last_number;           // as typed, while nothing has been read after it
    std::size_t last_number_step = 0;  // the question it was read for

    const std::string& prompt() const { return prompts[step]; }

    // The prompt is printed again because of why.
    void ask_again(const std::string& why)
    {
        if (asked_again.size() < kAskedAgainListed)
            asked_again.push_back("asked again at \"" + prompt() + "\": " + why + ".");
        else
            ++more_asked_again;
    }

    // The questions from the one being asked on: the first two by their prompts, the rest counted.
    std::string unanswered() const
    {
        const auto named = [&](std::size_t k) { return "\"" + prompts[k] + "\""; };
        const std::size_t after = prompts.size() - step - 1;
        std::string text = named(step);
        if (after == 1) text += " and " + named(step + 1);
        if (after > 1) text += " and the " + std::to_string(after) + " questions after it";
        if (!ninth_prompt.empty()) {
            if (after == 0) text += " (the ninth question, which --cymbals adds)";
            if (after == 1) text += ", the ninth question, which --cymbals adds";
            if (after > 1) text += ", the last of them the ninth, which --cymbals adds";
        }
        return text;
    }

    [[noreturn]] void input_ended_here() const
    {
        if (in.read_error() != 0)
            throw input_ended(std::string("cannot read the answers from standard input: ") +
                              std::strerror(in.read_error()));
        std::string text = "the input ended before every question was answered; no track was made.";
        for (const std::string& line : asked_again) text += "\ndrumdice: " + line;
        if (more_asked_again > 0)
            text += "\ndrumdice: and " + std::to_string(more_asked_again) + " more answer" +
                    (more_asked_again == 1 ? " was" : "s were") + " asked again.";
        if (!asked_again.empty()) text += "\ndrumdice: a question asked again takes the next answer in the input.";
        text += "\ndrumdice: left unanswered: " + unanswered() + ".";
        throw input_ended(text);
    }
};

// The answers a number question takes, and how a refusal names them.
struct answer_range {
    int low;
    int high;  // INT32_MAX: no bound above

    bool holds(int v) const { return v >= low && v <= high; }
    std::string refusal(int v) const
    {
        return std::to_string(v) +
               (high == INT32_MAX ? " is less than " + std::to_string(low)
                                  : " is not from " + std::to_string(low) + " to " + std::to_string(high));
    }
};

enum class number_read { ok, not_a_number, out_of_range };

// The rest of the current line, line feed dropped; at most max_kept characters are kept.
std::string take_line(console_input& in, std::size_t max_kept)
{
    std::string text;
    for (int c = in.get(); c != -1 && c != '\n'; c = in.get())
        if (text.size() < max_kept) text.push_back(static_cast<char>(c));
    return text;
}

// Skips white space, then reads an optional sign and decimal digits, leaving the first
// character that cannot continue the number for the next read. typed is the text read, or
// where no number starts, the text of the number this one continues ("60" of "60.5"). Where no
// number starts or it is too large, the rest of the line goes, into rest.
number_read read_int(dialogue& d, int& value, std::string& typed, std::string& rest)
{
    console_input& in = d.in;
    bool skipped = false;
    while (is_space(in.peek())) {
        in.get();
        skipped = true;
    }
    typed = skipped ? std::string() : d.last_number;
    d.last_number.clear();
    int c = in.peek();
    if (c == -1) d.input_ended_here();
    const bool negative = c == '-';
    if (c == '-' || c == '+') in.get();
    if (!is_digit(in.peek())) {
        rest.clear();
        if (c == '-' || c == '+') rest.push_back(static_cast<char>(c));
        rest += take_line(in, kQuotedChars - rest.size());
        return number_read::not_a_number;
    }

    typed.clear();
    if (negative) typed.push_back('-');
    std::int64_t magnitude = 0;
    bool too_large = false;
    while (is_digit(c = in.peek())) {
        in.get();
        if (typed.size() < kQuotedChars) typed.push_back(static_cast<char>(c));
        if (!too_large) {
            magnitude = magnitude * 10 + (c - '0');
            too_large = magnitude > std::int64_t{INT32_MAX} + 1;
        }
    }
    if (too_large || (!negative && magnitude > INT32_MAX)) {
        rest = take_line(in, 0);
        return number_read::out_of_range;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    d.last_number = typed;
    d.last_number_step = d.step;
    return number_read::ok;
}

// Text from the input, made safe and in double quotes.
std::string quote(const std::string& text)
{
    std::string quoted(1, '"');
    quoted += printable(text);
    quoted.push_back('"');
    return quoted;
}

// "60.5" of the number "60" and the rest of its line ".5 50 50": the text up to the first blank.
std::string whole_word(const std::string& number, const std::string& rest)
{
    std::size_t end = 0;
    while (end < rest.size() && !is_space(static_cast<unsigned char>(rest[end]))) ++end;
    return number + rest.substr(0, end);
}

// A size check's reason as an asked-again line gives it: "3043 makes the track longer than ...".
std::string size_refusal(int value, const std::string& problem)
{
    const std::string_view opening = "that answer ";
    const std::size_t end = problem.find(';');
    // The advice after the semicolon is for the answer typed next; the refusal ends before it.
    if (problem.rfind(opening, 0) != 0) return std::to_string(value) + ": " + problem.substr(0, end);
    const std::size_t length = end == std::string::npos ? end : end - opening.size();
    return std::to_string(value) + " " + problem.substr(opening.size(), length);
}

// Asks until an answer in range arrives that also passes size_problem (empty text: fine).
int ask_int(dialogue& d, answer_range range, const std::function<std::string(int)>& size_problem)
{
    for (;;) {
        d.out << d.prompt() << std::flush;
        int value = 0;
        std::string typed, rest;
        switch (read_int(d, value, typed, rest)) {
        case number_read::not_a_number: {
            std::string quoted = quote(rest);
            if (!typed.empty()) {
                // What a number left: "60.5" is 60 for one question, ".5" for the next.
                const std::string word = quote(whole_word(typed, rest));
                d.err << "drumdice: " << quoted << " is not a whole number: it is what was left of " << word
                      << " after " << printable(typed) << " was read for \"" << d.prompts[d.last_number_step]
                      << "\"; type digits, such as 4." << std::endl;
                quoted += " (what was left of " + word + ")";
            } else {
                d.err << "drumdice: " << quoted << " is not a whole number; type digits, such as 4." << std::endl;
            }
            d.ask_again(quoted + " is not a whole number, and the line was dropped from there");
            continue;
        }
        case number_read::out_of_range:
            d.err << "drumdice: that number is too large; type a smaller one." << std::endl;
            d.ask_again(printable(typed) + (typed.size() < kQuotedChars ? "" : "...") +
                        " is too large, and the line was dropped from there");
            continue;
        case number_read::ok: break;
        }
        if (!range.holds(value)) {
            d.ask_again(range.refusal(value));
            continue;
        }
        const std::string problem = size_problem(value);
        if (!problem.empty()) {
            d.err << "drumdice: " << problem << std::endl;
            d.ask_again(size_refusal(value, problem));
            continue;
        }
        ++d.step;
        return value;
    }
}

std::string no_problem(int) { return {}; }

void ask_name(dialogue& d, std::string_view longest_suffix, std::string_view extension)
{
    console_input& in = d.in;
    const std::size_t max_name = kMaxOutputPathChars - longest_suffix.size();
    for (;;) {
        d.out << d.prompt() << std::flush;
        if (in.peek() == -1) d.input_ended_here();
        std::size_t length = 0;
        std::string line;
        for (int c = in.get(); c != -1 && c != '\n'; c = in.get(), ++length)
            if (length <= max_name) line.push_back(static_cast<char>(c));
        // A line typed or piped with a Windows line end: the CR is not part of the name.
        if (length <= max_name + 1 && !line.empty() && line.back() == '\r') {
            line.pop_back();
            --length;
        }
        if (length == 0) {
            d.ask_again("an empty line is not a name");
            continue;
        }
        if (length > max_name) {
            d.err << "drumdice: that name is " << length << " characters long; with \"" << longest_suffix
                  << "\" the file name may have at most "
                  << kMaxOutputPathChars << " characters, so type a shorter name." << std::endl;
            d.ask_again("a name of " + std::to_string(length) + " characters is too long");
            continue;
        }
        // The path would end at the NUL and name another file, perhaps one the user keeps.
        if (line.find('\0') != std::string::npos) {
            d.err << "drumdice: a file name cannot hold a NUL character; type the name again." << std::endl;
            d.ask_again("a name cannot hold a NUL character");
            continue;
        }
        filename = line;
        filename2 = filename + std::string(extension);
        ++d.step;
        return;
    }
}

}  // namespace

void Init_Stuff(console_input& in, std::ostream& out, std::ostream& err, std::string_view longest_suffix,
                const meter& measure, bool cymbals, std::string_view extension, const track_capacity& capacity,
                std::int64_t form_measures)
{
    // With a song's form, the form gives the phrase structure: its three questions are not asked.
    const bool form = form_measures > 0;
    std::vector<std::string> prompts = {"Name this file:", "Tempo (BPM):"};
    if (!form) {
        prompts.push_back("Number of measures (" + measure.label() + ") in drum phrase:");
        prompts.emplace_back("Number of phrase repetitions before drum fill:");
        prompts.emplace_back("Number of complete phrase repetitions in track:");
    }
    for (const char* density : {"Bass drums--density (0-100%):", "Toms--------density (0-100%):",
                                "Snares------density (0-100%):"})
        prompts.emplace_back(density);
    if (cymbals) prompts.emplace_back("Hi-hats-----density (0-100%):");
    dialogue d(in, out, err, std::move(prompts));
    // With a form the hi-hat's is the sixth question, and the form's own.
    if (cymbals && !form) d.ninth_prompt = d.prompts.back();

    ask_name(d, longest_suffix, extension);
    const auto form_fits = [&](int bpm) {
        const std::string problem = form_size_problem(bpm, form_measures, measure, capacity);
        return problem.empty() ? problem : problem + "; type a faster tempo.";
    };
    BPM = ask_int(d, {20, 500}, form ? std::function<std::string(int)>(form_fits) : no_problem);
    if (form) {
        // One phrase of all the form's measures, played once.
        Number_of_Measures = static_cast<int>(form_measures);
        Number_of_phrase_reps = 0;
        Number_of_complete_reps = 1;
    } else {
        const answer_range positive{1, INT32_MAX};
        Number_of_Measures =
            ask_int(d, positive, [&](int v) { return track_size_problem(BPM, v, 1, 1, measure, capacity); });
        Number_of_phrase_reps = ask_int(
            d, positive, [&](int v) { return track_size_problem(BPM, Number_of_Measures, v, 1, measure, capacity); });
        Number_of_complete_reps = ask_int(d, positive, [&](int v) {
            return track_size_problem(BPM, Number_of_Measures, Number_of_phrase_reps, v, measure, capacity);
        });
    }

    const answer_range percent{0, 100};
    Density_Bass = ask_int(d, percent, no_problem);
    Density_Toms = ask_int(d, percent, no_problem);
    Density_Snare = ask_int(d, percent, no_problem);
    if (cymbals) Density_Hats = ask_int(d, percent, no_problem);

    const int slots = measure.slots_per_measure();
    track_length = ((Number_of_phrase_reps + 1) * Number_of_Measures * Number_of_complete_reps) * slots;
    Slots_per_quarter = measure.slots_per_quarter();
}
