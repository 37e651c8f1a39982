// How a library's samples are shown, told apart and read.
#include "kit_tool/library/sample_library.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "kit_tool/kit_error.h"
#include "kit_tool/kit_import.h"
#include "kit_tool/library/library_paths.h"
#include "text/printable.h"

// Describes library samples for reports and messages, and turns an entry into the record the kit
// uses. read_library_sample imports the trimmed file, then applies gain and pan; sample_identity
// is built from those same inputs, so a new one that alters the sound must be added to both.
int midi_velocity(double share) { return static_cast<int>(std::lround(share * 127.0)); }

std::string instrument_label(const library_instrument& instrument)
{
    if (!instrument.key) return printable(instrument.name);
    return "key " + std::to_string(*instrument.key) + " (" + printable(instrument.name) + ")";
}

std::string sample_origin(const library_sample& sample)
{
    std::string origin = "'";
    origin += printable_path(sample.listed_in);
    origin += "' line " + std::to_string(sample.line);
    return origin;
}

std::string sample_identity(const library_sample& sample)
{
    char numbers[96];
    // The %a format writes gain and pan exactly, so values that differ in the last bit stay apart.
    // A missing end is written as -2, distinct from an end of 0.
    std::snprintf(numbers, sizeof numbers, "|%lld|%lld|%a|%a", static_cast<long long>(sample.offset),
                  static_cast<long long>(sample.end.value_or(-2)), sample.gain, sample.pan);
    return sample.file.native() + numbers;
}

sample read_library_sample(const sample_library& library, const library_sample& entry, std::ostream& warnings)
{
    sample record;
    try {
        record = import_recording(path_from(library.folder, entry.file), warnings, {entry.offset, entry.end});
    } catch (const kit_error& e) {
        throw kit_error(sample_origin(entry) + ": " + e.what());
    }
    // The SFZ format places a mono sample by pan and balances a stereo one; a constant-power
    // law keeps the loudness as it moves, scaled so that the centre leaves the sample as it is.
    double left_gain = entry.gain, right_gain = entry.gain;
    // A centred pan skips the law, whose rounding could leave a gain just off 1.0 and defeat the
    // tests below.
    if (entry.pan != 0.0) {
        // Pan -100 to 100 becomes an angle of 0 to 90 degrees. Pan 50 gives 67.5 degrees: left
        // 0.38 * 1.41 = 0.54, right 0.92 * 1.41 = 1.31.
        const double angle = (entry.pan + 100.0) / 200.0 * (std::numbers::pi / 2.0);
        left_gain *= std::cos(angle) * std::numbers::sqrt2;
        right_gain *= std::sin(angle) * std::numbers::sqrt2;
    }
    if (left_gain != 1.0)
        for (float& v : record.left) v = static_cast<float>(v * left_gain);
    if (right_gain != 1.0)
        for (float& v : record.right) v = static_cast<float>(v * right_gain);
    return record;
}

void warn_unapplied(const sample_library& library, const library_instrument& instrument, std::ostream& warnings)
{
    if (instrument.unapplied.empty()) return;
    std::string names;
    for (const std::string& name : instrument.unapplied) names += (names.empty() ? "" : ", ") + printable(name);
    warnings << "drumdice-kit: warning: '" << printable_path(library.file) << "': " << instrument_label(instrument)
             << " sets " << names
             << ", which the kit does not apply: its samples keep the pitch they were recorded at." << std::endl;
}
