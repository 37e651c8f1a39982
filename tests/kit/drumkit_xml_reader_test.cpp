// The drumkit.xml reader: every layout the drumkit folders in use come in, and a clear
// refusal of a damaged or foreign file.
#include <gtest/gtest.h>

#include <string>

#include "kit_tool/library/drumkit_xml_reader.h"
#include "kit_test_support.h"

namespace {

TEST(DrumkitXml, ReadsLayersStraightUnderTheInstrumentInAComponentWithOrWithoutANamespace)
{
    const struct {
        const char* layout;
        const char* xml;
    } cases[] = {
        {"layers", R"(<drumkit_info><name>K</name><instrumentList>
             <instrument><name> Kick </name>
               <layer><filename>kick soft.wav</filename><min>0</min><max>0.5</max></layer>
               <layer><filename>sub/kick hard.flac</filename><min>0.5</min><max>1</max></layer></instrument>
             <instrument><name>Empty</name></instrument>
           </instrumentList></drumkit_info>)"},
        {"component", R"(<?xml version="1.0"?>
           <drumkit_info xmlns="http://www.hydrogen-music.org/drumkit"><instrumentList>
             <instrument><name>Kick</name><instrumentComponent><component_id>0</component_id>
               <layer><filename>kick soft.wav</filename><min>0</min><max>0.5</max></layer>
               <layer><filename>sub/kick hard.flac</filename><min>0.5</min><max>1</max></layer>
             </instrumentComponent></instrument>
           </instrumentList></drumkit_info>)"},
        {"prefixed namespace", R"(<h2:drumkit_info xmlns:h2="http://www.hydrogen-music.org/drumkit"><h2:instrumentList>
             <h2:instrument><h2:name>Kick</h2:name>
               <h2:layer><h2:filename>kick soft.wav</h2:filename><h2:min>0</h2:min><h2:max>0.5</h2:max></h2:layer>
               <h2:layer><h2:filename>sub\kick hard.flac</h2:filename><h2:min>0.5</h2:min><h2:max>1</h2:max></h2:layer>
             </h2:instrument></h2:instrumentList></h2:drumkit_info>)"},
    };
    for (const auto& c : cases) {
        const sample_library library = parse_drumkit_xml(c.xml, "kits/K/drumkit.xml");
        EXPECT_EQ(library.format, library_format::drumkit_xml) << c.layout;
        EXPECT_EQ(library.folder, "kits/K") << c.layout;
        ASSERT_EQ(library.instruments.size(), 1u) << c.layout;
        const library_instrument& kick = library.instruments[0];
        EXPECT_EQ(kick.name, "Kick") << c.layout;
        EXPECT_FALSE(kick.key.has_value()) << c.layout;
        ASSERT_EQ(kick.samples.size(), 2u) << c.layout;
        EXPECT_EQ(kick.samples[0].file, "kick soft.wav") << c.layout;
        EXPECT_EQ(kick.samples[1].file, "sub/kick hard.flac") << c.layout;
        EXPECT_DOUBLE_EQ(kick.samples[0].high_velocity, 0.5) << c.layout;
        EXPECT_DOUBLE_EQ(kick.samples[1].low_velocity, 0.5) << c.layout;
    }
}

TEST(DrumkitXml, ReadsTheOldestKitsSingleFilenamePerInstrument)
{
    const sample_library library = parse_drumkit_xml(
        "<drumkit_info><instrumentList><instrument><filename>k.flac</filename><name>Kick 1</name></instrument>"
        "</instrumentList></drumkit_info>",
        "drumkit.xml");
    ASSERT_EQ(library.instruments.size(), 1u);
    EXPECT_EQ(library.folder, ".");
    EXPECT_EQ(library.instruments[0].samples[0].file, "k.flac");
    EXPECT_DOUBLE_EQ(library.instruments[0].samples[0].high_velocity, 1.0);
}

TEST(DrumkitXml, ReadsFileNamesAsPlayersDoClimbingOutOrAbsoluteWithTheirLines)
{
    const sample_library library = parse_drumkit_xml("<drumkit_info><instrumentList>\n<instrument><name>Kick</name>\n"
                                                     "<layer><filename>..\\Shared\\k.wav</filename></layer>\n"
                                                     "<layer><filename>/opt/kits/k2.wav</filename></layer>\n"
                                                     "</instrument></instrumentList></drumkit_info>",
                                                     "kits/K/drumkit.xml");
    ASSERT_EQ(library.instruments.size(), 1u);
    const auto& samples = library.instruments[0].samples;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].file, "../Shared/k.wav");
    EXPECT_EQ(samples[1].file, "/opt/kits/k2.wav");
    EXPECT_EQ(samples[0].listed_in, "kits/K/drumkit.xml");
    EXPECT_EQ(samples[0].line, 3u);
    EXPECT_EQ(samples[1].line, 4u);
}

TEST(DrumkitXml, RefusesDamagedOrForeignFilesNamingTheFile)
{
    const struct {
        std::string xml;
        const char* says;
    } cases[] = {
        {"<drumkit_info><instrumentList><instrument><name>Kick</name><lay", "is not well-formed XML"},
        {"", "is not well-formed XML"},
        {"<drumkit_info>\n<name>x</name>\n<instrumentList></drumkit_info>", "(Start-end tags mismatch at byte 48, line 3)"},
        {"<song><name>x</name></song>", "is not a drumkit file: its top element is <song>"},
        // The XML parser would call this "no document element" at the text's far end.
        {std::string(1, '\0') + "<drumkit_info>" + std::string(1014, ' ') + "</drumkit_info>",
         "holds a NUL byte at byte 0 (line 1), which no XML file holds"},
    };
    for (const auto& c : cases) {
        const std::string message =
            kit_test::kit_error_message([&] { parse_drumkit_xml(c.xml, "kits/K/drumkit.xml"); });
        EXPECT_NE(message.find("'kits/K/drumkit.xml'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

}  // namespace
