// The SFZ reader. An opcode's value ends at the next blank, except for paths and labels,
// which may hold blanks and end where the next opcode or the line does.
#include "kit_tool/library/sfz_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/library_paths.h"
#include "text/printable.h"

namespace {

struct opcode_value {
    std::string text;
    std::size_t line = 0;
};
using opcode_map = std::map<std::string, opcode_value, std::less<>>;

enum class header { none, control, global, master, group, region, other };

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Values that run to the end of the line or the next opcode, blanks and all.
bool takes_blanks(std::string_view opcode)
{
    return opcode == "sample" || opcode == "default_path" || opcode.ends_with("_label");
}

std::optional<int> parse_int(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// The text in single quotes, control bytes escaped and a long one cut.
std::string in_quotes(std::string_view text, std::size_t max_bytes = kPrintableMaxBytes)
{
    std::string shown(1, '\'');
    shown += printable(text, max_bytes);
    shown += '\'';
    return shown;
}

std::optional<std::int64_t> parse_int64(std::string_view text, std::int64_t low, std::int64_t high)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<double> parse_number(const std::string& text)
{
    if (text.empty() || is_blank(text.front())) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The pitch opcodes a region may set. The kit keeps each sample at the pitch it was recorded
// at, so a region that sets one of them to anything but 0 sounds otherwise in a player.
constexpr std::string_view kPitchOpcodes[] = {"tune", "transpose", "pitch", "pitch_random", "pitch_veltrack",
                                              "pitcheg_depth", "pitchlfo_depth"};

class sfz_parser {
public:
    explicit sfz_parser(const sfz_source& source) : source_(source), text_(source.text), file_(source.files[0]) {}

    sample_library parse()
    {
        library_.format = library_format::sfz;
        library_.file = file_;
        library_.folder = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
        while (skip_blanks_and_comments()) {
            if (text_[at_] == '<')
                read_header();
            else
                read_opcode();
        }
        end_region();
        return std::move(library_);
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& problem) const
    {
        throw kit_error(sfz_place(source_, line) + ": " + problem);
    }

    // An opcode and its value as the file writes them, for messages.
    static std::string written(std::string_view name, const opcode_value& value)
    {
        return in_quotes(std::string(name) + "=" + value.text);
    }

    // False at the end of the text.
    bool skip_blanks_and_comments()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (is_blank(c)) {
                if (c == '\n') ++line_;
                ++at_;
            } else if (text_.substr(at_, 2) == "//" || c == '#') {
                // The preprocessor has done #define and #include; any other '#' line is skipped.
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (text_.substr(at_, 2) == "/*") {
                const std::size_t close = text_.find("*/", at_ + 2);
                const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
                line_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                                                             text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                at_ = end;
            } else {
                return true;
            }
        }
        return false;
    }

    void read_header()
    {
        const std::size_t close = text_.find('>', at_);
        const std::size_t line_end = text_.find('\n', at_);
        if (close == std::string_view::npos || close > line_end)
            fail(line_, "the header " + in_quotes(text_.substr(at_, std::min<std::size_t>(20, line_end - at_))) +
                            " has no closing '>'; the file may be cut short or damaged.");
        const std::string_view name = text_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        end_region();
        if (name == "control") {
            current_ = header::control;
        } else if (name == "global") {
            current_ = header::global;
            global_.clear();
            master_.clear();
            group_.clear();
        } else if (name == "master") {
            current_ = header::master;
            master_.clear();
            group_.clear();
        } else if (name == "group") {
            current_ = header::group;
            group_.clear();
        } else if (name == "region") {
            current_ = header::region;
            region_.clear();
        } else {
            current_ = header::other;  // <curve>, <effect>, <midi> and the like
        }
    }

    void read_opcode()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_name_char(text_[at_])) ++at_;
        if (at_ == start || at_ >= text_.size() || text_[at_] != '=') {
            // An included file that is not SFZ (a text file of another kind, a sound) is named
            // at the #include line, without a word of its content: it may be anything readable.
            const sfz_line_origin origin = source_.origin(line_);
            if (origin.file != 0)
                throw kit_error(sfz_place(source_, source_.included_at[origin.file]) + ": the included file " +
                                quoted_path(source_.files[origin.file]) + " is not SFZ text: its line " +
                                std::to_string(origin.line) +
                                " is neither a header nor an opcode=value; include an .sfz file.");
            std::size_t end = start;
            while (end < text_.size() && !is_blank(text_[end])) ++end;
            fail(line_, in_quotes(text_.substr(start, end - start), 40) +
                            " is neither a header nor an opcode=value; the file may be damaged.");
        }
        const std::string name(text_.substr(start, at_ - start));
        ++at_;  // '='
        const std::size_t value_start = at_;
        std::size_t value_end = value_start;
        if (takes_blanks(name)) {
            value_end = blank_value_end(value_start);
        } else {
            while (value_end < text_.size() && !is_blank(text_[value_end]) && text_[value_end] != '<') ++value_end;
        }
        at_ = value_end;
        std::string_view value = text_.substr(value_start, value_end - value_start);
        while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
        opcode_map* target = nullptr;
        switch (current_) {
        case header::control: target = &control_; break;
        case header::global: target = &global_; break;
        case header::master: target = &master_; break;
        case header::group: target = &group_; break;
        case header::region: target = &region_; break;
        case header::none:
        case header::other: return;
        }
        (*target)[name] = {std::string(value), line_};
    }

    // Where a value that may hold blanks ends: at the line's end, a comment, a header, or a
    // blank followed by the next opcode's name and '='.
    std::size_t blank_value_end(std::size_t from) const
    {
        std::size_t i = from;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '\n' || c == '\r' || c == '<' || text_.substr(i, 2) == "//") return i;
            if (is_blank(c)) {
                // Line ends were handled above: every blank here is one within the line.
                std::size_t j = i;
                while (j < text_.size() && is_blank(text_[j]) && text_[j] != '\n' && text_[j] != '\r') ++j;
                std::size_t k = j;
                while (k < text_.size() && is_name_char(text_[k])) ++k;
                if (k > j && k < text_.size() && text_[k] == '=') return i;
                i = j;
                continue;
            }
            ++i;
        }
        return i;
    }

    // The region's opcode as it inherits it: its own, else its group's, master's or global's.
    const opcode_value* find(std::string_view name) const
    {
        for (const opcode_map* level : {&region_, &group_, &master_, &global_}) {
            const auto it = level->find(name);
            if (it != level->end()) return &it->second;
        }
        return nullptr;
    }

    int key_of(const opcode_value& value, std::string_view name) const
    {
        const std::optional<int> key = parse_key(value.text);
        if (!key)
            fail(value.line, written(name, value) +
                                 " is not a key; give a number from 0 to 127 or a note name such as c4 or f#2.");
        return *key;
    }

    int int_of(const opcode_value& value, std::string_view name, int low, int high) const
    {
        const std::optional<int> number = parse_int(value.text, low, high);
        if (!number)
            fail(value.line, written(name, value) + " is not a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high) + ".");
        return *number;
    }

    std::int64_t int64_of(const opcode_value& value, std::string_view name, std::int64_t low, std::int64_t high) const
    {
        const std::optional<std::int64_t> number = parse_int64(value.text, low, high);
        if (!number)
            fail(value.line, written(name, value) + " is not a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high) + ".");
        return *number;
    }

    // A number opcode of the region, held to the range the format gives it as players do.
    double number_of(std::string_view name, double fallback, double low, double high) const
    {
        const opcode_value* value = find(name);
        if (value == nullptr) return fallback;
        const std::optional<double> number = parse_number(value->text);
        if (!number) fail(value->line, written(name, *value) + " is not a number.");
        return std::clamp(*number, low, high);
    }

    // The pitch opcodes of the region that would move its pitch in a player.
    // center is nothing where the sample file's own root key decides (pitch_keycenter=sample).
    std::vector<std::string> unapplied_pitch(int home, std::optional<int> center) const
    {
        std::vector<std::string> names;
        for (const std::string_view name : kPitchOpcodes)
            if (const opcode_value* v = find(name); v != nullptr && parse_number(v->text) != 0.0)
                names.emplace_back(name);
        // Played on a key other than its pitch_keycenter, a region moves with the key.
        const opcode_value* track = find("pitch_keytrack");
        const double keytrack = track == nullptr ? 100.0 : parse_number(track->text).value_or(100.0);
        if (center && home != *center && keytrack != 0.0) names.emplace_back("pitch_keycenter");
        return names;
    }

    void end_region()
    {
        if (current_ != header::region) return;
        current_ = header::none;
        const opcode_value* sample = find("sample");
        // A region without a sample, or with a built-in generator such as *sine, plays no file.
        if (sample == nullptr || sample->text.empty() || sample->text.front() == '*') return;

        const auto control_path = control_.find("default_path");
        const std::string written_path =
            (control_path == control_.end() ? std::string() : control_path->second.text) + sample->text;
        const std::optional<std::filesystem::path> path = library_path(written_path);
        if (!path)
            fail(sample->line, "the sample path " + in_quotes(written_path) +
                                   " holds a NUL byte, which no file name can; the file is damaged.");

        int low_key = 0, high_key = 127, center = 60;
        if (const opcode_value* key = find("key")) low_key = high_key = center = key_of(*key, "key");
        if (const opcode_value* v = find("lokey")) low_key = key_of(*v, "lokey");
        if (const opcode_value* v = find("hikey")) high_key = key_of(*v, "hikey");
        if (const opcode_value* v = find("pitch_keycenter"); v != nullptr && v->text != "sample")
            center = key_of(*v, "pitch_keycenter");
        if (low_key > high_key) return;  // no key plays it
        const int home = low_key == high_key ? low_key : std::clamp(center, low_key, high_key);

        library_sample entry;
        entry.file = *path;
        const sfz_line_origin origin = source_.origin(sample->line);
        entry.listed_in = source_.files[origin.file];
        entry.line = origin.line;
        // end is the last frame played; -1 is the format's way of a region that plays nothing.
        if (const opcode_value* v = find("offset")) entry.offset = int64_of(*v, "offset", 0, kMaxFrameOpcode);
        if (const opcode_value* v = find("end")) {
            const std::int64_t end = int64_of(*v, "end", -1, kMaxFrameOpcode);
            if (end < entry.offset) return;
            entry.end = end;
        }
        // volume in dB (-144 to 6), amplitude in percent (0 to 100), pan from -100 to 100.
        entry.gain = std::pow(10.0, number_of("volume", 0.0, -144.0, 6.0) / 20.0) *
                     (number_of("amplitude", 100.0, 0.0, 100.0) / 100.0);
        entry.pan = number_of("pan", 0.0, -100.0, 100.0);
        int low_velocity = 0, high_velocity = 127;
        if (const opcode_value* v = find("lovel")) low_velocity = int_of(*v, "lovel", 0, 127);
        if (const opcode_value* v = find("hivel")) high_velocity = int_of(*v, "hivel", 0, 127);
        if (low_velocity > high_velocity) return;  // no velocity plays it
        entry.low_velocity = low_velocity / 127.0;
        entry.high_velocity = high_velocity / 127.0;
        if (const opcode_value* v = find("seq_position")) entry.sequence = int_of(*v, "seq_position", 1, 1000000);

        const opcode_value* label = find("region_label");
        if (label == nullptr) label = find("group_label");
        auto instrument = std::find_if(library_.instruments.begin(), library_.instruments.end(),
                                       [&](const library_instrument& i) { return i.key == home; });
        if (instrument == library_.instruments.end()) {
            library_instrument added;
            added.key = home;
            added.name = label != nullptr && !label->text.empty() ? label->text : path->stem().string();
            library_.instruments.push_back(std::move(added));
            instrument = library_.instruments.end() - 1;
        }
        const opcode_value* keycenter = find("pitch_keycenter");
        const bool from_sample = keycenter != nullptr && keycenter->text == "sample";
        for (std::string& name : unapplied_pitch(home, from_sample ? std::nullopt : std::optional<int>(center)))
            if (std::find(instrument->unapplied.begin(), instrument->unapplied.end(), name) == instrument->unapplied.end())
                instrument->unapplied.push_back(std::move(name));
        if (++regions_ > kMaxSfzRegions)
            fail(sample->line, "this is region number " + std::to_string(regions_) +
                                   " with a sample, more than any library maps (" + std::to_string(kMaxSfzRegions) +
                                   "): the file is damaged, or includes a file over and over.");
        instrument->samples.push_back(std::move(entry));
    }

    // The format gives offset and end as unsigned 32-bit counts of frames.
    static constexpr std::int64_t kMaxFrameOpcode = 4294967296;

    const sfz_source& source_;
    std::string_view text_;
    const std::filesystem::path& file_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    header current_ = header::none;
    opcode_map control_, global_, master_, group_, region_;
    sample_library library_;
    std::size_t regions_ = 0;  // with a sample, in all
};

}  // namespace

std::optional<int> parse_key(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text.front())) != 0) return parse_int(text, 0, 127);
    // c c# db d d# eb e f f# gb g g# ab a a# bb b, then the octave; c4 is middle C, 60.
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int semitone = kSemitones[letter - 'a'];
    std::size_t at = 1;
    if (at < text.size() && text[at] == '#') {
        ++semitone;
        ++at;
    } else if (at < text.size() && text[at] == 'b') {
        --semitone;
        ++at;
    }
    const std::optional<int> octave = parse_int(text.substr(at), -1, 9);
    if (!octave) return std::nullopt;
    const int key = (*octave + 1) * 12 + semitone;
    if (key < 0 || key > 127) return std::nullopt;
    return key;
}

sample_library parse_sfz(std::string_view text, const std::filesystem::path& sfz_file, const sfz_file_reader& read_file)
{
    const sfz_source source = preprocess_sfz(text, sfz_file, read_file);
    return sfz_parser(source).parse();
}
