// A drum sample library as read from a drumkit.xml or an SFZ file: its instruments and the
// sample files each one plays, before any is chosen for the kit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/sample.h"

struct library_sample {
    // As the library writes it, slashes between folders: relative to the library's folder
    // (and free to climb out of it), or absolute.
    std::filesystem::path file;
    double low_velocity = 0.0;  // the velocities that play it, 0 to 1
    double high_velocity = 1.0;
    int sequence = 1;  // its turn among round-robin samples of the same velocities
    // SFZ offset and end: the first and last frame played, at the sample's own rate.
    std::int64_t offset = 0;
    std::optional<std::int64_t> end{};
    double gain = 1.0;  // SFZ volume and amplitude as one factor
    double pan = 0.0;   // SFZ pan: -100 (left) to 100 (right)
    // Where the library names it: the drumkit.xml or .sfz file (an included one, maybe) and
    // its line.
    std::filesystem::path listed_in{};
    std::size_t line = 0;
};

struct library_instrument {
    std::string name;        // as the library names it
    std::optional<int> key;  // SFZ: the MIDI key it sits on
    std::vector<library_sample> samples;
    // SFZ: the pitch opcodes its regions set that the kit does not apply, each named once.
    std::vector<std::string> unapplied;
};

enum class library_format { drumkit_xml, sfz, soundfont };

struct sample_library {
    library_format format = library_format::drumkit_xml;
    std::filesystem::path file;    // the drumkit.xml or .sfz file read
    std::filesystem::path folder;  // where the samples' relative paths start
    std::vector<library_instrument> instruments;  // only those with at least one sample
};

// A velocity of 0 to 1 as MIDI counts it, 0 to 127.
int midi_velocity(double share);

// "Kick" for a drumkit.xml instrument, "key 36 (Kick)" for an SFZ one: how lists and reports
// show it, control characters escaped and a long name cut.
std::string instrument_label(const library_instrument& instrument);

// "'Programs/kit.sfz' line 12": where a message about the sample points.
std::string sample_origin(const library_sample& sample);

// The same for two samples exactly when they sound the same: one file, trimmed and placed alike.
std::string sample_identity(const library_sample& sample);

// The sample as the library plays it: read from its path (the library's folder in front of a
// relative one) as import reads a recording, trimmed to its offset and end, and set to its
// gain and pan. Throws kit_error that starts with sample_origin when it cannot be read.
sample read_library_sample(const sample_library& library, const library_sample& entry, std::ostream& warnings);

// One warning naming the pitch opcodes of the instrument that are not applied, if any.
void warn_unapplied(const sample_library& library, const library_instrument& instrument, std::ostream& warnings);
