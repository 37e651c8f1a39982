// Each row of a manifest checked as the single run would check it, before anything is rendered.
#include "batch/manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "audio/cymbal_kit.h"
#include "batch/csv_records.h"
#include "batch/file_digest.h"
#include "output/file_capacity.h"
#include "output/onset_file.h"
#include "output/stem_files.h"
#include "score/drum_kit.h"
#include "score/song_form.h"
#include "score/track_timing.h"
#include "settings/command_line.h"
#include "settings/run_limits.h"
#include "settings/run_plan.h"
#include "settings/track_settings.h"
#include "text/decimal_digits.h"
#include "text/printable.h"
#include "text/word_list.h"

namespace {

// Turns the manifest's text into rows ready to render, or into a list of problems. read_manifest
// loads the file, parse_manifest maps the header onto this table, and one row_checker then
// resolves each record in turn, remembering the kits it has looked at. The table's order is part
// of the contract: a column's value is used as an index into it, and rows keep their fields in
// this order whatever the header's. The flag tells whether the header must name the column, not
// whether a row must fill it.
constexpr std::array<column_row, kColumns> kColumnTable = {{
    {column::name, "name", true},
    {column::seed, "seed", true},
    {column::kit, "kit", true},
    {column::style, "style", false},
    {column::tempo, "tempo", true},
    {column::measures, "measures", true},
    {column::repetitions, "repetitions", true},
    {column::completes, "completes", true},
    {column::kick, "kick", true},
    {column::toms, "toms", true},
    {column::snare, "snare", true},
    {column::hihat, "hihat", false},
    {column::form, "form", false},
    {column::options, "options", false},
}};

// The options a row may not give: those with a column of their own (named), and those with no
// place in a batch (nullptr).
struct refused_option {
    const char* option;
    // Named in the message as the place to give the value instead; nullptr changes the message to
    // say that a batch renders without the option.
    const char* column;
};
constexpr std::array<refused_option, 8> kRefusedOptions = {{{"--seed", "seed"}, {"--kit", "kit"},
                                                            {"--style", "style"}, {"--form", "form"},
                                                            {"--play", nullptr}, {"--help", nullptr},
                                                            {"-h", nullptr}, {"--version", nullptr}}};

// A problem of one field, said where it is and what to do.
struct row_problem {
    // Used as an index into kColumnTable when parse_manifest writes the message.
    column where;
    std::string what;
};

// A whole number as typed, decimal digits only (ten at most), within [low, high], low being 0 or more.
std::optional<int> whole_number(std::string_view text, int low, int high)
{
    // The greatest bound in use, 2147483647, has ten digits. Longer text is refused even where the
    // extra digits are leading zeros.
    if (text.size() > 10) return std::nullopt;
    const std::optional<std::uint64_t> value = decimal_digits(text, static_cast<std::uint64_t>(high));
    if (!value || *value < static_cast<std::uint64_t>(low)) return std::nullopt;
    return static_cast<int>(*value);
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text)
{
    for (std::size_t k = 0; k < text.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        // The lead byte gives the length of the sequence. 0x80 to 0xBF only continue one, 0xC0 and
        // 0xC1 could only begin overlong forms of ASCII, and 0xF5 and above would pass U+10FFFF,
        // so these get length 0 and are refused.
        const unsigned char lead = byte(k);
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        // Tested before the following bytes are read, so a sequence cut off by the end of the text
        // is refused without reading beyond it.
        if (length == 0 || k + static_cast<std::size_t>(length) > text.size()) return false;
        for (int n = 1; n < length; ++n)
            if ((byte(k + static_cast<std::size_t>(n)) & 0xC0) != 0x80) return false;
        const unsigned char second = length > 1 ? byte(k + 1) : 0;
        // After 0xE0 a second byte below 0xA0 would encode a value under U+0800, which two bytes
        // hold. After 0xED one from 0xA0 up would be a surrogate, U+D800 to U+DFFF.
        if (length == 3 && ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))) return false;
        // After 0xF0 a second byte below 0x90 would encode a value under U+10000, which three
        // bytes hold. After 0xF4 one from 0x90 up would pass U+10FFFF.
        if (length == 4 && ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))) return false;
        k += static_cast<std::size_t>(length);
    }
    return true;
}

// Splits at runs of spaces and tabs only. Quotes have no meaning here, so an option's value cannot
// hold a blank.
std::vector<std::string> blank_separated(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
        const std::size_t start = k;
        while (k < text.size() && text[k] != ' ' && text[k] != '\t') ++k;
        // Blanks at the end of the text leave k at start, and no empty word is added for them.
        if (k > start) words.emplace_back(text.substr(start, k - start));
    }
    return words;
}

// What the run's option parser says of these arguments: empty when it takes them, else its
// message without the program's name and the pointer to --help.
std::string option_problem(const std::vector<std::string>& arguments, run_options* resolved)
{
    // The pointers lead into the strings of arguments, which must stay unchanged until the parse
    // is over. The first entry stands for the program's name, as in a real argv.
    std::vector<const char*> argv{"drumdice"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const command_line parsed = parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
    if (parsed.run) {
        // Written only when the parser accepts the arguments; after a problem the caller's options
        // are as they were.
        if (resolved) *resolved = *parsed.run;
        return {};
    }
    std::string message = err.str();
    // Only the first line is kept, since the message becomes part of one line about one field. The
    // prefix taken off next is 10 characters long.
    message = message.substr(0, message.find('\n'));
    if (message.rfind("drumdice: ", 0) == 0) message.erase(0, 10);
    // The parser quotes what it was given, which a manifest may fill with any bytes.
    return message.empty() ? "these options do not make a run" : printable(message);
}

// The kit files a run of these options plays that the folder lacks or cannot read.
std::vector<std::string> missing_kit_files(const std::filesystem::path& kit, const run_options& options)
{
    std::vector<std::string> missing;
    for (const kit_entry& entry : kKitLoadOrder)
        if (::access(kit_file_path(kit, entry.file_name).c_str(), R_OK) != 0) missing.emplace_back(entry.file_name);
    // Which cymbal files are needed depends on the run's plan, so the plan is made only for a run
    // with cymbals.
    if (options.cymbals) {
        const track_plan plan = plan_run(options, kit);
        for (const std::string& file : missing_cymbal_files(kit, plan.cymbal_files)) missing.push_back(file);
    }
    return missing;
}

// A field's value in a message, between single quotes.
std::string shown(std::string_view text)
{
    std::string quoted_text(1, '\'');
    quoted_text += printable(text, 80);
    quoted_text += '\'';
    return quoted_text;
}

// One checker serves a whole manifest, because its record of the kits already looked at saves work
// only if it lives from row to row.
class row_checker {
public:
    explicit row_checker(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The row resolved, or its first problem.
    std::optional<manifest_row> check(manifest_row row, row_problem& problem);

private:
    // The manifest's own folder, from which relative kit and form paths are taken.
    std::filesystem::path folder_;
    // A kit folder and options' kit files, checked once for every row that plays them.
    std::map<std::pair<std::string, bool>, std::vector<std::string>> kits_;
};

// Checks in an order where later steps lean on earlier ones: name, seed, kit and style, then the
// options, the numbers, the length, and last the kit's files and the names of the outputs. It
// stops at the first problem, so a row is reported once however many faults it has. The row is
// taken by value and returned with its derived members filled in.
std::optional<manifest_row> row_checker::check(manifest_row row, row_problem& problem)
{
    // Fills in the problem and yields an empty result, so each check can refuse in a single return
    // statement.
    const auto refuse = [&](column where, std::string what) -> std::optional<manifest_row> {
        problem = {where, std::move(what)};
        return std::nullopt;
    };
    const std::string& name = row.field(column::name);
    if (name.empty()) return refuse(column::name, "the name is empty; give each row a file name");
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        return refuse(column::name, shown(name) + " is not a file name; give a name without a slash");
    // The cast matters where char is signed: the bytes of a letter outside ASCII would be negative
    // there, hence below 0x20, and the name would be refused.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return refuse(column::name, shown(name) + " holds a control character; give a name of printable characters");
    // The index records the name in JSON, which holds UTF-8 alone.
    if (!is_utf8(name))
        return refuse(column::name, shown(name) + " is not UTF-8; save the manifest as UTF-8");
    row.name = name;

    const std::string& seed = row.field(column::seed);
    if (!seed_from_text(seed))
        return refuse(column::seed, shown(seed) + " is not a whole number from 0 to 4294967295; give one such as 42");
    const std::string& kit = row.field(column::kit);
    if (kit.empty()) return refuse(column::kit, "the kit is empty; give the folder of a kit");
    // Made absolute so that it means the same folder from any working directory. A relative kit is
    // joined to the manifest's folder, while an absolute one replaces it: from a manifest in /m,
    // ../kits/a becomes /kits/a and /k/b stays as it is.
    row.kit = std::filesystem::absolute(folder_ / kit).lexically_normal();
    const std::string& style = row.field(column::style);
    if (!style.empty() && !parse_style(style))
        return refuse(column::style, shown(style) + " is not a style; give one of " + style_names() +
                                         ", or leave it empty for random");
    // A form in a file is read from beside the manifest, as the kit is, wherever the row runs.
    std::string form = row.field(column::form);
    // Only the part after the @ is a path, so it is taken off, joined to the folder and put back.
    // With a manifest in sets, @x.txt becomes @sets/x.txt. A lone @ or a form without one goes to
    // the option parser as typed.
    if (form.size() > 1 && form.front() == '@') form = "@" + (folder_ / form.substr(1)).lexically_normal().string();

    const std::vector<std::string> options = blank_separated(row.field(column::options));
    // Each word is compared both whole and with an equals sign after the option, so --seed and
    // --seed=7 are both refused.
    for (const std::string& option : options)
        for (const refused_option& refused : kRefusedOptions)
            if (option == refused.option || option.rfind(std::string(refused.option) + "=", 0) == 0)
                return refuse(column::options,
                              std::string(refused.option) + " has no place in options; " +
                                  (refused.column ? std::string("give it in the column ") + refused.column
                                                  : std::string("a batch renders without it")));
    // The options are parsed on their own first, so that a mistake in them is reported under their
    // column and not blamed on the style or the form, which join them below.
    if (const std::string why = option_problem(options, nullptr); !why.empty())
        return refuse(column::options, why + "; give options as drumdice takes them");

    row.arguments = {"--seed", seed, "--kit", row.kit.string()};
    if (!style.empty()) row.arguments.insert(row.arguments.end(), {"--style", style});
    if (!form.empty()) row.arguments.insert(row.arguments.end(), {"--form", form});
    row.arguments.insert(row.arguments.end(), options.begin(), options.end());
    // The labels file is expected of each row, so --onsets is added, but only where the options do
    // not already hold it.
    if (std::find(options.begin(), options.end(), "--onsets") == options.end()) row.arguments.emplace_back("--onsets");
    run_options run;
    // Now the whole command is parsed, and run receives what it resolves to. The options passed
    // alone, so the blame goes to the form if the message names --form, else to the style if there
    // is one, and otherwise to the options.
    if (const std::string why = option_problem(row.arguments, &run); !why.empty())
        return refuse(!form.empty() && why.find("--form") != std::string::npos ? column::form
                      : style.empty()                                           ? column::options
                                                                                : column::style,
                      why);
    row.threads_given = run.threads != 0;

    // One numeric column: the bounds it must keep and the phrase that completes "is not ..." in
    // the message.
    struct answer {
        column where;
        int low, high;
        const char* what;
    };
    // The order matters twice: the numbers are later read by position, and they are written into
    // row.answers in this order. Tempo comes first so that it is numbers[0] with or without a
    // form.
    const answer answers[] = {
        {column::tempo, 20, 500, "a tempo from 20 to 500"},
        {column::measures, 1, INT32_MAX, "a number of measures, 1 or more"},
        {column::repetitions, 1, INT32_MAX, "a number of repetitions, 1 or more"},
        {column::completes, 1, INT32_MAX, "a number of complete repetitions, 1 or more"},
        {column::kick, 0, 100, "a density from 0 to 100"},
        {column::toms, 0, 100, "a density from 0 to 100"},
        {column::snare, 0, 100, "a density from 0 to 100"},
        {column::hihat, 0, 100, "a density from 0 to 100"},
    };
    // Holds only the answers that apply. A plain row has tempo, measures, repetitions, completes,
    // kick, toms and snare, 7 in all, and cymbals add the hi-hat. A form drops the three counts,
    // so only numbers[0] keeps its meaning in both cases.
    std::vector<int> numbers;
    const bool song = !run.form.empty();
    for (const answer& a : answers) {
        const std::string& text = row.field(a.where);
        if (song && (a.where == column::measures || a.where == column::repetitions || a.where == column::completes)) {
            // A filled field that would have no effect is refused and not ignored, so a row cannot
            // seem to ask for something it does not get. The hi-hat without cymbals is treated
            // likewise.
            if (!text.empty())
                return refuse(a.where, "a row with a form takes its measures from the form; leave measures, "
                                       "repetitions and completes empty");
            continue;
        }
        if (a.where == column::hihat) {
            if (!run.cymbals) {
                if (!text.empty())
                    return refuse(a.where, "the hi-hat plays only with --cymbals; leave hihat empty, or add "
                                           "--cymbals to options");
                continue;
            }
            if (text.empty())
                return refuse(a.where, "a row with --cymbals needs the hi-hat's density; give one from 0 to 100");
        }
        // An empty field that does apply is refused here too, unless it is the hi-hat's, which has
        // a message of its own above.
        const std::optional<int> value = whole_number(text, a.low, a.high);
        if (!value) return refuse(a.where, shown(text) + " is not " + a.what + "; give one");
        numbers.push_back(*value);
    }
    if (song) {
        // The text from the semicolon on is cut off and replaced by advice in terms of the
        // manifest. Where there is no semicolon, the whole text is kept.
        if (const std::string why = form_size_problem(numbers[0], form_measures(run.form), run.measure,
                                                      run_capacity(run.format, run.stems, run.form));
            !why.empty())
            return refuse(column::tempo, why.substr(0, why.find(';')) + "; give a faster tempo or a shorter form");
    } else if (const std::string why = track_size_problem(numbers[0], numbers[1], numbers[2], numbers[3], run.measure,
                                                          run_capacity(run.format, run.stems));
               !why.empty()) {
        return refuse(column::completes, why.substr(0, why.find(';')) + "; give fewer measures or repetitions");
    }
    // Each complete repetition counts its measures once more than the repetitions say: 4 measures,
    // 3 repetitions and 2 completes make 4 * (3 + 1) * 2 = 32 measures. The cast on the first
    // factor makes these products double.
    const double measures = song ? static_cast<double>(form_measures(run.form))
                                 : static_cast<double>(numbers[1]) * (numbers[2] + 1) * numbers[3];
    // The measures are turned into quarter notes first: 32 measures of 16 slots, at 4 slots a
    // quarter, are 32 * 16 / 4 = 128 quarters. The frames that result are divided into seconds,
    // which the batch uses to weigh its progress.
    row.seconds = exact_track_frames(numbers[0], measures * run.measure.slots_per_measure() /
                                                     run.measure.slots_per_quarter()) /
                  kFramesPerSecond;

    const std::string& kit_key = row.kit.string();
    // The key pairs the kit's path with the cymbals setting, since cymbals call for more files. A
    // thousand rows on one kit thus look at the disk once, or twice if only some of them play
    // cymbals.
    auto found = kits_.find({kit_key, run.cymbals});
    if (found == kits_.end())
        found = kits_.emplace(std::pair{kit_key, run.cymbals}, missing_kit_files(row.kit, run)).first;
    // An empty list means that the kit is complete, and it is remembered just as a lacking one is.
    // Up to three missing files are named; with five, the message gives the first and "4 other
    // files".
    if (const std::vector<std::string>& missing = found->second; !missing.empty())
        return refuse(column::kit, "the kit " + shown(row.kit.string()) + " lacks " +
                                       (missing.size() > 3
                                            ? missing.front() + " and " + std::to_string(missing.size() - 1) +
                                                  " other files"
                                            : listed(missing, " and ")) +
                                       (options.empty() || !run.cymbals ? "" : " that the row's options play") +
                                       "; make it with drumdice-kit, or give the folder of another kit");

    // The files the run writes: the track's first, then as its writer names them.
    row.files = {name + run.format.extension()};
    if (run.midi) row.files.push_back(name + ".mid");
    if (run.stems) {
        // The stem names depend on the voices the run plays and on the format's layout, so the
        // plan is made here to name the files before anything is rendered.
        const track_plan plan = plan_run(run, row.kit);
        for (const std::string& stem : stem_files::file_names(name, plan.voices, run.format.stem_layout()))
            row.files.push_back(stem);
    }
    row.files.push_back(name + kOnsetsSuffix);
    // The limit is tested on each full file name, not on the row's name, because the endings
    // differ in length. The length is in bytes, so a letter outside ASCII counts more than once.
    for (const std::string& file : row.files)
        if (file.size() > kMaxOutputPathChars)
            return refuse(column::name, "the name is too long: " + shown(file) + " would have " +
                                            std::to_string(file.size()) + " characters, and at most " +
                                            std::to_string(kMaxOutputPathChars) + " fit; give a shorter name");

    // Two lines: the name, then the numbers with a blank between. A row take1 without cymbals
    // might give "take1" and below it "120 4 3 2 50 20 60".
    std::string answers_text = name + "\n";
    for (std::size_t k = 0; k < numbers.size(); ++k) answers_text += (k ? " " : "") + std::to_string(numbers[k]);
    row.answers = answers_text + "\n";
    // done_before compares this hash to tell whether a row was changed. It covers the fields as
    // typed, so 050 and 50 differ, but in the table's order, so moving a column in the file
    // changes nothing. JSON keeps the borders between fields: "a","bc" and "ab","c" give different
    // hashes.
    row.field_hash = sha256_hex(nlohmann::json(row.fields).dump());
    return row;
}

}  // namespace

const std::array<column_row, kColumns>& manifest_columns() { return kColumnTable; }

// Works in stages. A CSV error, an empty file or a faulty header ends it before any row is
// checked, while problems of the rows are gathered over the whole file, so one pass can show them
// all. A caller must look at problems before it uses rows, which holds only the rows that passed.
manifest parse_manifest(std::string_view text, const std::filesystem::path& folder)
{
    manifest result;
    const csv_records csv = read_csv(text);
    if (!csv.error.empty()) {
        result.problems.push_back(csv.error);
        return result;
    }
    if (csv.records.empty()) {
        result.problems.push_back(
            "line 1: the manifest is empty; give a header row naming the columns, then a row a run");
        return result;
    }
    // Where each column is in a record; -1 where the header leaves it out.
    std::array<int, kColumns> position;
    position.fill(-1);
    const csv_record& header = csv.records.front();
    for (std::size_t k = 0; k < header.fields.size(); ++k) {
        std::string heading = header.fields[k];
        // Blanks around a heading are a spreadsheet's, not a name's.
        heading.erase(0, heading.find_first_not_of(" \t"));
        // Where the heading is all blanks, the line above has emptied it; find_last_not_of then
        // returns npos, and npos + 1 wraps to 0, so nothing is left to erase. The empty heading is
        // then refused as an unknown column.
        heading.erase(heading.find_last_not_of(" \t") + 1);
        const auto row = std::find_if(kColumnTable.begin(), kColumnTable.end(),
                                      [&](const column_row& c) { return heading == c.name; });
        if (row == kColumnTable.end()) {
            std::vector<std::string> names;
            for (const column_row& c : kColumnTable) names.emplace_back(c.name);
            result.problems.push_back("line " + std::to_string(header.line) + ": " + shown(heading) +
                                      " is not a column of a manifest; the columns are " + listed(names, " and "));
            // The loop goes on after an unknown heading, so each wrong heading is reported in the
            // same pass.
            continue;
        }
        // A reference into position, so that the assignment at the end of the loop records where
        // this column stands.
        int& at = position[static_cast<std::size_t>(row - kColumnTable.begin())];
        if (at >= 0)
            result.problems.push_back("line " + std::to_string(header.line) + ": the column " + row->name +
                                      " is named twice; name it once");
        at = static_cast<int>(k);
    }
    std::vector<std::string> absent;
    for (std::size_t c = 0; c < kColumns; ++c)
        if (kColumnTable[c].required && position[c] < 0) absent.emplace_back(kColumnTable[c].name);
    if (!absent.empty())
        result.problems.push_back("line " + std::to_string(header.line) + ": the header lacks the column" +
                                  (absent.size() > 1 ? "s " : " ") + listed(absent, " and ") + "; add " +
                                  (absent.size() > 1 ? "them" : "it"));
    // The rows are not checked under a faulty header, since a misnamed column would make each of
    // them fail for the same reason.
    if (!result.problems.empty()) return result;

    row_checker checker(folder);
    // Which row writes each file name, so that no row's files overwrite another's.
    std::map<std::string, int> writers;
    std::map<std::string, int> names;
    // Starts at 1 because record 0 is the header.
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const csv_record& record = csv.records[r];
        const std::string at = "line " + std::to_string(record.line);
        // Tested before any field is fetched, because position holds indexes taken from the
        // header, and a shorter record would be read past its end.
        if (record.fields.size() != header.fields.size()) {
            result.problems.push_back(at + ": the row has " + std::to_string(record.fields.size()) +
                                      " fields and the header " + std::to_string(header.fields.size()) +
                                      "; give every row a field for each column, empty where it has no value");
            continue;
        }
        manifest_row row;
        row.line = record.line;
        // Copies the fields from the header's order into the table's. A column the header leaves
        // out is skipped, and its field keeps its initial value.
        for (std::size_t c = 0; c < kColumns; ++c)
            if (position[c] >= 0) row.fields[c] = record.fields[static_cast<std::size_t>(position[c])];
        row_problem problem;
        std::optional<manifest_row> checked = checker.check(std::move(row), problem);
        if (!checked) {
            result.problems.push_back(at + ", column " + kColumnTable[static_cast<std::size_t>(problem.where)].name +
                                      ": " + problem.what + ".");
            // A refused row enters neither names nor writers, so no later row is reported as
            // clashing with it.
            continue;
        }
        bool clash = false;
        // emplace leaves an earlier entry in place, so the message points at the first row that
        // used the name.
        if (const auto [earlier, added] = names.emplace(checked->name, checked->line); !added) {
            clash = true;
            result.problems.push_back(at + ", column name: " + shown(checked->name) +
                                      " is the name of the row on line " + std::to_string(earlier->second) +
                                      " too; give each row a name of its own.");
        }
        for (const std::string& file : checked->files) {
            const auto [writer, added] = writers.emplace(file, checked->line);
            // The files are still entered after a clash, so that later rows are compared with this
            // one too, but no second problem is reported for the same row. Without this, two rows
            // of one name would bring a message for each file they share.
            if (added || clash) continue;
            clash = true;
            result.problems.push_back(at + ", column name: the row writes " + shown(file) +
                                      ", which the row on line " + std::to_string(writer->second) +
                                      " writes too; give each row a name of its own.");
        }
        if (!clash) result.rows.push_back(std::move(*checked));
    }
    return result;
}

// A file that cannot be read becomes a problem like any other, so the caller has one way to handle
// all failures. The text carries no line number, and run_batch_command puts the path before it.
manifest read_manifest(const std::filesystem::path& path)
{
    // Opened as binary so that the bytes reach read_csv unaltered, which deals with CRLF and the
    // byte-order mark itself.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty buffer sets the fail bit of text, not of file, so an empty manifest
    // passes the test below and is reported by parse_manifest as empty.
    if (file) text << file.rdbuf();
    if (!file || file.bad()) {
        manifest result;
        result.problems.push_back(std::string("cannot be read: ") + std::strerror(errno) +
                                  "; give the path of a manifest.");
        return result;
    }
    // For a bare file name the parent path is empty, and the rows' relative paths are then taken
    // from the working directory.
    return parse_manifest(text.str(), path.parent_path());
}
