// The library formats from-library reads, a row each: how a path is known as one, how it is
// read and its variants chosen and sounded, and how help and messages name it.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "kit_tool/library/library_source.h"
#include "kit_tool/library/sample_library.h"
#include "kit_tool/library/variant_choice.h"

struct library_importer {
    library_format format;

    // How help and messages name it.
    std::string_view title;       // "an SFZ file": the kind of library, in the tool's help
    std::string_view asked_as;    // "an .sfz file": what a message asks the user to name
    std::string_view refused_as;  // what "is neither ... nor ..." says a path is not
    bool endings_named;           // messages follow it with its endings: "a SoundFont (.sf2 or .sf3)"

    // How a path is known as one.
    std::span<const std::string_view> endings;  // of its file names, in lower case
    std::string_view folder_file;               // a folder holding this file is one, and the file is read
    // A file of any name is one when its first bytes say so; nullptr where only the name tells.
    bool (*starts_as)(const std::filesystem::path& file);
    bool takes_preset;  // --preset chooses among its presets

    // How it is read, and its variants chosen and sounded.
    std::unique_ptr<library_source> (*open)(const std::filesystem::path& file, std::string_view preset);
    variant_choice (*choose_variants)(const library_instrument& instrument);
    bool dry_run_sounds;          // a dry run still sounds the variants, for their levels
    std::string_view layer_unit;  // what the report counts an instrument's samples in: "sample"
    // Its instruments sit on MIDI keys and its velocities are MIDI's: the General MIDI keys
    // decide before the names, and reports give velocities from 0 to 127 rather than 0 to 1.
    bool midi;
};

// Every row, in the order help and messages list them.
std::span<const library_importer> library_importers();

// The row of a format.
const library_importer& importer_of(library_format format);

// The importer that reads a library path, and the file it reads: the path itself, or the
// file a folder holds.
struct library_choice {
    const library_importer* importer;
    std::filesystem::path file;
};

// The rows that know their files by their first bytes are asked first, by ending and then by
// those bytes, before the path is looked at: their readers open the file themselves and say
// in the format's own terms what is wrong with it. Only those rows take a preset, so with
// preset_given any other path is refused there. Then a path that is not there is refused; a
// folder is read by the row whose folder_file it holds; any other file by the row whose
// ending it has. Throws kit_error naming the path and what to name instead.
library_choice choose_importer(const std::filesystem::path& library, bool preset_given);

// The ways a list of the formats reads.
enum class format_list {
    asked,    // "a drumkit folder, its drumkit.xml, an .sfz file or a SoundFont (.sf2 or .sf3)"
    refused,  // "a drumkit folder, a drumkit.xml, an .sfz file nor a SoundFont (.sf2 or .sf3)", after "neither"
    brief,    // "a drumkit folder, its drumkit.xml, an .sfz file or a SoundFont"
    titles,   // "a drumkit folder, an SFZ file or a SoundFont"
    help,     // "a drumkit folder, its drumkit.xml, an .sfz file, or a SoundFont (.sf2, .sf3)"
};

// Every format, as style lists them.
std::string library_formats(format_list style);
