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

#include "settings/run_limits.h"
#include "settings/track_settings.h"
#include "text/printable.h"

namespace {

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

[[noreturn]] void throw_input_ended(const console_input& in)
{
    if (in.read_error() != 0)
        throw input_ended(std::string("cannot read the answers from standard input: ") +
                          std::strerror(in.read_error()));
    throw input_ended("the input ended before every question was answered; no track was made.");
}

enum class number_read { ok, not_a_number, out_of_range };

// Skips white space, then reads an optional sign and decimal digits, leaving the first
// character that cannot continue the number for the next read.
number_read read_int(console_input& in, int& value)
{
    while (is_space(in.peek())) in.get();
    int c = in.peek();
    if (c == -1) throw_input_ended(in);
    const bool negative = c == '-';
    if (c == '-' || c == '+') in.get();
    if (!is_digit(in.peek())) return number_read::not_a_number;

    std::int64_t magnitude = 0;
    bool too_large = false;
    while (is_digit(c = in.peek())) {
        in.get();
        if (!too_large) {
            magnitude = magnitude * 10 + (c - '0');
            too_large = magnitude > std::int64_t{INT32_MAX} + 1;
        }
    }
    if (too_large || (!negative && magnitude > INT32_MAX)) return number_read::out_of_range;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return number_read::ok;
}

// The rest of the current line, line feed dropped; at most max_kept characters are kept.
std::string take_line(console_input& in, std::size_t max_kept)
{
    std::string text;
    for (int c = in.get(); c != -1 && c != '\n'; c = in.get())
        if (text.size() < max_kept) text.push_back(static_cast<char>(c));
    return text;
}

// Asks until an answer in range arrives that also passes size_problem (empty text: fine).
int ask_int(console_input& in, std::ostream& out, std::ostream& err, const char* prompt,
            const std::function<bool(int)>& in_range,
            const std::function<std::string(int)>& size_problem)
{
    for (;;) {
        out << prompt << std::flush;
        int value = 0;
        switch (read_int(in, value)) {
        case number_read::not_a_number: {
            const std::string rest = take_line(in, 40);
            err << "drumdice: \"" << printable(rest) << "\" is not a whole number; type digits, such as 4." << std::endl;
            continue;
        }
        case number_read::out_of_range:
            take_line(in, 0);
            err << "drumdice: that number is too large; type a smaller one." << std::endl;
            continue;
        case number_read::ok: break;
        }
        if (!in_range(value)) continue;
        const std::string problem = size_problem(value);
        if (!problem.empty()) {
            err << "drumdice: " << problem << std::endl;
            continue;
        }
        return value;
    }
}

std::string no_problem(int) { return {}; }

void ask_name(console_input& in, std::ostream& out, std::ostream& err, std::string_view longest_suffix,
              std::string_view extension)
{
    const std::size_t max_name = kMaxOutputPathChars - longest_suffix.size();
    for (;;) {
        out << "Name this file:" << std::flush;
        if (in.peek() == -1) throw_input_ended(in);
        std::size_t length = 0;
        std::string line;
        for (int c = in.get(); c != -1 && c != '\n'; c = in.get(), ++length)
            if (length <= max_name) line.push_back(static_cast<char>(c));
        // A line typed or piped with a Windows line end: the CR is not part of the name.
        if (length <= max_name + 1 && !line.empty() && line.back() == '\r') {
            line.pop_back();
            --length;
        }
        if (length == 0) continue;
        if (length > max_name) {
            err << "drumdice: that name is " << length << " characters long; with \"" << longest_suffix
                << "\" the file name may have at most "
                << kMaxOutputPathChars << " characters, so type a shorter name." << std::endl;
            continue;
        }
        // The path would end at the NUL and name another file, perhaps one the user keeps.
        if (line.find('\0') != std::string::npos) {
            err << "drumdice: a file name cannot hold a NUL character; type the name again." << std::endl;
            continue;
        }
        filename = line;
        filename2 = filename + std::string(extension);
        return;
    }
}

}  // namespace

void Init_Stuff(console_input& in, std::ostream& out, std::ostream& err, std::string_view longest_suffix,
                const meter& measure, bool cymbals, std::string_view extension, std::int64_t form_measures)
{
    ask_name(in, out, err, longest_suffix, extension);

    const auto form_fits = [&](int bpm) {
        const std::string problem = form_size_problem(bpm, form_measures, measure);
        return problem.empty() ? problem : problem + "; type a faster tempo.";
    };
    BPM = ask_int(in, out, err, "Tempo (BPM):", [](int v) { return v >= 20 && v <= 500; },
                  form_measures > 0 ? std::function<std::string(int)>(form_fits) : no_problem);
    const auto positive = [](int v) { return v > 0; };
    const int slots = measure.slots_per_measure();
    if (form_measures > 0) {
        // The form gives the phrase structure: one phrase of all its measures, played once.
        Number_of_Measures = static_cast<int>(form_measures);
        Number_of_phrase_reps = 0;
        Number_of_complete_reps = 1;
    } else {
        const std::string measures_prompt = "Number of measures (" + measure.label() + ") in drum phrase:";
        Number_of_Measures = ask_int(in, out, err, measures_prompt.c_str(), positive,
                                     [&](int v) { return track_size_problem(BPM, v, 1, 1, slots); });
        Number_of_phrase_reps =
            ask_int(in, out, err, "Number of phrase repetitions before drum fill:", positive,
                    [&](int v) { return track_size_problem(BPM, Number_of_Measures, v, 1, slots); });
        Number_of_complete_reps = ask_int(
            in, out, err, "Number of complete phrase repetitions in track:", positive, [&](int v) {
                return track_size_problem(BPM, Number_of_Measures, Number_of_phrase_reps, v, slots);
            });
    }

    const auto percent = [](int v) { return v >= 0 && v <= 100; };
    Density_Bass = ask_int(in, out, err, "Bass drums--density (0-100%):", percent, no_problem);
    Density_Toms = ask_int(in, out, err, "Toms--------density (0-100%):", percent, no_problem);
    Density_Snare = ask_int(in, out, err, "Snares------density (0-100%):", percent, no_problem);
    if (cymbals) Density_Hats = ask_int(in, out, err, "Hi-hats-----density (0-100%):", percent, no_problem);

    track_length = ((Number_of_phrase_reps + 1) * Number_of_Measures * Number_of_complete_reps) * slots;
    Slots_per_quarter = measure.slots_per_quarter();
}
