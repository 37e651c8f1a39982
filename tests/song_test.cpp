// Songs: the form's grammar, its refusals, each kind of section as it plays, and the sections'
// markers and cue points as other programs read them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <smf.h>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/Error.hpp>

#include "patterns/cymbal_patterns.h"
#include "score/drum_kit.h"
#include "score/random_generator.h"
#include "score/song_form.h"
#include "settings/command_line.h"
#include "settings/drumdice_run.h"
#include "settings/init_stuff.h"
#include "settings/track_settings.h"
#include "styles/song_composer.h"
#include "styles/styles.h"
#include "test_support.h"
#include "wav/cue_chunks.h"
#include "output/drum_midi.h"
#include "output/sound_file.h"
#include "output/sound_format.h"
#include "score/section_kinds.h"
#include "style_fixture.h"
#include "written_files.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::scripted_input;
using test_support::temp_dir;
using test_support::working_dir;
using test_support::write_file;

// mido_markers() takes its helper script from this folder.
const fs::path kFixtures = DRUMDICE_MIDI_FIXTURES;

// Flattens each section to its label and length, so that a mismatch prints as readable text. Words
// such as "ride" or "-10" do not show here; a test of those must look at the section's own fields.
std::vector<std::string> labels_of(const std::vector<song_section>& sections)
{
    std::vector<std::string> labels;
    for (const song_section& s : sections) labels.push_back(s.label + " " + std::to_string(s.measures));
    return labels;
}

}  // namespace

// Each row gives a form and either the sections it must yield or an excerpt of its refusal. Empty
// places are counted like any other section, so in "verse 8,,chorus 8" the fault is named as
// section 2.
TEST(SongForm, ReadsGoodFormsAndNamesWhatIsWrongWithBadOnes)
{
    const struct {
        const char* text;
        std::vector<std::string> sections;  // "label measures" each; none: refused
        const char* problem;                // a part of the refusal
    } cases[] = {
        {"count-in 1, intro 4, verse 8, chorus 8, verse 8, chorus 8, bridge 4, chorus 8, ending 2",
         {"count-in 1", "intro 4", "verse 8", "chorus 8", "verse 8", "chorus 8", "bridge 4", "chorus 8", "ending 2"},
         ""},
        {"  verse 8 ,chorus\t8  ", {"verse 8", "chorus 8"}, ""},
        {"Chorus 8 RIDE", {"Chorus 8"}, ""},
        {"count-in 2, prechorus 2, breakdown 4 kick hat, solo 8 -10, outro 4 +5", {"count-in 2", "prechorus 2",
                                                                                     "breakdown 4", "solo 8",
                                                                                     "outro 4"},
         ""},
        {"", {}, "names no section"},
        {"verse 0", {}, "\"verse 0\" has no measures"},
        {"verse", {}, "gives no number of measures"},
        {"verse eight", {}, "\"eight\" is not a number of measures"},
        {"verse -8", {}, "\"-8\" is not a number of measures"},
        {"verse 8.5", {}, "\"8.5\" is not a number of measures"},
        {"verse 99999999999999999999", {}, "more measures than a WAV file holds"},
        {"chourus 8", {}, "\"chourus\" is not a kind of section; give one of count-in, intro"},
        {"verse 8 loud", {}, "\"loud\" is not a word a section takes"},
        {"verse 8 +0", {}, "changes the densities by 1 to 100"},
        {"verse 8 -101", {}, "changes the densities by 1 to 100"},
        {"verse 8 hat ride", {}, "keeps time on one cymbal"},
        {"verse 8,,chorus 8", {}, "section 2 is empty"},
        {"verse 8,", {}, "section 2 is empty"},
        {"count-in 3, verse 4", {}, "a count-in counts 1 or 2 measures"},
        {"count-in 1 hat, verse 4", {}, "a count-in is only the count"},
        {"verse 4, count-in 1", {}, "the count-in comes first"},
        {"ending 2, verse 4", {}, "the ending closes the song"},
        {"count-in 2", {}, "nothing to play after the count-in"},
    };
    for (const auto& c : cases) {
        const parsed_form form = parse_form(c.text);
        // This comparison runs for refused rows too, where the expected list is empty: a form with
        // a mistake must hand back none of its sections, not the good ones before the mistake.
        // "verse 4, count-in 1" yields nothing, although "verse 4" is sound by itself.
        EXPECT_EQ(labels_of(form.sections), c.sections) << c.text;
        // A row without sections is a refusal. Only an excerpt is looked for, so the rest of the
        // message may be reworded without touching the table.
        if (c.sections.empty()) {
            EXPECT_NE(form.problem.find(c.problem), std::string::npos) << c.text << ": " << form.problem;
        } else {
            EXPECT_EQ(form.problem, "") << c.text;
        }
    }
}

// A section's words set three separate fields: the drums kept, the cymbal that keeps time and the
// density offset. Each section here leaves some of them out, to show what an absent word gives.
TEST(SongForm, TakesEachSectionsWordsAsTheyAreWritten)
{
    const parsed_form form = parse_form("breakdown 4 kick hat, verse 8 -10 +5, chorus 8 ride, bridge 2 open toms");
    // The test must stop here if the count is wrong, as the lines below index sections 0 to 3.
    ASSERT_EQ(form.sections.size(), 4u) << form.problem;
    EXPECT_EQ(form.sections[0].drums, unsigned{kKeepKick});
    EXPECT_EQ(form.sections[0].time, section_time::hat);
    // Several offsets in one section add up: -10 and +5 give -5.
    EXPECT_EQ(form.sections[1].density_offset, -5);
    // Without a drum word the field is 0, not the bits of all the drums, so code that reads it has
    // to take 0 as its own case.
    EXPECT_EQ(form.sections[1].drums, 0u);
    // No time word leaves the optional empty, which differs from asking for the closed hi-hat by
    // name.
    EXPECT_EQ(form.sections[1].time, std::nullopt);
    EXPECT_EQ(form.sections[2].time, section_time::ride);
    EXPECT_EQ(form.sections[2].drums, 0u);
    // In "open toms" the two words go to different fields: "toms" is a drum to keep, and "open"
    // moves the time to the open hi-hat.
    EXPECT_EQ(form.sections[3].drums, unsigned{kKeepToms});
    EXPECT_EQ(form.sections[3].time, section_time::open_hat);
    // 4 + 8 + 8 + 2 measures.
    EXPECT_EQ(form_measures(form.sections), 22);
}

TEST(SongForm, ReadsAFileOneSectionALineWithCommentsAndNamesTheLineOfAMistake)
{
    temp_dir dir;
    // One text covers the file's freedoms: a Windows line end among plain ones, a comment after a
    // section, a blank line, an indented line, and two sections on one line parted by a comma.
    // Three lines carry sections and four sections come out.
    write_file(dir / "song.txt", "# a song\r\nintro 4   # softly\n\n  verse 8\nchorus 8 ride, verse 8\n");
    EXPECT_EQ(labels_of(form_from_text("@" + (dir / "song.txt").string())),
              (std::vector<std::string>{"intro 4", "verse 8", "chorus 8", "verse 8"}));

    // As Notepad saves it: a byte order mark, then Windows line ends.
    write_file(dir / "notepad.txt", "\xEF\xBB\xBFintro 4\r\nverse 8\r\n");
    EXPECT_EQ(labels_of(form_from_text("@" + (dir / "notepad.txt").string())),
              (std::vector<std::string>{"intro 4", "verse 8"}));

    // A file of nothing but comments names no line of its own.
    EXPECT_EQ(parse_form("# a song\n\n# to come\n", true).problem,
              "the form names no section; give sections such as \"intro 4, verse 8, chorus 8\"");

    write_file(dir / "bad.txt", "verse 8\n# then\nchorus x\n");
    // Returns the text of the refusal. Only the command line's validation error is caught; any
    // other exception leaves the lambda and fails the test.
    const auto refusal = [](const std::string& text) {
        try {
            form_from_text(text);
        } catch (const CLI::ValidationError& e) {
            return std::string(e.what());
        }
        // Reached when the form was accepted. The empty text contains none of the excerpts sought
        // below, so an acceptance shows up as a failure there.
        return std::string();
    };
    const std::string bad = refusal("@" + (dir / "bad.txt").string());
    EXPECT_NE(bad.find("bad.txt"), std::string::npos) << bad;
    EXPECT_NE(bad.find("line 3: \"chorus x\""), std::string::npos) << bad;
    // A file that cannot be read is refused by the same kind of exception as a bad form, with its
    // name in the message.
    const std::string missing = refusal("@" + (dir / "none.txt").string());
    EXPECT_NE(missing.find("cannot read the form's file"), std::string::npos) << missing;
    EXPECT_NE(missing.find("none.txt"), std::string::npos) << missing;
}

namespace {

// Every kit file a song plays, drums and cymbals, two quiet frames each.
void write_song_kit(const fs::path& dir)
{
    // The drums come from the shared helper and the cymbals from the loop below; together they let
    // a run with cymbals find its samples.
    test_support::write_tiny_kit(dir);
    // The first line stands for a sample's header. The four values after it make two frames, a
    // left and a right value each.
    for (const kit_entry& e : kCymbalLoadOrder) write_file(dir / e.file_name, "[tiny kit]\n0.1\n-0.1\n0.05\n-0.05\n");
}

// Parses arguments as if typed after the program's name. What the parser prints goes to local
// streams and is dropped, so a test sees the outcome only through the command_line returned.
command_line parsed(std::vector<std::string> args)
{
    // The parser expects the program's name in argv[0]. The insertion has to come before the
    // pointers are gathered, since it moves the strings they would point to.
    args.insert(args.begin(), "drumdice");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), out, err);
}

}  // namespace

// Tests both sides of the limit, for a form typed as an argument and for one read from a file,
// since the two part their sections differently.
TEST(SongForm, HoldsAsManySectionsAsTheFilesCanMarkAndRefusesOneMore)
{
    // Builds a form of n one-measure verses. The text starts with one, so the loop adds n - 1
    // more; n must be at least 1.
    const auto sections = [](std::size_t n, const char* between) {
        std::string text = "verse 1";
        for (std::size_t k = 1; k < n; ++k) text.append(between).append("verse 1");
        return text;
    };
    for (const bool file : {false, true}) {
        const char* between = file ? "\n" : ", ";
        EXPECT_EQ(parse_form(sections(kMostSections, between), file).sections.size(), kMostSections);
        const parsed_form more = parse_form(sections(kMostSections + 1, between), file);
        // One section too many empties the whole result; the form is not cut down to the limit.
        EXPECT_TRUE(more.sections.empty());
        EXPECT_NE(more.problem.find("more than " + std::to_string(kMostSections) + " sections"), std::string::npos)
            << more.problem;
    }
}

// A form turns the cymbals and the pedal hi-hat on by itself: the arguments here name neither, and
// "--ride" is accepted without "--cymbals".
TEST(SongOptions, PlaysTheCymbalsAndTheRideWithTheFormAndKeepsTheFormsSections)
{
    const command_line line = parsed({"--style", "rock", "--form", "intro 4, chorus 8", "--ride"});
    // The lines below dereference run, so a refused command line has to end the test here.
    ASSERT_TRUE(line.run);
    EXPECT_TRUE(line.run->cymbals);
    EXPECT_TRUE(line.run->pedal_hat);
    EXPECT_TRUE(line.run->ride);
    EXPECT_EQ(labels_of(line.run->form), (std::vector<std::string>{"intro 4", "chorus 8"}));
    // Without the form, --ride still needs --cymbals.
    EXPECT_EQ(parsed({"--ride"}).exit_status, 2);
    EXPECT_TRUE(parsed({"--style", "rock"}).run->form.empty());
}

// The forms are refused before the dialogue begins. The length case holds whatever the tempo
// answer would be: 60000 + 60000 measures of 4/4 last 20 hours even at 400 beats a minute, against
// the 3 hours 22 minutes or so of a WAV file.
TEST(SongProgram, RefusesEveryBadFormWithExitTwoAskingNothingAndWritingNothing)
{
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--form 'verse 8'", "needs a learned --style"},
        {"--style random --form 'verse 8'", "needs a learned --style"},
        {"--style rock --loop --form 'verse 8'", "cannot be used with --loop"},
        {"--style rock --form 'verse 0'", "has no measures"},
        {"--style rock --form 'verse 8, versus 8'", "\"versus\" is not a kind of section"},
        {"--style rock --form 'verse 8 louder'", "\"louder\" is not a word a section takes"},
        {"--style rock --form 'verse eight'", "\"eight\" is not a number of measures"},
        {"--style rock --form 'verse 60000, chorus 60000'", "even at the fastest tempo"},
        {"--style rock --form @missing.txt", "cannot read the form's file 'missing.txt'"},
    };
    for (const auto& c : cases) {
        temp_dir dir;
        // The whole kit is put in place, so that a missing sample cannot be what stops the run.
        write_song_kit(dir.path());
        // Counted after the kit is written, so the comparison at the end shows just what the run
        // itself added.
        const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
        const test_support::process_result r =
            test_support::run_program(DRUMDICE_BINARY, "beat\n120 50 50 50 50\n", dir.path(), "", c.arguments);
        EXPECT_EQ(r.exit_status, 2) << c.arguments;
        // The questions are printed to standard output, as the dialogue test below shows. Nothing
        // there means that none was asked, although answers were waiting on the input.
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before) << c.arguments;
    }
}

// With a form the dialogue asks for neither a length nor fills, as the form settles them. Three
// inputs are tried: a complete one with a tempo too slow, one that stops among the densities, and
// one that stops after a refused tempo.
TEST(SongDialogue, AsksTheNameTheTempoAndTheFourDensitiesAndATempoTooSlowAgain)
{
    std::ostringstream out, err;
    // 5000 measures of 4/4 at 20 beats a minute last 16 hours; at 400, 50 minutes.
    scripted_input input("song\n20 400 60 40 55 70\n");
    // The last argument is the form's length in measures. The tempo is checked against it at once,
    // so 20 is refused before the densities are asked.
    Init_Stuff(input.in(), out, err, ".wav", meter{4, 4, true}, true, ".wav", {}, 5000);
    // "Tempo (BPM):" stands twice, once for the refused 20 and once for the 400 that is taken. The
    // reason for the refusal goes to the error stream, not in between the questions.
    EXPECT_EQ(out.str(), "Name this file:Tempo (BPM):Tempo (BPM):Bass drums--density (0-100%):"
                         "Toms--------density (0-100%):Snares------density (0-100%):Hi-hats-----density (0-100%):");
    EXPECT_NE(err.str().find("the form's 5000 measures at 20 beats a minute"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("type a faster tempo"), std::string::npos);
    // The answers are left in global track settings, which later calls overwrite; they have to be
    // read before the next dialogue.
    EXPECT_EQ(BPM, 400);
    EXPECT_EQ(Density_Bass, 60);
    EXPECT_EQ(Density_Toms, 40);
    EXPECT_EQ(Density_Snare, 55);
    EXPECT_EQ(Density_Hats, 70);
    // The length is kept in sixteenths, 16 to a measure of 4/4.
    EXPECT_EQ(track_length, 5000 * 16);

    // An input that ends early names the questions a song asks, the hi-hat's not as a ninth.
    scripted_input short_input("song\n120 50 50\n");
    // The four answers serve the name, the tempo, the bass drum and the toms, which leaves the
    // snares and the hi-hats to be named. The throw is what is tested, so coming back from the
    // call is itself a failure.
    try {
        Init_Stuff(short_input.in(), out, err, ".wav", meter{4, 4, true}, true, ".wav", {}, 8);
        ADD_FAILURE() << "the input ended";
    } catch (const input_ended& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("left unanswered: \"Snares------density (0-100%):\" and \"Hi-hats-----density"),
                  std::string::npos)
            << what;
        EXPECT_EQ(what.find("ninth"), std::string::npos) << what;
    }

    // A tempo asked again is recalled, when the input ends, as one sentence.
    scripted_input slow_input("song\n20\n");
    // Here the 20 was read and refused, and the input ended at the repeated question. The
    // exception has to carry the earlier refusal along, or the user would see a missing tempo
    // without learning why the one given was not used.
    try {
        Init_Stuff(slow_input.in(), out, err, ".wav", meter{4, 4, true}, true, ".wav", {}, 5000);
        ADD_FAILURE() << "the input ended";
    } catch (const input_ended& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("asked again at \"Tempo (BPM):\": 20: the form's 5000 measures at 20 beats a minute "
                            "make the track longer than a WAV file can hold (about 3 hours 22 minutes).\n"),
                  std::string::npos)
            << what;
    }
}

namespace {

// A song's plan of the style and the form, at the densities given, its answers in the track settings.
track_plan song_plan(const char* style, const char* form, meter measure = meter{4, 4, true}, int density = 50,
                     bool ride = true)
{
    // The form is parsed first because the track's length comes from it.
    const std::vector<song_section> sections = parse_form(form).sections;
    // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and this
    // function returns a plan.
    EXPECT_FALSE(sections.empty()) << form;
    // The settings set here and in the next line are globals shared by the tests, so each plan
    // made replaces the answers of the one before.
    test_support::set_track(110, static_cast<int>(form_measures(sections)), 0, 1, measure);
    Density_Bass = Density_Toms = Density_Snare = Density_Hats = density;
    // The style must be a name parse_style() knows and that has a table, as both are dereferenced
    // unchecked.
    track_plan plan = test_support::styled_plan(*parse_style(style)->table, measure, true, ride);
    // styled_plan() is not given the form, so it is added to the finished plan; without it the
    // plan would not describe a song.
    plan.form = sections;
    return plan;
}

// Draws from the run's generator, as a run's composer draws.
std::uint32_t run_draw() { return static_cast<std::uint32_t>(run_rand()); }

// Makes only the request: which groove and what size of fill each measure takes, with no strikes
// composed. Seeding on each call makes the result a matter of the plan and the seed, not of the
// tests run before.
song_request requested(const track_plan& plan, unsigned seed = 1)
{
    run_srand(seed);
    return request_song(plan, run_draw);
}

// Composes the whole song. Two generators are at work: the run's own, which request_song() draws
// from, and a separate one handed over for the cymbals. Both start from the same seed on each
// call, so equal arguments give equal lines.
styled_lines song_lines(const track_plan& plan, unsigned seed)
{
    run_srand(seed);
    std::mt19937 cymbals(seed);
    // The request is made before anything else draws from the run's generator; a draw in between
    // would shift the song that a seed stands for.
    const song_request song = request_song(plan, run_draw);
    return make_song_lines(plan, song.grooves, song.measures, cymbals);
}

// The strikes of a voice over a measure.
int strikes_in(const styled_line& line, std::size_t from, std::size_t slots)
{
    // Counts the slots in [from, from + slots) that are not rests. The range must lie within the
    // line, which is not checked.
    int n = 0;
    for (std::size_t s = from; s < from + slots; ++s) n += line.strikes[s] != kRest;
    return n;
}

// The voices compared when two songs of the same seed are held against each other; the crash is
// not among them.
constexpr voice kHands[] = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare,
                            voice::hihat, voice::ride, voice::pedal_hat};

}  // namespace

// In 4/4 the first of two measures counts in halves (slots 0 and 8) and the second in quarters (0,
// 4, 8, 12). In the other meters both measures count alike: a 7/8 measure has 14 sixteenths, and
// its groups of 2 + 2 + 3 eighths start at slots 0, 4 and 8.
TEST(SongComposer, CountsInOnTheClosedHatOnTheMetersBeatsAndNothingElse)
{
    const struct {
        meter measure;
        std::vector<int> first, second;  // the count's slots in each measure (sixteenths)
    } cases[] = {
        {meter{4, 4, true}, {0, 8}, {0, 4, 8, 12}},
        {meter{3, 4, true}, {0, 4, 8}, {0, 4, 8}},
        {meter{6, 8, true}, {0, 6}, {0, 6}},  // 6/8's two pulses
        {meter{7, 8, true}, {0, 4, 8}, {0, 4, 8}},  // 2+2+3: three beats, none left out
    };
    for (const auto& c : cases) {
        const track_plan plan = song_plan("funk", "count-in 2, verse 4", c.measure);
        const styled_lines lines = song_lines(plan, 3);
        const auto per = static_cast<std::size_t>(c.measure.slots_per_measure());
        for (int m = 0; m < 2; ++m) {
            // Gathers the slots within the measure at which the hat strikes, so that a missing,
            // extra or misplaced count shows in a single comparison.
            std::vector<int> hat;
            for (std::size_t s = 0; s < per; ++s) {
                // A line runs through the whole song, so the second measure of 4/4 starts at slot
                // 16.
                const std::size_t slot = static_cast<std::size_t>(m) * per + s;
                if (lines.of(voice::hihat).strikes[slot] != kRest) {
                    hat.push_back(static_cast<int>(s));
                    EXPECT_EQ(lines.of(voice::hihat).strikes[slot], kHatLetter) << "closed";
                }
                // The other voices must rest at every slot of the count, not only on its beats.
                // Even the crash waits, though a song has begun.
                for (const voice other : {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare,
                                          voice::crash, voice::ride, voice::pedal_hat})
                    EXPECT_EQ(lines.of(other).strikes[slot], kRest) << c.measure.label() << " measure " << m;
            }
            EXPECT_EQ(hat, m == 0 ? c.first : c.second) << c.measure.label() << " measure " << m;
        }
    }
}

TEST(SongComposer, CountsInOnThePedalHiHatWhereTheRideKeepsTime)
{
    // Built in a lambda so that the plan can be changed and still end up const.
    const track_plan plan = [] {
        track_plan p = song_plan("rock", "count-in 1, verse 2");
        // The hi-hat is missing from this list, while the ride and the pedal are in it. That is
        // what moves the count to the pedal.
        p.voices = {voice::bass, voice::tom1, voice::tom2, voice::floor_tom, voice::snare, voice::crash, voice::ride,
                    voice::pedal_hat};
        return p;
    }();
    const styled_lines lines = song_lines(plan, 4);
    std::vector<int> pedal;
    for (int s = 0; s < 16; ++s) {
        if (lines.of(voice::pedal_hat).strikes[static_cast<std::size_t>(s)] != kRest) pedal.push_back(s);
        for (const voice other : {voice::bass, voice::snare, voice::ride, voice::crash})
            EXPECT_EQ(lines.of(other).strikes[static_cast<std::size_t>(s)], kRest) << s;
    }
    // A count-in of one measure counts all four beats, as the second measure of a longer count
    // does, not the halves of the first.
    EXPECT_EQ(pedal, (std::vector<int>{0, 4, 8, 12}));
}

TEST(SongComposer, PlaysTheFormsMeasuresExactlyAndEndsOnTheClosingKickAndCrash)
{
    for (const meter measure : {meter{4, 4, true}, meter{6, 8, true}, meter{5, 4, true}}) {
        const track_plan plan = song_plan("rock", "intro 2, verse 4, chorus 4, ending 2", measure);
        const styled_lines lines = song_lines(plan, 11);
        // The form has 2 + 4 + 4 + 2 = 12 measures: 192 slots in 4/4, 144 in 6/8 and 240 in 5/4.
        const auto slots = static_cast<std::size_t>(12 * measure.slots_per_measure());
        EXPECT_EQ(plan.answers.track_length, static_cast<int>(slots));
        // The closing hit falls on the downbeat after the last measure, so the lines are one slot
        // longer than track_length, and index slots is valid.
        EXPECT_EQ(lines.of(voice::bass).strikes.size(), slots + 1) << "and the closing hit";
        EXPECT_NE(lines.of(voice::bass).strikes[slots], kRest);
        EXPECT_EQ(lines.of(voice::crash).strikes[slots], kCrashLetter);
        // The ending's last measure leads into it with a fill.
        EXPECT_GT(requested(plan).measures.back().fill, 0);
    }
}

TEST(SongComposer, CrashesWhereASectionPlaysThoughTheAnswersAreAllZero)
{
    // At densities of 0 the intro (10 lower) plays nothing, the chorus and the ending (15 and 10
    // higher) play, and the song ends after the ending's fill.
    const track_plan plan = song_plan("rock", "intro 2, verse 2, chorus 2, ending 1", meter{4, 4, true}, 0);
    // In measures, the intro starts at 0, the verse at 2, the chorus at 4 and the ending at 6; the
    // closing hit is at 7.
    const auto per = static_cast<std::size_t>(plan.measure.slots_per_measure());
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const styled_lines lines = song_lines(plan, seed);
        const pattern& crash = lines.of(voice::crash).strikes;
        // Four measures are covered, the intro and the verse, so the silent verse gets no crash
        // either.
        EXPECT_EQ(strikes_in(lines.of(voice::crash), 0, 4 * per), 0) << "nothing opens the silent intro";
        EXPECT_EQ(crash[4 * per], kCrashLetter) << "the chorus";
        EXPECT_EQ(crash[6 * per], kCrashLetter) << "the ending";
        EXPECT_EQ(crash[7 * per], kCrashLetter) << "the closing hit";
        // The kick belongs to the closing hit even where the density asked for the bass drum is 0.
        EXPECT_NE(lines.of(voice::bass).strikes[7 * per], kRest) << "the closing hit";
    }
}

TEST(SongComposer, OpensAChorusOnTheCrashAfterAFillBiggerThanIntoAVerse)
{
    const track_plan plan = song_plan("rock", "intro 4, verse 8, chorus 8, verse 8, chorus 8, bridge 4, outro 4");
    // The request of seed 1 is enough for the sizes of the fills; the strikes are looked at over
    // six seeds further down.
    const song_request song = requested(plan);
    const int per = plan.measure.slots_per_measure();
    // The measures each section starts at.
    const std::vector<int> starts = {0, 4, 12, 20, 28, 36, 40};
    // Measure 11 is the last of the first verse, just before the chorus at 12. Measure 19 is the
    // last of that chorus, before the verse at 20.
    const int into_chorus = song.measures[11].fill, into_verse = song.measures[19].fill;
    EXPECT_GT(into_chorus, into_verse) << "a chorus takes a bigger fill than a second verse";
    // Measure 35 closes the second chorus; the bridge starts at 36.
    EXPECT_GT(song.measures[35].fill, 0) << "a fill into the bridge";
    // Six seeds with two choruses each make twelve fills. They are counted together, because
    // single fills may leave the drums out.
    int on_drums = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const styled_lines lines = song_lines(plan, seed);
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const char crash = lines.of(voice::crash).strikes[static_cast<std::size_t>(starts[k] * per)];
            // What to expect is read from the kind of section itself. The comparison works both
            // ways: a crash missing where the kind has one fails, and so does a crash where it has
            // none.
            const bool opens = plan.form[k].kind->crash;
            EXPECT_EQ(crash == kCrashLetter, opens) << plan.form[k].label << " at measure " << starts[k];
        }
        // A fill ends the measure before each chorus, and nearly all play the snare or the toms in
        // their last half (a few of the drummers' fills are the kick's and the cymbals').
        for (const int before : {11, 27}) {
            const auto from = static_cast<std::size_t>(before * per), to = from + static_cast<std::size_t>(per);
            // fill_starts holds slots counted from the song's start, so a fill belongs to this
            // measure when it starts in [from, to), wherever in the measure that is.
            EXPECT_TRUE(std::any_of(lines.fill_starts.begin(), lines.fill_starts.end(),
                                    [&](std::size_t f) { return f >= from && f < to; }))
                << "seed " << seed << ", measure " << before;
            // For measure 11 in 4/4 this is 12 * 16 - 8 = 184, the slot from which the last eight
            // sixteenths run.
            const auto last_half = static_cast<std::size_t>((before + 1) * per - per / 2);
            int hands = 0;
            for (const voice v : {voice::snare, voice::tom1, voice::tom2, voice::floor_tom})
                hands += strikes_in(lines.of(v), last_half, per / 2);
            // Adds one for a fill that touches any of these drums, however many strikes it has.
            on_drums += hands > 0;
        }
    }
    EXPECT_GE(on_drums, 10) << "of 12 fills into a chorus";
}

TEST(SongComposer, PlaysChorusesBusierThanVersesOrOnAnotherCymbal)
{
    for (const style_table& table : style_tables()) {
        const char* style = table.name;
        // All four densities are 40, so a difference between verses and choruses comes from the
        // kind of section and not from the answers.
        const track_plan plan = song_plan(style, "verse 8, chorus 8, verse 8, chorus 8", meter{4, 4, true}, 40);
        const auto per = static_cast<std::size_t>(plan.measure.slots_per_measure());
        double verse = 0, chorus = 0;
        int open_or_ride = 0, chorus_hat_strikes = 0;
        // Single songs vary by chance; the strikes of sixty are summed, so that the tendency
        // decides the comparison.
        for (unsigned seed = 1; seed <= 60; ++seed) {
            const styled_lines lines = song_lines(plan, seed);
            for (std::size_t m = 0; m < 32; ++m) {
                // The kick and the snare: the hands' time moves to the open hi-hat's eighths.
                int n = 0;
                for (const voice v : {voice::bass, voice::snare})
                    n += strikes_in(lines.of(v), m * per, per);
                ((m / 8) % 2 == 0 ? verse : chorus) += n;
                // The form alternates in blocks of eight measures: m / 8 is 0 or 2 in a verse and
                // 1 or 3 in a chorus. Both kinds have 16 measures in a song, so their sums can be
                // compared directly.
                if ((m / 8) % 2 == 1)
                    for (std::size_t s = m * per; s < (m + 1) * per; ++s) {
                        chorus_hat_strikes += lines.of(voice::hihat).strikes[s] != kRest;
                        // Only the hi-hat's open strikes are counted; the ride is not looked at.
                        open_or_ride += lines.of(voice::hihat).strikes[s] == kOpenStrike;
                    }
            }
        }
        EXPECT_GT(chorus, verse) << style;
        // Equal counts mean that not one hi-hat strike in any chorus was a closed one.
        EXPECT_EQ(open_or_ride, chorus_hat_strikes) << style << ": a chorus keeps time on the open hi-hat";
    }
}

TEST(SongComposer, PlaysFillsInsideASectionAsFarApartAsDrummersDoNeverTwoInARow)
{
    const track_plan plan = song_plan("funk", "verse 32, chorus 32");
    std::vector<int> gaps;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const song_request song = requested(plan, seed);
        // -1 stands for no fill yet. It starts anew with each song, so no gap reaches from one
        // song into the next, but gaps across the border of verse and chorus do count.
        int last = -1;
        for (int m = 0; m < 64; ++m) {
            if (song.measures[static_cast<std::size_t>(m)].fill == 0) continue;
            // Fills in measures 3 and 7 give a gap of 4; fills in neighbouring measures would give
            // 1.
            if (last >= 0) gaps.push_back(m - last);
            last = m;
        }
    }
    // The shares below divide by this count and mean little for a handful of gaps.
    ASSERT_GT(gaps.size(), 100u);
    // This holds for every single gap, while the shares after it are tendencies with room for
    // chance.
    for (const int g : gaps) EXPECT_GE(g, 2);
    // The drummers' most common gaps, two and four measures, are the song's too.
    const auto share = [&](int g) { return static_cast<double>(std::count(gaps.begin(), gaps.end(), g)) / gaps.size(); };
    EXPECT_GT(share(2), 0.2);
    EXPECT_GT(share(4), 0.12);
    EXPECT_LT(share(8), 0.1);
}

TEST(SongComposer, KeepsOnlyTheVoicesABreakdownNamesAndMovesTheTimeAsAsked)
{
    // The breakdown covers measures 0 to 3, the verse on the ride 4 to 7, and a verse without
    // words 8 to 11.
    const track_plan plan = song_plan("rock", "breakdown 4 kick hat, verse 4 ride, verse 4");
    const auto per = static_cast<std::size_t>(plan.measure.slots_per_measure());
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const styled_lines lines = song_lines(plan, seed);
        // The ride is listed too, as "hat" gives the breakdown's time to the hi-hat.
        for (const voice v : {voice::tom1, voice::tom2, voice::floor_tom, voice::snare, voice::ride})
            EXPECT_EQ(strikes_in(lines.of(v), 0, 4 * per), 0) << "breakdown, voice " << static_cast<int>(v);
        // The kick was asked for and has to sound; otherwise a breakdown that is silent throughout
        // would pass the check above.
        EXPECT_GT(strikes_in(lines.of(voice::bass), 0, 4 * per), 0);
        // "verse 4 ride": the hands' time on the ride, none on the hi-hat (the fill is in the fourth measure).
        EXPECT_EQ(strikes_in(lines.of(voice::hihat), 4 * per, 3 * per), 0);
    }
}

TEST(SongComposer, ReturnsToAKindsGrooveAndMakesTheSameLinesForTheSameSeed)
{
    // The sections start at measures 0, 4, 8, 12, 16 and 18, and the checks below compare the
    // grooves at those places.
    const track_plan plan = song_plan("rock", "verse 4, chorus 4, verse 4, verse 4 -20, bridge 2, bridge 2");
    const song_request song = requested(plan);
    // Guards the indexes used below, the highest of which is 18.
    ASSERT_EQ(song.measures.size(), 20u);
    EXPECT_EQ(song.measures[0].groove, song.measures[8].groove) << "the second verse returns to the first's groove";
    EXPECT_NE(song.measures[0].groove, song.measures[4].groove);
    EXPECT_NE(song.measures[8].groove, song.measures[12].groove) << "a verse 20 lower is a groove of its own";
    EXPECT_NE(song.measures[16].groove, song.measures[18].groove) << "each bridge its own";
    // The same seed must give the same song in full: the strikes, how hard they are and how far
    // they lie off the grid.
    const styled_lines a = song_lines(plan, 5), b = song_lines(plan, 5);
    for (const voice v : kHands) {
        EXPECT_EQ(a.of(v).strikes, b.of(v).strikes);
        EXPECT_EQ(a.of(v).velocities, b.of(v).velocities);
        EXPECT_EQ(a.of(v).offsets, b.of(v).offsets);
    }
}

TEST(CueChunks, LaysTheCuePointsAndTheirLabelsOutFieldByFieldInMultiplesOfFour)
{
    // 70560 is 0x000113a0, which is stored low byte first as a0 13 01 00 and appears twice in the
    // second point.
    const std::vector<unsigned char> bytes = cue_chunks_bytes({{0, "intro"}, {70560, "verse"}});
    // The pieces hold NUL bytes, so each is given its length; without it a string would end at its
    // first NUL. The sizes add up so: the cue chunk has 4 + 2 * 24 = 52 (0x34) bytes, a label 4
    // for its identifier + 5 letters + 3 NULs = 12 (0x0c), and the list 4 + 2 * 20 = 44 (0x2c).
    const std::string expected = std::string("cue ") + std::string("\x34\0\0\0", 4) + std::string("\x02\0\0\0", 4) +
                                 std::string("\x01\0\0\0\0\0\0\0data\0\0\0\0\0\0\0\0\0\0\0\0", 24) +
                                 std::string("\x02\0\0\0\xa0\x13\x01\0data\0\0\0\0\0\0\0\0\xa0\x13\x01\0", 24) +
                                 std::string("LIST\x2c\0\0\0adtl", 12) +
                                 std::string("labl\x0c\0\0\0\x01\0\0\0intro\0\0\0", 20) +
                                 std::string("labl\x0c\0\0\0\x02\0\0\0verse\0\0\0", 20);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // A label of 4n - 1 characters takes its NUL alone, one of 4n a word of NULs more.
    for (const std::string label : {"abc", "abcd", "count-in", "a"}) {
        const std::vector<unsigned char> body = label_list_body({{0, label}});
        EXPECT_EQ(body.size() % 4, 0u) << label;
        // The 4 are the list's type, the 12 a label's header and identifier. The body must be
        // longer than these and the text together, which leaves room for at least one NUL: "abc"
        // makes 20 bytes against 19, "abcd" 24 against 20.
        EXPECT_GT(body.size(), 4 + 12 + label.size()) << label;
    }
}

namespace {

// A song run in-process with every file, the answers name, tempo 120 and densities.
struct song_run {
    // The folder belongs to the struct, so the files written can be read for as long as the
    // song_run exists.
    temp_dir dir;
    int status = -1;
    std::string out, err;
    // The arguments in more follow the fixed ones. The whole run happens in the constructor; a
    // test asserts that status is 0 before it looks at the files.
    song_run(const std::string& form, std::vector<std::string> more = {})
    {
        write_song_kit(dir.path());
        std::vector<std::string> args = {"--style", "rock", "--midi", "--stems", "--form", form};
        args.insert(args.end(), more.begin(), more.end());
        const command_line line = parsed(args);
        // ASSERT cannot be used in a constructor, so a refused command line is only recorded here.
        EXPECT_TRUE(line.run);
        // The name "song" in the answers is relative, and so are the kit's file names. The run has
        // to take place in dir for both to be found there.
        const working_dir here(dir.path());
        scripted_input input("song\n120 50 40 50 60\n");
        std::ostringstream o, e;
        // The 9 is the same for each song_run. The test that expects identical files from two runs
        // depends on it.
        status = run_drumdice(input.in(), o, e, 9, *line.run);
        out = o.str();
        err = e.str();
    }
};

// Holds just what the tests compare of a cue point, its frame and its label.
struct cue {
    std::uint32_t frame;
    std::string label;
    bool operator==(const cue&) const = default;
};

// Lets gtest print cues in a failed comparison instead of their raw bytes.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const cue& c) { return out << c.frame << " " << c.label; }

// The frames of a measure of 4/4 at 120 beats a minute: sixteen sixteenths of 5512 frames.
constexpr std::uint32_t kMeasureFrames = 16 * 5512;

// The cue points libsndfile reads from a file; none when it cannot open it or finds none.
std::optional<std::vector<cue>> cues_of(const fs::path& path, int* rate = nullptr)
{
    // libsndfile wants the format field to be 0 when it opens a file for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return std::nullopt;
    // Filled in before the cue points are looked for, so the caller learns the rate even of a file
    // without any.
    if (rate != nullptr) *rate = info.samplerate;
    // The library's struct for them is a count and as many points as it says.
    std::uint32_t count = 0;
    // If the command finds no cue points, count stays 0 and the result is empty.
    sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count);
    // The size is rounded up to whole 32-bit words, and a vector of words keeps the buffer aligned
    // for the struct read from it. Points take 280 bytes each, so two of them need 4 + 560 = 564
    // bytes, or 141 words.
    std::vector<std::uint32_t> cues((sizeof(std::uint32_t) + count * sizeof(SF_CUE_POINT) + 3) / 4, 0);
    std::optional<std::vector<cue>> read;
    if (count > 0 && sf_command(file, SFC_GET_CUE, cues.data(), static_cast<int>(cues.size() * 4)) == SF_TRUE) {
        // The points begin right after the count, one word in.
        const auto* point = reinterpret_cast<const SF_CUE_POINT*>(cues.data() + 1);
        // The optional gets its vector only here. A file without cue points thus gives nullopt and
        // not an empty list, and a caller that compares with an empty list has to convert it.
        read.emplace();
        for (std::uint32_t k = 0; k < cues[0]; ++k) read->push_back({point[k].sample_offset, point[k].name});
    }
    sf_close(file);
    return read;
}

// Reads a little-endian number, as RIFF stores them. The caller must make sure that four bytes are
// there.
std::uint32_t u32_at(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Goes from the last byte, the highest, down to the first: a0 13 01 00 becomes 0x000113a0, or
    // 70560. The cast keeps bytes of 0x80 and more from turning negative and spilling into the
    // upper bits.
    for (std::size_t k = 4; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// What is wrong with a RIFF WAVE file's chunks as a reader walks them, or the empty text: the
// RIFF size is the file's after its first eight bytes, each chunk lies within it and is padded
// to an even size, the "cue " chunk's size is its points', and the "adtl" list holds one label
// a cue point, by the same identifiers.
std::string riff_fault(const fs::path& path)
{
    const std::string b = read_file(path);
    // The twelve bytes are "RIFF", the size and "WAVE"; the chunks follow from offset 12.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return "not RIFF WAVE";
    if (u32_at(b, 4) != b.size() - 8) return "RIFF size " + std::to_string(u32_at(b, 4));
    std::vector<std::uint32_t> cue_ids, label_ids;
    std::size_t at = 12;
    // A chunk needs eight bytes for its identifier and its size. Fewer than that left over end the
    // loop and are caught by the check of the end position.
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = u32_at(b, at + 4), body = at + 8;
        // Tested before the body is read, so what follows can rely on the chunk lying within the
        // file.
        if (body + size > b.size()) return "chunk '" + id + "' runs past the file's end";
        if (id == "cue ") {
            const std::uint32_t points = u32_at(b, body);
            // A point takes 24 bytes. The ull makes the product 64 bits wide, so that a huge count
            // in a broken file cannot wrap round to a size that fits.
            if (size != 4 + 24ull * points) return "cue size " + std::to_string(size);
            for (std::uint32_t k = 0; k < points; ++k) {
                cue_ids.push_back(u32_at(b, body + 4 + 24 * k));
                // Eight bytes into a point, after its identifier and position, stands the name of
                // the chunk it refers to.
                if (b.compare(body + 4 + 24 * k + 8, 4, "data") != 0) return "cue point off the data chunk";
            }
        }
        // LIST chunks of another type are stepped over like any unknown chunk.
        if (id == "LIST" && b.compare(body, 4, "adtl") == 0) {
            std::size_t sub = body + 4;
            while (sub + 8 <= body + size) {
                const std::size_t sub_size = u32_at(b, sub + 4);
                if (sub + 8 + sub_size > body + size) return "a label runs past its list";
                if (b.compare(sub, 4, "labl") == 0) {
                    label_ids.push_back(u32_at(b, sub + 8));
                    // The text starts 12 bytes in, after the label's header and identifier. When
                    // there is no NUL at all, find() gives npos, which is greater than any end and
                    // so counts as a fault too.
                    if (b.find('\0', sub + 12) >= sub + 8 + sub_size) return "a label without its NUL";
                }
                sub += 8 + sub_size + sub_size % 2;
            }
            // Catches leftover bytes too few for another entry, and a list whose last entry lacks
            // its padding.
            if (sub != body + size) return "the labels end short of their list";
        }
        // The padding byte is not part of the chunk's own size and has to be added here.
        at = body + size + size % 2;
    }
    if (at != b.size()) return "chunks end at " + std::to_string(at) + " of " + std::to_string(b.size());
    // The order counts as well as the values. A file with neither cue points nor labels passes, so
    // a test that expects them must ask cues_of() too.
    if (cue_ids != label_ids) return "the labels' identifiers are not the cue points'";
    return {};
}

// The markers of a MIDI file's first track, as libsmf reads them: tick and text.
std::vector<std::pair<long, std::string>> smf_markers(const fs::path& path)
{
    std::vector<std::pair<long, std::string>> markers;
    // A file that cannot be loaded gives an empty list, which then fails the caller's comparison.
    const auto smf = test_support::load_midi(path);
    if (!smf) return markers;
    // libsmf numbers the tracks from 1.
    smf_track_t* track = smf_get_track_by_number(smf.get(), 1);
    smf_event_t* event;
    while ((event = smf_track_get_next_event(track)) != nullptr) {
        // 0xFF opens a meta event and 0x06 is its type for a marker. The length is checked first,
        // as the second byte is read.
        if (event->midi_buffer_length > 1 && event->midi_buffer[0] == 0xFF && event->midi_buffer[1] == 0x06) {
            char* text = smf_event_extract_text(event);
            markers.emplace_back(static_cast<long>(event->time_pulses), text != nullptr ? text : "");
            // libsmf allocates the text and leaves it to the caller. It has been copied into the
            // vector by now, and free() takes a null pointer.
            free(text);
        }
    }
    return markers;
}

// The same as mido reads them; none when Debian's Python or its mido are not there.
std::optional<std::vector<std::pair<long, std::string>>> mido_markers(const fs::path& path)
{
    const std::string command =
        "/usr/bin/python3 " + (kFixtures / "mido_markers.py").string() + " '" + path.string() + "' 2>/dev/null";
    const std::optional<std::string> text = test_support::command_output(command);
    // A command that fails is kept apart from one that prints nothing, so the test can tell a
    // missing reader from missing markers.
    if (!text) return std::nullopt;
    std::vector<std::pair<long, std::string>> markers;
    // Each line holds a tick and a label. The label is read up to the next blank, which suits
    // names of a single word.
    std::istringstream lines(*text);
    long tick = 0;
    std::string label;
    while (lines >> tick >> label) markers.emplace_back(tick, label);
    return markers;
}

}  // namespace

// The same places are checked through separate readers, libsmf and mido for the markers and
// libsndfile for the cue points, so that a mistake shared by the program and one reader does not
// pass.
TEST(SongFiles, MarkEachSectionInTheMidiFileAndAsCuePointsInTheMixAndEveryStem)
{
    // The sections start at measures 0, 1, 3, 7 and 11. The capital in "Chorus" has to survive
    // into the markers, the cue points and the print-out.
    const song_run run("count-in 1, intro 2, verse 4, Chorus 4, ending 2");
    ASSERT_EQ(run.status, 0) << run.err;
    // Each at the tick of the section's first frame, where its notes are.
    const auto tick = [](std::uint32_t frame) {
        return static_cast<long>(tick_of_frame(frame, microseconds_per_quarter(120)));
    };
    const std::vector<std::pair<long, std::string>> markers = {{0, "count-in"},
                                                               {tick(kMeasureFrames), "intro"},
                                                               {tick(3 * kMeasureFrames), "verse"},
                                                               {tick(7 * kMeasureFrames), "Chorus"},
                                                               {tick(11 * kMeasureFrames), "ending"}};
    // Eleven measures are 176 sixteenths, each half a frame short, together 88 frames or just
    // under 4 ticks. The marker is therefore at 42236 and not at 42240, level with the notes.
    EXPECT_EQ(markers[4].first, 11 * 3840 - 4) << "at 120 beats a minute a sixteenth is 5512 frames, not 5512.5";
    EXPECT_EQ(smf_markers(run.dir / "song.mid"), markers);
    if (const auto mido = mido_markers(run.dir / "song.mid")) {
        EXPECT_EQ(*mido, markers);
    } else {
        // The second reader is required: without it the test fails and is not skipped.
        ADD_FAILURE() << "/usr/bin/python3 with mido (python3-mido) could not read the markers";
    }
    const std::vector<cue> cues = {{0, "count-in"},
                                   {kMeasureFrames, "intro"},
                                   {3 * kMeasureFrames, "verse"},
                                   {7 * kMeasureFrames, "Chorus"},
                                   {11 * kMeasureFrames, "ending"}};
    for (const char* name : {"song.wav", "song-kick.wav", "song-hihat.wav", "song-crash.wav", "song-hihat-pedal.wav"}) {
        EXPECT_EQ(cues_of(run.dir / name), cues) << name;
        EXPECT_EQ(riff_fault(run.dir / name), "") << name;
    }
    // The print-out: each section under its name.
    for (const char* title : {"\ncount-in 1:\n", "\nintro 2:\n", "\nverse 4:\n", "\nChorus 4:\n", "\nending 2:\n"})
        EXPECT_NE(run.out.find(title), std::string::npos) << title;
    EXPECT_EQ(run.out.find("Fill data:"), std::string::npos);
}

TEST(SongFiles, PutTheCuePointsAtTheFilesRateAndLeaveThemToTheMidiFileInFlac)
{
    {
        const song_run run("intro 2, verse 2", {"--format", "wav24", "--rate", "48000"});
        ASSERT_EQ(run.status, 0) << run.err;
        int rate = 0;
        // Two measures' frames at 44100, to the nearest at 48000.
        const auto verse = static_cast<std::uint32_t>((2 * kMeasureFrames * 48000ull + 22050) / 44100);
        // Two measures are 176384 frames, which at 48000 come to 191982.59 and are rounded to
        // 191983. The product passes 32 bits on the way, hence the ull.
        EXPECT_EQ(cues_of(run.dir / "song.wav", &rate), (std::vector<cue>{{0, "intro"}, {verse, "verse"}}));
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(cues_of(run.dir / "song-snare.wav"), (std::vector<cue>{{0, "intro"}, {verse, "verse"}}));
    }
    {
        const song_run run("intro 2, verse 2", {"--format", "flac"});
        ASSERT_EQ(run.status, 0) << run.err;
        // cues_of() gives nullopt for a file without cue points, and value_or turns that into the
        // empty list expected.
        EXPECT_EQ(cues_of(run.dir / "song.flac").value_or(std::vector<cue>{}), std::vector<cue>{});
        EXPECT_EQ(smf_markers(run.dir / "song.mid").size(), 2u);
    }
}

TEST(SongFiles, PlaySwungAndInSixEightAndGiveTheSameFilesForTheSameSeed)
{
    const song_run swung("intro 2, chorus 2", {"--swing", "60"});
    const song_run again("intro 2, chorus 2", {"--swing", "60"});
    ASSERT_EQ(swung.status, 0) << swung.err;
    for (const char* name : {"song.wav", "song.mid", "song-snare.wav"})
        EXPECT_EQ(read_file(swung.dir / name), read_file(again.dir / name)) << name;
    // 12 * 5512 = 66144 frames come to 2879.7 ticks, which round to 2880, so here the shorter
    // sixteenths leave no trace in the marker.
    const song_run six("count-in 1, verse 2", {"--meter", "6/8"});
    ASSERT_EQ(six.status, 0) << six.err;
    // A 6/8 measure is three quarters: twelve sixteenths of 5512 frames, at 2880 ticks.
    EXPECT_EQ(smf_markers(six.dir / "song.mid"), (std::vector<std::pair<long, std::string>>{{0, "count-in"},
                                                                                           {2880, "verse"}}));
    EXPECT_EQ(cues_of(six.dir / "song.wav"), (std::vector<cue>{{0, "count-in"}, {12 * 5512, "verse"}}));
}

TEST(SongFiles, MarkAsManySectionsAsAFormHoldsInEveryWavFileLibsndfileWrites)
{
    // Each section's label the longest a kind's name is, so the chunks are the largest a form makes.
    std::string longest;
    for (const section_kind& kind : section_kinds())
        if (std::string(kind.name).size() > longest.size()) longest = kind.name;
    // The points lie four frames apart, and there are four frames for each section, so the last
    // point still falls inside the sound.
    std::vector<cue_point> points;
    for (std::uint32_t k = 0; k < kMostSections; ++k) points.push_back({k * 4, longest});
    // Two channels of four frames for each section.
    const std::vector<float> frames(2 * 4 * kMostSections, 0.25f);
    for (const sound_layout layout : {sound_format{find_format("wav"), 44100}.stem_layout(),
                                      sound_format{find_format("wav24"), 44100}.mix_layout()}) {
        const temp_dir dir;
        const fs::path path = dir / "song.wav";
        replacement_file file(path.string());
        sound_file sound(file, layout);
        // Each step returns the empty text when it succeeds, and the first failure skips the rest
        // and is the one reported. The order matters: the cue points are handed over between
        // opening and the first frames, and the file is committed after the sound is closed.
        std::string failure = file.create();
        if (failure.empty()) failure = sound.open();
        if (failure.empty()) failure = sound.mark_cues(points);
        // The vector counts single values, while write() takes frames of two.
        if (failure.empty()) failure = sound.write(frames.data(), static_cast<std::int64_t>(frames.size() / 2));
        if (failure.empty()) failure = sound.close();
        if (failure.empty()) failure = file.commit();
        ASSERT_EQ(failure, "");
        EXPECT_EQ(riff_fault(path), "");
        const std::optional<std::vector<cue>> read = cues_of(path);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), kMostSections);
        // The last point is the one to suffer if a reader or the chunk's size cut the list short,
        // so its frame and label are compared whole.
        EXPECT_EQ(read->back(), (cue{points.back().frame, longest}));
    }
}

TEST(SongComposer, ANewSectionsDrumsFollowOnFromTheMeasureJustPlayed)
{
    // A kick that holds every place a measure on and in every variation (persistence and recurrence
    // 255) and strikes half the sixteenths: the breakdown's first measure, a groove of its own, plays
    // the verse's last measure's kick again, where drawn afresh it would match it by chance once in 65536.
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        // Names the seed in any failure from the loop's body.
        SCOPED_TRACE(seed);
        test_support::style_fixture style;
        // These lines make the kick predictable: an even chance at each place, eight strikes
        // whichever percentile is looked up, and the strongest hold from one measure to the next.
        style.family.chance[test_support::at(groove_part::kick)].fill(128);
        style.family.count_percentiles[static_cast<std::size_t>(density_voice::kick)].fill(8.0f);
        style.table.persistence[test_support::at(groove_part::kick)].fill(255);
        style.table.recurrence[test_support::at(groove_part::kick)].fill(255);
        const std::vector<song_section> sections = parse_form("verse 2, breakdown 2").sections;
        test_support::set_track(110, static_cast<int>(form_measures(sections)), 0, 1, meter{4, 4, true});
        // Shared settings again; they are set anew for each seed, along with the track's length in
        // the line above.
        Density_Bass = Density_Snare = Density_Hats = 50;
        Density_Toms = 0;  // no fill between them
        track_plan plan = test_support::styled_plan(style.table, meter{4, 4, true}, true, true);
        plan.form = sections;
        const styled_lines l = song_lines(plan, seed);
        const pattern& kick = l.of(voice::bass).strikes;
        // The verse has measures 0 and 1, so its last measure is slots 16 to 31, and the
        // breakdown's first is 32 to 47.
        const std::string verse_last(kick.begin() + 16, kick.begin() + 32);
        const std::string breakdown_first(kick.begin() + 32, kick.begin() + 48);
        // Two silent measures would be equal as well, so the verse's must have at least one strike
        // for the comparison to prove anything.
        EXPECT_GT(std::count(verse_last.begin(), verse_last.end(), 'A'), 0);
        EXPECT_EQ(breakdown_first, verse_last);
    }
}
