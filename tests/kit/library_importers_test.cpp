// The table of library importers: which row reads each kind of path, what is refused and in
// what words, and that every row is named wherever the formats are listed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit_tool/library/library_importers.h"
#include "kit_test_support.h"

namespace {

// The start of a SoundFont: a RIFF chunk of form 'sfbk', all a file needs to be known as one.
const std::string kSoundFontHeader("RIFF\x04\x00\x00\x00sfbk", 12);

// Each test gets a fresh instance, and `folder`, though declared below the constructor, is a
// member and so exists before the constructor's body fills it. The files are stubs or bare
// headers, as these tests stop at the choice of a row and import nothing.
class LibraryImporters : public ::testing::Test {
protected:
    LibraryImporters()
    {
        std::filesystem::create_directories(folder / "kit");
        kit_test::write_file(folder / "kit" / "drumkit.xml", "<drumkit_info/>");
        // The ending is in capitals while the table's cases expect the SFZ row, so endings have to
        // be compared without regard to case.
        kit_test::write_file(folder / "Drums.SFZ", "<region> sample=a.wav");
        kit_test::write_file(folder / "font.dat", kSoundFontHeader);
        // The ending says SFZ and the first bytes say SoundFont; the tests expect the bytes to
        // win. With `font.dat` alone, a chooser that tried endings first would still pass.
        kit_test::write_file(folder / "font.sfz", kSoundFontHeader);
        kit_test::write_file(folder / "notes.txt", "a kit, one day");
        std::filesystem::create_directories(folder / "empty");
        // A folder, not a file: its ending alone must pick the SoundFont row, before anything asks
        // what kind of entry it is.
        std::filesystem::create_directories(folder / "folder.sf2");
    }

    kit_test::temp_folder folder;
};

TEST_F(LibraryImporters, EachKindOfPathGoesToItsRowAndFile)
{
    const struct {
        const char* what;
        std::string path;
        library_format format;
        // Set where choosing changes the path: "kit" becomes "kit/drumkit.xml". Empty means
        // `choice.file` must be the path as it was given.
        std::string file;  // read instead of the path, where not the path itself
    } cases[] = {
        {"a folder holding a drumkit.xml", "kit", library_format::drumkit_xml, "kit/drumkit.xml"},
        {"the drumkit.xml itself", "kit/drumkit.xml", library_format::drumkit_xml, ""},
        {"an SFZ file, its ending in capitals", "Drums.SFZ", library_format::sfz, ""},
        {"a SoundFont by its ending, before it is looked for", "missing.sf2", library_format::soundfont, ""},
        {"an SF3 in capitals", "missing.SF3", library_format::soundfont, ""},
        {"a SoundFont by its first bytes under another name", "font.dat", library_format::soundfont, ""},
        {"a SoundFont's bytes under an SFZ file's name", "font.sfz", library_format::soundfont, ""},
        {"a folder named as a SoundFont, which its reader refuses", "folder.sf2", library_format::soundfont, ""},
    };
    for (const auto& c : cases) {
        const library_choice choice = choose_importer(folder / c.path, false);
        EXPECT_EQ(choice.importer->format, c.format) << c.what;
        EXPECT_EQ(choice.file, folder / (c.file.empty() ? c.path : c.file)) << c.what;
    }
}

TEST_F(LibraryImporters, APathNoRowTakesIsRefusedWithWhatToName)
{
    // The list as the refusals spell it out. The cases compare whole messages, so a new row or a
    // reworded one has to be changed here too.
    const std::string formats = "a drumkit folder, its drumkit.xml, an .sfz file or a SoundFont (.sf2 or .sf3)";
    const struct {
        const char* what;
        std::string path;
        // Passed as the second argument of `choose_importer`: whether a preset was asked for. It
        // is judged before the path is looked up, so "missing" with a preset is refused for the
        // preset and not for being absent.
        bool preset;
        std::string message;
    } cases[] = {
        {"nothing there", "missing.sfz", false, "there is no library '" + (folder / "missing.sfz").string() +
                                                    "'; name " + formats + "."},
        {"a folder without a drumkit.xml", "empty", false,
         "'" + (folder / "empty").string() + "' holds no drumkit.xml; name " + formats + "."},
        {"a file of no library's kind", "notes.txt", false,
         "'" + (folder / "notes.txt").string() +
             "' is neither a drumkit folder, a drumkit.xml, an .sfz file nor a SoundFont (.sf2 or .sf3); name one "
             "of those."},
        {"a preset for an SFZ file", "Drums.SFZ", true,
         "--preset chooses a SoundFont's preset, and '" + (folder / "Drums.SFZ").string() +
             "' is not a SoundFont (.sf2 or .sf3); leave --preset out."},
        {"a preset for a path not there, before it is looked for", "missing", true,
         "--preset chooses a SoundFont's preset, and '" + (folder / "missing").string() +
             "' is not a SoundFont (.sf2 or .sf3); leave --preset out."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit_test::kit_error_message([&] { choose_importer(folder / c.path, c.preset); }), c.message)
            << c.what;
    // The other side of the two preset refusals: a file known as a SoundFont by its bytes alone
    // may take a preset, whatever its ending.
    EXPECT_EQ(choose_importer(folder / "font.dat", true).importer->format, library_format::soundfont);
}

TEST_F(LibraryImporters, EveryRowIsNamedWhereverTheFormatsAreListed)
{
    // Two refusals with two wordings: a file that no row takes lists each row's `refused_as`, and
    // a path that is not there lists each row's `asked_as`. The loop looks for every row in both.
    const std::string refused = kit_test::kit_error_message([&] { choose_importer(folder / "notes.txt", false); });
    const std::string missing = kit_test::kit_error_message([&] { choose_importer(folder / "gone", false); });
    // Bound by reference, because the last check compares addresses: `importer_of` must return the
    // row in the table itself, and a copy here would never match.
    for (const library_importer& row : library_importers()) {
        const std::string title(row.title);
        EXPECT_NE(refused.find(row.refused_as), std::string::npos) << title;
        EXPECT_NE(missing.find(row.asked_as), std::string::npos) << title;
        EXPECT_NE(library_formats(format_list::brief).find(row.asked_as), std::string::npos) << title;
        EXPECT_NE(library_formats(format_list::help).find(row.asked_as), std::string::npos) << title;
        EXPECT_NE(library_formats(format_list::titles).find(row.title), std::string::npos) << title;
        // Endings are looked for just in the rows that say theirs are named in the messages; the
        // others may leave them out.
        if (row.endings_named)
            for (const std::string_view ending : row.endings) {
                EXPECT_NE(refused.find(ending), std::string::npos) << title;
                EXPECT_NE(missing.find(ending), std::string::npos) << title;
            }
        EXPECT_EQ(&importer_of(row.format), &row) << title;
    }
}

TEST(LibraryImporterRows, OnlyRowsThatKnowTheirFilesByTheirFirstBytesTakeAPreset)
{
    // choose_importer refuses a preset for every path those rows do not take.
    for (const library_importer& row : library_importers()) {
        if (row.takes_preset) {
            EXPECT_NE(row.starts_as, nullptr) << row.title;
        }
    }
}

}  // namespace
