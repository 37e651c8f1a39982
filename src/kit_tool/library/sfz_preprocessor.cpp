// The SFZ preprocessor. Comments go here, not in the parser, so that a directive inside one
// is never followed and an include can never leave a comment open in the file around it.
#include "kit_tool/library/sfz_preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <system_error>

#include "kit_tool/input_file.h"
#include "kit_tool/kit_error.h"
#include "kit_tool/library/library_paths.h"
#include "text/printable.h"

namespace {

// Flattens an SFZ file and its includes into one text, with comments dropped and variables
// replaced, and records runs that lead output lines back to their file and line. run() enters the
// root and calls process(), which scans left to right and hands directives to define() and
// include(); include() calls process() again on the file it read. They share defines_, so a
// variable set in an included file still holds after it, and a definition does not reach text
// already written. origin() and sfz_place() use the runs to name a place in messages.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
// Must hold every character that process() tests for; one left out would be swallowed inside a
// stretch of plain text.
bool may_start_something(char c) { return c == '\n' || c == '/' || c == '#' || c == '$'; }
// The newline is left out, so skipping blanks never carries a directive on to the next line. The
// carriage return is in, so CRLF files leave none at the end of a value.
bool is_line_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The identity of a file, for finding loops: its path with links followed, as far as it exists.
std::string identity_of(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(file, error);
    if (error) real = std::filesystem::absolute(file, error).lexically_normal();
    return real.string();
}

// Good for one run: run() moves source_ out at the end, and a failure leaves stack_ and chain_
// unwound.
class preprocessor {
public:
    // A root given as a bare name such as kit.sfz has no parent path, so its includes start from
    // the current folder.
    preprocessor(const std::filesystem::path& root, const sfz_file_reader& read_file, std::size_t max_bytes)
        : read_file_(read_file),
          root_folder_(root.has_parent_path() ? root.parent_path() : std::filesystem::path(".")),
          max_bytes_(max_bytes)
    {
        source_.files.push_back(root);
    }

    sfz_source run(std::string_view text)
    {
        // included_at runs parallel to files; the root was included nowhere, so its entry is a
        // filler that keeps the indexes equal.
        source_.included_at.push_back({0, 0});
        source_.runs.push_back({1, {0, 1}});
        // The text comes out as long as it went in, but for includes and variables: grown a
        // byte at a time it would take up to twice the room.
        source_.text.reserve(std::min(text.size(), max_bytes_));
        // Entered before processing, so that a file including the root is found to be a loop.
        stack_.push_back(identity_of(source_.files[0]));
        process(text, 0);
        return std::move(source_);
    }

private:
    [[noreturn]] void fail(std::size_t file, std::size_t line, const std::string& problem) const
    {
        throw kit_error(quoted_path(source_.files[file]) + " line " + std::to_string(line) + ": " + problem);
    }

    void check_size(std::size_t file, std::size_t line) const
    {
        if (source_.text.size() > max_bytes_)
            fail(file, line,
                 "with its includes and variables the text comes to more than " + megabytes() +
                     ", more than any library holds; check the #include and #define lines for a file included "
                     "over and over.");
    }

    std::string megabytes() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g MB", static_cast<double>(max_bytes_) / (1 << 20));
        return text;
    }

    // A new line of output, written at line of file; a new run only where the last one does
    // not lead there.
    void new_line(std::size_t file, std::size_t line)
    {
        source_.text += '\n';
        const std::size_t n = ++source_.line_count;
        const sfz_line_run& last = source_.runs.back();
        if (last.origin.file != file || last.origin.line + (n - last.first_line) != line)
            source_.runs.push_back({n, {file, line}});
    }

    static std::string_view without_bom(std::string_view text)
    {
        return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    }

    // Called for each file before its mark is stripped. An include in UTF-16 is therefore reported
    // under its own name, not as a failure to read it.
    void check_encoding(std::string_view text, std::size_t file) const
    {
        const bool bom16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
        // Without a mark, ASCII text in UTF-16 has a NUL beside each of its first characters.
        const bool bare16 = text.size() >= 4 && ((text[0] != '\0' && text[1] == '\0' && text[3] == '\0') ||
                                                 (text[0] == '\0' && text[1] != '\0' && text[2] == '\0'));
        if (bom16 || bare16)
            throw kit_error(quoted_path(source_.files[file]) +
                            " is written in UTF-16; SFZ files are read as UTF-8: save it as UTF-8 and name it again.");
    }

    // The value with the $variables defined so far replaced. Every value made counts against
    // one budget of max_bytes, so that a few doubling #defines and copies of the last cannot
    // fill the memory, however they are spread.
    std::string expand(std::string_view value, std::size_t file, std::size_t line)
    {
        std::string out;
        for (std::size_t i = 0; i < value.size();) {
            std::string_view piece = value.substr(i, 1);
            std::size_t next = i + 1;
            if (value[i] == '$') {
                std::size_t end = i + 1;
                while (end < value.size() && is_name_char(value[end])) ++end;
                // The name is the longest stretch of name characters: with $KEY defined, $KEY1 is
                // looked up whole, not found, and stays as written. A value pasted in is not
                // scanned again, as define() expanded it when it was stored.
                const auto found = defines_.find(value.substr(i, end - i));
                if (end > i + 1 && found != defines_.end()) {
                    piece = found->second;
                    next = end;
                }
            }
            // expanded_bytes_ never passes max_bytes_, so this subtraction cannot wrap, as adding
            // the sizes first might.
            if (piece.size() > max_bytes_ - expanded_bytes_)
                fail(file, line, "the variables grow past " + megabytes() + "; check the #define lines.");
            expanded_bytes_ += piece.size();
            out += piece;
            i = next;
        }
        return out;
    }

    // Where the directive's text ends: the line's end or a comment.
    static std::size_t directive_end(std::string_view text, std::size_t from)
    {
        std::size_t end = from;
        while (end < text.size() && text[end] != '\n' && text.compare(end, 2, "//") != 0 &&
               text.compare(end, 2, "/*") != 0)
            ++end;
        return end;
    }

    std::size_t define(std::string_view text, std::size_t at, std::size_t file, std::size_t line)
    {
        std::size_t i = at + 7;  // "#define"
        while (i < text.size() && is_line_blank(text[i])) ++i;
        const std::size_t name_start = i;
        if (i < text.size() && text[i] == '$') ++i;
        while (i < text.size() && is_name_char(text[i])) ++i;
        // Refuses a missing name, one without its $, and a lone $. An empty value is accepted and
        // makes the variable vanish where it is used.
        if (i == name_start || text[name_start] != '$' || i == name_start + 1)
            fail(file, line, "'#define' needs a $NAME and its value, as in '#define $KICK 36'.");
        const std::string name(text.substr(name_start, i - name_start));
        const std::size_t end = directive_end(text, i);
        std::string_view value = text.substr(i, end - i);
        while (!value.empty() && is_line_blank(value.front())) value.remove_prefix(1);
        while (!value.empty() && is_line_blank(value.back())) value.remove_suffix(1);
        // Expanded now, not at use: after $A is 36 and $B is $A, setting $A to 40 leaves $B at 36.
        // A repeated name replaces the earlier value.
        defines_[name] = expand(value, file, line);
        return end;
    }

    std::size_t include(std::string_view text, std::size_t at, std::size_t file, std::size_t line)
    {
        std::size_t i = at + 8;  // "#include"
        while (i < text.size() && is_line_blank(text[i])) ++i;
        const std::size_t close = i < text.size() && text[i] == '"' ? text.find('"', i + 1) : std::string_view::npos;
        const std::size_t line_end = text.find('\n', i);
        // On a last line without a newline, line_end is npos, the largest value, so a closing
        // quote still passes. A quote found on a later line is refused.
        if (close == std::string_view::npos || close > line_end)
            fail(file, line, "'#include' needs the file's path in double quotes, as in '#include \"drums.sfz\"'.");
        const std::string written = expand(text.substr(i + 1, close - i - 1), file, line);
        const std::optional<std::filesystem::path> path = library_path(written);
        if (!path) fail(file, line, "'#include \"" + printable(written) + "\"' names no file; give the file's path.");
        // Paths start from the root file's folder, even when the include stands in a file from
        // another folder.
        const std::filesystem::path full = path_from(root_folder_, *path);

        // Counts includes over the whole run, not the nesting, so files that fan out widely are
        // stopped as well as deep ones.
        if (++includes_ > kMaxSfzIncludes)
            fail(file, line,
                 "this is include number " + std::to_string(includes_) + ", more than any library needs (" +
                     std::to_string(kMaxSfzIncludes) + "); check the #include lines for a file included over and over.");
        auto known = identities_.find(full.native());
        // Kept by path because identity_of() asks the file system, and a library may include one
        // file many times.
        if (known == identities_.end()) known = identities_.emplace(full.native(), identity_of(full)).first;
        // The reference outlasts nested includes, which may add to identities_: a std::map does
        // not move its entries.
        const std::string& identity = known->second;
        for (std::size_t k = 0; k < stack_.size(); ++k) {
            // Compares with the files still open only; including a file twice in a row is allowed,
            // since the first was popped.
            if (stack_[k] != identity) continue;
            std::string chain;
            for (std::size_t f : chain_) chain += quoted_path(source_.files[f]) + " -> ";
            fail(file, line,
                 "including '" + printable_path(full) + "' makes a loop of includes (" + chain + "'" +
                     printable_path(full) + "'); remove the #include that leads back.");
        }
        // stack_ counts the root too, so exactly kMaxSfzIncludeDepth levels may open below it.
        if (stack_.size() > kMaxSfzIncludeDepth)
            fail(file, line,
                 "includes nest more than " + std::to_string(kMaxSfzIncludeDepth) +
                     " deep here; check the #include lines for a loop.");
        std::string included;
        try {
            included = read_file_(full);
        } catch (const kit_error& e) {
            fail(file, line, "cannot include '" + printable(written) + "': " + e.what());
        }

        // Taken before the push, so it is the new file's index in both files and included_at,
        // which must grow together.
        const std::size_t index = source_.files.size();
        source_.files.push_back(full);
        source_.included_at.push_back({file, line});
        stack_.push_back(identity);
        // The included text starts on an output line of its own, so that no output line mixes two
        // files.
        new_line(index, 1);
        process(included, index);
        stack_.pop_back();
        // What follows the directive on its line gets a new output line that leads back to the
        // same source line.
        new_line(file, line);
        check_size(file, line);
        return close + 1;
    }

    void process(std::string_view whole, std::size_t file)
    {
        check_encoding(whole, file);
        const std::string_view text = without_bom(whole);
        chain_.push_back(file);
        std::size_t line = 1;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == '\n') {
                // The count goes up first, because the output line being opened holds the source
                // line after this newline.
                new_line(file, ++line);
                check_size(file, line);
                ++i;
            } else if (text.compare(i, 2, "/*") == 0) {
                const std::size_t close = text.find("*/", i + 2);
                // An unclosed comment ends with its own file, so the including file's text goes on
                // being read.
                const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
                source_.text += ' ';
                // Newlines inside the comment are kept, so the lines after it still lead to their
                // own numbers.
                for (std::size_t k = i; k < end; ++k)
                    if (text[k] == '\n') new_line(file, ++line);
                i = end;
            } else if (text.compare(i, 2, "//") == 0) {
                while (i < text.size() && text[i] != '\n') ++i;
            } else if (c == '#' && text.compare(i, 7, "#define") == 0 &&
                       (i + 7 == text.size() || is_line_blank(text[i + 7]) || text[i + 7] == '$')) {
                i = define(text, i, file, line);
            } else if (c == '#' && text.compare(i, 8, "#include") == 0 &&
                       (i + 8 == text.size() || is_line_blank(text[i + 8]) || text[i + 8] == '"')) {
                i = include(text, i, file, line);
            } else if (c == '$') {
                std::size_t end = i + 1;
                while (end < text.size() && is_name_char(text[end])) ++end;
                const auto found = defines_.find(text.substr(i, end - i));
                // The min in the check below matters: plain text may already have passed the bound
                // since the last check_size(), and the bare subtraction would wrap to a huge
                // allowance.
                if (end > i + 1 && found != defines_.end()) {
                    // Checked before it is pasted in: a value may be as large as the bound.
                    if (found->second.size() > max_bytes_ - std::min(max_bytes_, source_.text.size()))
                        fail(file, line,
                             "with its includes and variables the text comes to more than " + megabytes() +
                                 ", more than any library holds; check the #define lines for a variable used "
                                 "over and over.");
                    source_.text += found->second;
                    i = end;
                } else {
                    // An unknown variable stays as written: the $ goes out here and its name
                    // follows as plain text.
                    source_.text += c;
                    ++i;
                }
            } else {
                // Plain text up to the next character that may start something, in one piece.
                std::size_t next = i + 1;
                while (next < text.size() && !may_start_something(text[next])) ++next;
                // At least one character is taken, so a / or # that starts nothing cannot stall
                // the loop.
                source_.text.append(text, i, next - i);
                i = next;
            }
        }
        chain_.pop_back();
    }

    // Held by reference, so the caller's reader must outlive the run.
    const sfz_file_reader& read_file_;
    const std::filesystem::path root_folder_;
    const std::size_t max_bytes_;
    sfz_source source_;
    // Keys include the $. The transparent std::less<> lets find() take a string_view without
    // making a string.
    std::map<std::string, std::string, std::less<>> defines_;
    std::vector<std::string> stack_;   // the identities of the files being read, the root first
    std::vector<std::size_t> chain_;   // their indexes into source_.files
    std::map<std::string, std::string> identities_;  // by path, as identity_of found them
    std::size_t includes_ = 0;
    std::size_t expanded_bytes_ = 0;  // of every value expand() made
};

}  // namespace

sfz_source preprocess_sfz(std::string_view text, const std::filesystem::path& sfz_file, const sfz_file_reader& read_file,
                          std::size_t max_bytes)
{
    return preprocessor(sfz_file, read_file, max_bytes).run(text);
}

sfz_line_origin sfz_source::origin(std::size_t line) const
{
    if (line < 1 || line > line_count || runs.empty()) return {0, line};
    // Finds the first run that starts after the line; the one before it covers the line, and
    // exists because the first run starts at 1.
    const auto after = std::upper_bound(runs.begin(), runs.end(), line,
                                        [](std::size_t n, const sfz_line_run& run) { return n < run.first_line; });
    const sfz_line_run& run = *std::prev(after);
    return {run.origin.file, run.origin.line + (line - run.first_line)};
}

std::string sfz_place(const sfz_source& source, std::size_t line) { return sfz_place(source, source.origin(line)); }

std::string sfz_place(const sfz_source& source, sfz_line_origin origin)
{
    return quoted_path(source.files[origin.file]) + " line " + std::to_string(origin.line);
}
