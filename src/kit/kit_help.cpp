// The help texts. The file names shown are the ones drumdice loads.
#include "kit/kit_help.h"

const std::string_view kToolUsage =
    "Usage: drumdice-kit synth DIR\n"
    "       drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "       drumdice-kit check [DIR]\n"
    "       drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "Run 'drumdice-kit --help' for more.\n";

const std::string_view kToolHelp =
    "Usage: drumdice-kit COMMAND ...\n"
    "\n"
    "Makes and checks the 25 kit files that drumdice plays. drumdice reads them from the\n"
    "folder it is started in or, when that holds none, from drumdice/kit under\n"
    "$XDG_DATA_HOME (~/.local/share) or a folder of $XDG_DATA_DIRS\n"
    "(/usr/local/share:/usr/share).\n"
    "\n"
    "Commands:\n"
    "  synth DIR     write the default kit, synthesised, into DIR (made if missing)\n"
    "  import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "                build a kit in DIR from your own recordings of drum hits\n"
    "  check [DIR]   show what drumdice will find in DIR (default: the kit drumdice plays here)\n"
    "  from-library DIR LIBRARY [--kick NAME] ... [--dry-run]\n"
    "                build a kit in DIR from a drumkit folder, an SFZ file or a SoundFont\n"
    "\n"
    "Run 'drumdice-kit COMMAND --help' for more on one command.\n"
    "\n"
    "Exit status: 0 on success, 1 when the work failed (or check found problems),\n"
    "2 for a mistake on the command line.\n";

const std::string_view kSynthUsage =
    "Usage: drumdice-kit synth DIR\n"
    "Run 'drumdice-kit synth --help' for more.\n";

const std::string_view kSynthHelp =
    "Usage: drumdice-kit synth DIR\n"
    "\n"
    "Writes the default kit into DIR, making the folder if it is missing: a big kick drum\n"
    "in a room, a tight snare, and three toms (high, mid, floor), five strokes of each,\n"
    "placed left to right as the audience sees a drummer. The kit is the same, byte for\n"
    "byte, every time. Kit files already in DIR are replaced; other files are left alone.\n"
    "\n"
    "Example:\n"
    "  drumdice-kit synth kit && cd kit && drumdice\n";

const std::string_view kImportUsage =
    "Usage: drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "Run 'drumdice-kit import --help' for more.\n";

const std::string_view kImportHelp =
    "Usage: drumdice-kit import DIR --kick FILE... --snare FILE... --tom1 FILE... --tom2 FILE... --floor FILE...\n"
    "\n"
    "Builds a kit in DIR (made if missing) from your own recordings, one drum hit per file.\n"
    "Name the folder first, then each drum's option followed by one to five recordings of\n"
    "that drum. Every drum needs at least one. A drum with fewer than five recordings uses\n"
    "them in turn for its five strokes (two files give: 1, 2, 1, 2, 1).\n"
    "\n"
    "  --kick FILE...    bass drum   V_23_kick_big_amb.txt ... V_27_kick_big_amb.txt\n"
    "  --snare FILE...   snare       V26, V52, V40, V45, V48 _snare_tight.txt\n"
    "  --tom1 FILE...    tom 1, high V_04Tom_1.txt ... V_08Tom_1.txt\n"
    "  --tom2 FILE...    tom 2, mid  V_04Tom_2.txt ... V_08Tom_2.txt\n"
    "  --floor FILE...   floor tom   V_04Floor_tom.txt ... V_08Floor_tom.txt\n"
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

const std::string_view kCheckUsage =
    "Usage: drumdice-kit check [DIR]\n"
    "Run 'drumdice-kit check --help' for more.\n";

const std::string_view kCheckHelp =
    "Usage: drumdice-kit check [DIR]\n"
    "\n"
    "Reads the 25 kit files in DIR as drumdice reads them and prints one row per file, in\n"
    "the order drumdice loads them: the file, found or missing, its frames, its length in\n"
    "seconds, its peak level (1.000 is full scale) and the problems drumdice would meet in it.\n"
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
    "Exit status: 0 when all 25 files are there and clean, 1 otherwise.\n";

const std::string_view kFromLibraryUsage =
    "Usage: drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "Run 'drumdice-kit from-library --help' for more.\n";

const std::string_view kFromLibraryHelp =
    "Usage: drumdice-kit from-library DIR LIBRARY [--kick NAME] [--snare NAME] [--tom1 NAME] [--tom2 NAME]\n"
    "                                 [--floor NAME] [--preset NAME|BANK:PROGRAM] [--dry-run]\n"
    "\n"
    "Builds a kit in DIR (made if missing) from a drum sample library: a drumkit folder, its\n"
    "drumkit.xml, an .sfz file, or a SoundFont (.sf2, .sf3). Prints which instrument plays\n"
    "each drum and which of its samples became which of the five variants.\n"
    "\n"
    "In a drumkit.xml the instruments' names decide: kick, bass drum or bd; snare (not a rim\n"
    "shot, side stick, roll or snares-off); a tom named high or 1, mid or 2, low or floor. In\n"
    "an SFZ file or a SoundFont the General MIDI keys decide first: bass drum 35 or 36, snare\n"
    "38 or 40, tom 1 50 or 48, tom 2 47 or 45, floor tom 43 or 41; then the names. A name that\n"
    "says cymbal, hi-hat, bell, clap or other small percussion never plays a drum. A kit with\n"
    "one rack tom plays it as tom 1 and tom 2.\n"
    "\n"
    "  --kick NAME    the instrument for the bass drum\n"
    "  --snare NAME   the instrument for the snare\n"
    "  --tom1 NAME    the instrument for tom 1 (high)\n"
    "  --tom2 NAME    the instrument for tom 2 (mid)\n"
    "  --floor NAME   the instrument for the floor tom\n"
    "  --preset NAME|BANK:PROGRAM\n"
    "                 the SoundFont's preset (default: its only one, else 128:0)\n"
    "  --dry-run      print the choice, write nothing\n"
    "\n"
    "NAME is the instrument's name in a drumkit.xml; in an SFZ file its key (36, or a note\n"
    "such as c2, with c4 = 60) or its name (its label, else its first sample's file name); in\n"
    "a SoundFont its key.\n"
    "\n"
    "Of more than five samples (velocity layers or round robins), five spread over the upper\n"
    "half of the velocities are used; fewer are used in turn. Each drum is scaled so that\n"
    "its loudest variant peaks at 0.7; the others keep their levels relative to it. Samples\n"
    "are resampled to 44100 Hz; a mono sample plays on both channels. Nothing is written\n"
    "unless the library and every chosen sample can be read. A SoundFont's notes are played\n"
    "by libfluidsynth (44100 Hz, stereo, reverb and chorus off) at its velocity layers, or at\n"
    "five velocities over the upper half, each kept until 90 dB below its peak, at most 5 s.\n"
    "\n"
    "Example:\n"
    "  drumdice-kit from-library mykit /usr/share/hydrogen/data/drumkits/Millo_MultiLayered3\n"
    "  drumdice-kit from-library mykit /usr/share/sounds/sf2/default-GM.sf2\n";
