// The help texts. The file names shown are the ones drumdice loads.
#include "kit_tool/kit_help.h"

#include <string>

#include "kit_tool/library/library_importers.h"

namespace {

// The help's prose is wrapped at this many columns.
constexpr std::size_t kHelpWidth = 89;

// The text wrapped at kHelpWidth, word by word, each line starting with indent and ending
// with a newline.
std::string wrapped(std::string_view text, std::string_view indent)
{
    // The text is cut at single spaces only. A newline inside it would count as an ordinary
    // character of a word and not restart the line, so callers pass one unbroken paragraph. An
    // empty text gives just the final newline.
    std::string out;
    // Counted in bytes, indent included, so characters of more than one byte would make a line
    // wrap early.
    std::size_t line = 0;  // the length of the line being filled; 0 before its first word
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        // The last word has no space after it and runs to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space that would go before the word. With 80 columns filled, a word of 8
        // makes 89 and still fits, while a word of 9 makes 90 and moves to the next line. A word
        // too long for any line is never split: it stands alone and runs past the width.
        if (line > 0 && line + 1 + word.size() > kHelpWidth) {
            out += '\n';
            // Zero sends the same word into the branch below, which starts the new line with the
            // indent instead of a space.
            line = 0;
        }
        if (line == 0) {
            // The indent goes in with the first word, not with the newline, so no line of nothing
            // but indent is left at the end.
            out += indent;
            line = indent.size();
        } else {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
        // Steps over the space. After the last word this is one past the text's size, which ends
        // the loop; two spaces in a row give an empty word between them, and so both are kept
        // within a line.
        start = end + 1;
    }
    // The loop writes a newline only between lines, so the last line gets its own here.
    return out + '\n';
}

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declaration in
// kit_help.h is what lets the other sources link to this one and the others like it. The views
// point at string literals, which last as long as the program. The import and from-library
// synopses are repeated in the commands' own texts below, so a new option has to be added in each.
const std::string_view kToolUsage =
    "Usage: drumdice-kit synth DIR\n"
    "       drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "                               [--hihat-closed FILE...] [--hihat-open FILE...] [--crash FILE...] [--ride FILE...]\n"
    "                               [--hihat-pedal FILE...]\n"
    "       drumdice-kit check [--sound] [DIR]\n"
    "       drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--hihat-closed NAME] [--hihat-open NAME] [--crash NAME]\n"
    "                                 [--ride NAME] [--hihat-pedal NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "Run 'drumdice-kit --help' for more.\n";

namespace {

// The tool's help up to the from-library line that names the kinds of library, and after it.
constexpr std::string_view kToolHelpHead =
    "Usage: drumdice-kit COMMAND ...\n"
    "\n"
    "Makes and checks the kit files that drumdice plays: 25 of the five drums, and 25 of the\n"
    "hi-hat (closed, open and pedal), crash and ride that drumdice --cymbals plays; a kit\n"
    "without the pedal hi-hat's plays the closed hi-hat's files for it. drumdice reads\n"
    "them from the folder it is started in or, when that holds none, from drumdice/kit under\n"
    "$XDG_DATA_HOME (~/.local/share) or a folder of $XDG_DATA_DIRS\n"
    "(/usr/local/share:/usr/share).\n"
    "\n"
    "Commands:\n"
    "  synth DIR     write the default kit, synthesised, into DIR (made if missing)\n"
    "  import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "             [--hihat-closed FILE...] [--hihat-open FILE...] [--crash FILE...] [--ride FILE...]\n"
    "             [--hihat-pedal FILE...]\n"
    "                build a kit in DIR from your own recordings of drum and cymbal hits\n"
    "  check [DIR]   show what drumdice will find in DIR (default: the kit drumdice plays here)\n"
    "  from-library DIR LIBRARY [--kick NAME] ... [--dry-run]\n";

// Its first newline makes the blank line after the wrapped list of formats, which already ends its
// own last line.
constexpr std::string_view kToolHelpTail =
    "\n"
    "Run 'drumdice-kit COMMAND --help' for more on one command.\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed (or check found problems),\n"
    "2 for a mistake on the command line.\n";

}  // namespace

// Returned by value, unlike the constant texts, because the list of formats is fetched from
// library_formats on each call. A format added there shows up here without an edit, and the
// wrapping adapts to its length.
std::string tool_help()
{
    // The indent is 16 spaces, the column where the descriptions of the commands in the head
    // start, which leaves 73 columns for words. The head and tail are made strings first because a
    // string_view cannot be joined to a string with +.
    return std::string(kToolHelpHead) +
           wrapped("build a kit in DIR from " + library_formats(format_list::titles), "                ") +
           std::string(kToolHelpTail);
}

// Like the other short forms it ends with a newline and points to the command's full help, so it
// can follow an error message as it is.
const std::string_view kSynthUsage =
    "Usage: drumdice-kit synth DIR\n"
    "Run 'drumdice-kit synth --help' for more.\n";

// The 50 is plain text, not taken from kAllKitFiles; a change in the number of voices or variants
// has to be made here by hand as well.
const std::string_view kSynthHelp =
    "Usage: drumdice-kit synth DIR\n"
    "\n"
    "Writes the default kit, all 50 files, into DIR, making the folder if it is missing: a\n"
    "big kick drum in a room, a tight snare, three toms (high, mid, floor), a hi-hat closed\n"
    "and open, a crash, a ride and the pedal hi-hat (the hats closed by the foot), five\n"
    "strokes of each, placed left to right as the audience sees a drummer. The cymbals are\n"
    "metal: many inharmonic partials and bands of noise, each dying at its own rate; the\n"
    "pedal hi-hat is a short, dull chick. The kit is the same, byte for byte, every\n"
    "time. Kit files already in DIR are replaced; other files are left alone.\n"
    "\n"
    "Example:\n"
    "  drumdice-kit synth kit && cd kit && drumdice\n";

// The five drums stand without brackets and the cymbals with them, which is the rule import_kit
// enforces: it refuses an empty list for a drum but accepts one for a cymbal.
const std::string_view kImportUsage =
    "Usage: drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "                               [--hihat-closed FILE...] [--hihat-open FILE...] [--crash FILE...] [--ride FILE...]\n"
    "                               [--hihat-pedal FILE...]\n"
    "Run 'drumdice-kit import --help' for more.\n";

// Several promises here are kept by import_kit: the limit of five recordings, their use in turn,
// and that nothing is written unless every recording can be read. Change them together. The file
// names are typed in, so they must follow the load-order tables. The doubled backslash in the
// example prints as one, which lets the two lines be pasted into a shell as a single command.
const std::string_view kImportHelp =
    "Usage: drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "                               [--hihat-closed FILE...] [--hihat-open FILE...] [--crash FILE...] [--ride FILE...]\n"
    "                               [--hihat-pedal FILE...]\n"
    "\n"
    "Builds a kit in DIR (made if missing) from your own recordings, one hit per file.\n"
    "Name the folder first, then each drum's option followed by one to five recordings of\n"
    "that drum. Every drum needs at least one; the cymbals are for drumdice --cymbals and\n"
    "may be left out, and then their files are not written (those already in DIR stay). A\n"
    "drum or cymbal with fewer than five recordings uses them in turn for its five strokes\n"
    "(two files give: 1, 2, 1, 2, 1).\n"
    "\n"
    "  --kick FILE...    bass drum   V_23_kick_big_amb.txt ... V_27_kick_big_amb.txt\n"
    "  --snare FILE...   snare       V26, V52, V40, V45, V48 _snare_tight.txt\n"
    "  --tom1 FILE...    tom 1, high V_04Tom_1.txt ... V_08Tom_1.txt\n"
    "  --tom2 FILE...    tom 2, mid  V_04Tom_2.txt ... V_08Tom_2.txt\n"
    "  --floor FILE...   floor tom   V_04Floor_tom.txt ... V_08Floor_tom.txt\n"
    "  --hihat-closed FILE...\n"
    "                    closed hi-hat  V_01_hihat_closed.txt ... V_05_hihat_closed.txt\n"
    "  --hihat-open FILE...\n"
    "                    open hi-hat    V_01_hihat_open.txt ... V_05_hihat_open.txt\n"
    "  --crash FILE...   crash       V_01_crash.txt ... V_05_crash.txt\n"
    "  --ride FILE...    ride        V_01_ride.txt ... V_05_ride.txt\n"
    "  --hihat-pedal FILE...\n"
    "                    pedal hi-hat   V_01_hihat_pedal.txt ... V_05_hihat_pedal.txt\n"
    "\n"
    "Recordings may be WAV, FLAC, AIFF, OGG and other common formats, at any sample rate:\n"
    "each is resampled to 44100 Hz. A mono recording plays on both channels; of more than\n"
    "two channels the first two are kept. A recording longer than 5 s is cut to its first\n"
    "5 s, with a warning. Nothing is written unless every recording can be read.\n"
    "A file whose name starts with '-' is named with its folder, e.g. ./-hit.wav.\n"
    "\n"
    "Example:\n"
    "  drumdice-kit import mykit --kick kick1.wav kick2.wav --snare snare.flac \\\n"
    "      --tom1 high.wav --tom2 mid.wav --floor floor.aiff\n";

// Both arguments are in brackets: a bare check is a valid command, not a mistake that brings up
// this text.
const std::string_view kCheckUsage =
    "Usage: drumdice-kit check [--sound] [DIR]\n"
    "Run 'drumdice-kit check --help' for more.\n";

// The order of the folders searched is also told in the tool's help above, so the two must agree.
// The exit status treats a cymbal as all or nothing: a kit with clean drums and no crash gives 0,
// but the same kit with three of the five crash files gives 1.
const std::string_view kCheckHelp =
    "Usage: drumdice-kit check [--sound] [DIR]\n"
    "\n"
    "Reads the kit files in DIR as drumdice reads them and prints one row per file, in\n"
    "the order drumdice loads them: the file, found or missing, its frames, its length in\n"
    "seconds, its peak level (1.000 is full scale) and the problems drumdice would meet in it.\n"
    "The 25 drum files always get rows; a cymbal (closed and open hi-hat, crash, ride, pedal\n"
    "hi-hat) gets its five where the kit has any of them. A cymbal with some of its files but\n"
    "not all is named with those missing. Two lines then say whether the kit can play\n"
    "--cymbals (both hi-hats and the crash) and --ride (the ride and the crash), and a third\n"
    "whether the pedal hi-hat plays its own files or, where the kit lacks any, the closed\n"
    "hi-hat's.\n"
    "\n"
    "Without DIR it checks the kit drumdice, started here, would play: the current folder\n"
    "when it holds any kit file, else the first of drumdice/kit under $XDG_DATA_HOME\n"
    "(~/.local/share) and the folders of $XDG_DATA_DIRS (/usr/local/share:/usr/share)\n"
    "that does, named on the first line. With no kit anywhere it names the places looked in.\n"
    "\n"
    "  --sound   then measure each file as a listener hears it (the two channels mixed):\n"
    "            its level against its peak 0.1, 0.2, 0.3, 0.5 and 0.8 s after the\n"
    "            strike; the time each octave band from 125 Hz to 8 kHz takes to fall\n"
    "            40 dB; the energy above 2 kHz from 0.2 to 0.4 s against the first 50 ms;\n"
    "            and the spectral centroid from 50 to 500 ms\n"
    "\n"
    "Exit status: 0 when all 25 drum files are there and clean and each cymbal has all five\n"
    "of its files, clean, or none; 1 otherwise.\n";

// Every instrument option is in brackets because match_drums and match_cymbals choose for
// themselves wherever the requested name is empty. Only the folder and the library must be given.
const std::string_view kFromLibraryUsage =
    "Usage: drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--hihat-closed NAME] [--hihat-open NAME] [--crash NAME]\n"
    "                                 [--ride NAME] [--hihat-pedal NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "Run 'drumdice-kit from-library --help' for more.\n";

namespace {

// from-library's help around its first paragraph, which names the library formats.
constexpr std::string_view kFromLibraryHelpHead =
    "Usage: drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--hihat-closed NAME] [--hihat-open NAME] [--crash NAME]\n"
    "                                 [--ride NAME] [--hihat-pedal NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "\n";

// This retells the rules of drum_matching.cpp, so the keys and words there and here must change
// together. The keys are listed in the order they are tried, as in kGeneralMidiKeys and
// general_midi_keys: 50 before 48 for tom 1, 49, 57, then 55 for the crash. Key 44 stands under
// both the closed and the pedal hi-hat, and one instrument may fill both. With c4 as 60, c2 lies
// two octaves of 12 lower, at 36.
constexpr std::string_view kFromLibraryHelpTail =
    "\n"
    "In a drumkit.xml the instruments' names decide: kick, bass drum or bd; snare (not a rim\n"
    "shot, side stick, roll or snares-off); a tom named high or 1, mid or 2, low or floor. In\n"
    "an SFZ file or a SoundFont the General MIDI keys decide first: bass drum 35 or 36, snare\n"
    "38 or 40, tom 1 50 or 48, tom 2 47 or 45, floor tom 43 or 41; then the names. A name that\n"
    "says cymbal, hi-hat, bell, clap or other small percussion never plays a drum. A kit with\n"
    "one rack tom plays it as tom 1 and tom 2.\n"
    "\n"
    "The hi-hat, crash, ride and pedal hi-hat are filled where the library has them: by key\n"
    "first (closed hi-hat 42, else 44; open hi-hat 46; crash 49, else 57, else 55; ride 51,\n"
    "else 59; pedal hi-hat 44), then by name (hat or hh with closed or open, crash, ride; hat\n"
    "or hh with pedal or foot, or phh). A bell, choke, splash or china plays a crash or ride\n"
    "only where no plain one is there. A cymbal the library lacks is listed as none and named\n"
    "on stderr; the rest of the kit is written without it.\n"
    "\n"
    "  --kick NAME    the instrument for the bass drum\n"
    "  --snare NAME   the instrument for the snare\n"
    "  --tom1 NAME    the instrument for tom 1 (high)\n"
    "  --tom2 NAME    the instrument for tom 2 (mid)\n"
    "  --floor NAME   the instrument for the floor tom\n"
    "  --hihat-closed NAME, --hihat-open NAME, --crash NAME, --ride NAME, --hihat-pedal NAME\n"
    "                 the instrument for the closed hi-hat, open hi-hat, crash, ride or pedal\n"
    "                 hi-hat\n"
    "  --preset NAME|BANK:PROGRAM\n"
    "                 the SoundFont's preset (default: its only one, else 128:0)\n"
    "  --dry-run      print the choice, write nothing\n"
    "\n"
    "NAME is the instrument's name in a drumkit.xml; in an SFZ file its key (36, or a note\n"
    "such as c2, with c4 = 60) or its name (its label, else its first sample's file name); in\n"
    "a SoundFont its key.\n"
    "\n"
    "Of more than five samples (velocity layers or round robins), five spread over the upper\n"
    "half of the velocities are used; fewer are used in turn. Each drum or cymbal is scaled so\n"
    "that its loudest variant peaks at 0.7; the others keep their levels relative to it.\n"
    "Samples are resampled to 44100 Hz; a mono sample plays on both channels. Nothing is\n"
    "written unless the library and every chosen sample can be read. A SoundFont's notes are\n"
    "played by libfluidsynth (44100 Hz, stereo, reverb and chorus off) at its velocity layers,\n"
    "or at five velocities over the upper half, each kept until 90 dB below its peak, at most\n"
    "5 s.\n"
    "\n"
    "Example:\n"
    "  drumdice-kit from-library mykit /usr/share/hydrogen/data/drumkits/Millo_MultiLayered3\n"
    "  drumdice-kit from-library mykit /usr/share/sounds/sf2/default-GM.sf2\n";

}  // namespace

// Built on each call for the same reason as tool_help, but with the list in its format_list::help
// form, set inside a sentence: the list must therefore read on from the colon and end without a
// full stop.
std::string from_library_help()
{
    // The paragraph is joined before it is wrapped, so the line breaks fall right whatever the
    // length of the list. The joined string is a temporary that lives until the whole expression
    // is done, long enough for the view wrapped takes of it. An empty indent starts the lines at
    // the left edge, like the rest of this help; the blank lines around the paragraph come from
    // the head's end and the tail's start.
    return std::string(kFromLibraryHelpHead) +
           wrapped("Builds a kit in DIR (made if missing) from a drum sample library: " +
                       library_formats(format_list::help) +
                       ". Prints which instrument plays each drum and cymbal and which of its samples became which "
                       "of the five variants.",
                   "") +
           std::string(kFromLibraryHelpTail);
}
