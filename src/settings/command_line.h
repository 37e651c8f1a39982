// drumdice's options: a seed, the MIDI file, the stems, the format and playback; with none it runs
// as it always has.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "styles/styles.h"
#include "score/meter.h"
#include "score/song_form.h"
#include "output/sound_format.h"

struct run_options {
    std::optional<std::uint32_t> seed;  // none: the clock's second
    bool midi = false;                  // also write NAME.mid
    bool stems = false;                 // also write NAME-kick.wav ... NAME-floor.wav
    bool onsets = false;                // also write NAME.onsets.csv, a line per strike
    std::optional<std::string> kit;     // the kit's folder; none: look for it
    double swing = 50.0;                // percent of a beat its first eighth takes; 50 is straight
    meter measure = kFourFour;          // the meter of the measures
    bool loop = false;                  // files of exactly the slot grid's length that loop seamlessly
    bool cymbals = false;               // also play the hi-hat and the crash, and ask a ninth question
    bool ride = false;                  // with cymbals: keep time on the ride instead of the hi-hat
    // With cymbals: also play the pedal hi-hat (key 44), from its own kit files or else the
    // closed hi-hat's; no command-line option sets it, the styles whose drummers play it do.
    bool pedal_hat = false;
    style groove = kRandomStyle;        // the grooves a learned style draws; random: uniform thinning
    double humanize = 100.0;            // with a learned style: percent of each strike's drawn offset and velocity swing
    sound_format format;                // the files' format and rate; by default the 16-bit WAV at 44100 Hz
    bool play = false;                  // play the mix through the sound server once the files are written
    int threads = 0;                    // at most this many threads at once; 0: as many as help
    std::vector<song_section> form;     // a song's sections; none: the answers' phrases and blocks
};

// What the command line asks for: the options of a run, or an exit status when it was
// --help or --version (printed on out, status 0) or a mistake (explained on err, status 2).
struct command_line {
    std::optional<run_options> run;
    int exit_status = 0;
};

// A seed as typed: decimal digits for a number from 0 to 4294967295, leading zeros allowed.
std::optional<std::uint32_t> seed_from_text(std::string_view text);

// A thread count as typed: decimal digits for a number from 1 to kMostThreads.
inline constexpr int kMostThreads = 1024;
std::optional<int> parse_threads(std::string_view text);

// A swing percentage as typed: digits with at most one decimal point, from 50 to 75.
std::optional<double> parse_swing(std::string_view text);

// A humanize percentage as typed: digits with at most one decimal point, from 0 to 200.
std::optional<double> parse_humanize(std::string_view text);

// --form's value: a form, or @FILE for a form in a file. Throws CLI::ValidationError naming the
// file or the section that cannot be played.
std::vector<song_section> form_from_text(const std::string& text);

// Options otherwise resolved, playing the form of that text (as --form takes it): the form, which
// plays the cymbals and the pedal hi-hat. Throws CLI::ValidationError where the text is not a form
// that can be played, the options have no learned style or loop, or no tempo fits the form into
// the files they write.
void apply_form(run_options& options, const std::string& text);

command_line parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
