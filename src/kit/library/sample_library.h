// A drum sample library as read from a drumkit.xml or an SFZ file: its instruments and the
// sample files each one plays, before any is chosen for the kit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct library_sample {
    std::filesystem::path file;  // relative to the library's folder, and inside it
    double low_velocity = 0.0;   // the velocities that play it, 0 to 1
    double high_velocity = 1.0;
    int sequence = 1;  // its turn among round-robin samples of the same velocities
};

struct library_instrument {
    std::string name;        // as the library names it
    std::optional<int> key;  // SFZ: the MIDI key it sits on
    std::vector<library_sample> samples;
};

enum class library_format { drumkit_xml, sfz, soundfont };

struct sample_library {
    library_format format = library_format::drumkit_xml;
    std::filesystem::path file;    // the drumkit.xml or .sfz file read
    std::filesystem::path folder;  // where the samples' paths start
    std::vector<library_instrument> instruments;  // only those with at least one sample
};

// "Kick" for a drumkit.xml instrument, "key 36 (Kick)" for an SFZ one: how lists and reports
// show it.
std::string instrument_label(const library_instrument& instrument);
