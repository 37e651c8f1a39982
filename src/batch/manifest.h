// A batch's manifest: a CSV file with a row per run, each checked and resolved into what its run is given.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The manifest's columns, in the order a row's fields are kept and hashed.
enum class column {
    name, seed, kit, style, tempo, measures, repetitions, completes, kick, toms, snare, hihat, form, options
};
inline constexpr std::size_t kColumns = 14;

struct column_row {
    column which;
    const char* name;  // as the header row names it
    bool required;     // the header must have it; the others may be left out, as empty
};
const std::array<column_row, kColumns>& manifest_columns();

// One row, checked, and its run: the single run `drumdice ARGUMENTS` with the answers typed.
struct manifest_row {
    int line = 0;  // where the row starts in the manifest, from 1
    std::array<std::string, kColumns> fields;  // as written, in manifest_columns()' order
    std::string name;
    std::filesystem::path kit;            // the kit's folder, made absolute
    std::vector<std::string> arguments;   // after the program's name; with --onsets
    std::string answers;                  // the name on a line, then the numbers on one
    std::vector<std::string> files;       // the file names the run writes, the track's first
    double seconds = 0.0;                 // the track's length as the answers give it
    std::string field_hash;               // SHA-256 of the fields, in hexadecimal
    bool threads_given = false;           // its options give --threads, which the batch then leaves alone

    const std::string& field(column which) const { return fields[static_cast<std::size_t>(which)]; }
};

struct manifest {
    std::vector<manifest_row> rows;
    // One line each: "line 5, column tempo: '600' is not ...; give ...". Empty: every row is good.
    std::vector<std::string> problems;
};

// The rows of a manifest's text; kit folders are relative to folder unless absolute.
manifest parse_manifest(std::string_view text, const std::filesystem::path& folder);

// The manifest in the file at path; a file that cannot be read is one problem.
manifest read_manifest(const std::filesystem::path& path);
