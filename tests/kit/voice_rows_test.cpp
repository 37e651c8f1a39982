// The tom and cymbal voices as rows of their tables: each drum finds its own row, and a voice
// renders its row at whatever rate it is handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "score/drum_kit.h"
#include "kit_tool/synth/cymbal_rows.h"
#include "kit_tool/synth/cymbal_voice.h"
#include "kit_tool/synth/hit_variation.h"
#include "kit_tool/synth/tom_voice.h"

namespace {

TEST(VoiceRows, EachTomAndCymbalHasItsOwnRowAndTheKickAndSnareNone)
{
    const struct {
        drum which;
        bool tom, cymbal;
    } cases[] = {
        {drum::bass, false, false},        {drum::snare, false, false},    {drum::tom1, true, false},
        {drum::tom2, true, false},         {drum::floor_tom, true, false}, {drum::hihat_closed, false, true},
        {drum::hihat_open, false, true},   {drum::crash, false, true},     {drum::ride, false, true},
        {drum::hihat_pedal, false, true},
    };
    for (const auto& c : cases) {
        if (c.tom)
            EXPECT_EQ(tom_row_of(c.which).which, c.which) << drum_name(c.which);
        else
            EXPECT_THROW(tom_row_of(c.which), std::invalid_argument) << drum_name(c.which);
        if (c.cymbal)
            EXPECT_EQ(cymbal_row_of(c.which).which, c.which) << drum_name(c.which);
        else
            EXPECT_THROW(cymbal_row_of(c.which), std::invalid_argument) << drum_name(c.which);
    }
}

TEST(VoiceRows, AVoiceRendersItsRowsLengthAtTheRateItIsHanded)
{
    for (const int rate : {22050, 44100, 48000}) {
        std::vector<double> out;
        for (const tom_row& row : kTomRows) {
            tom_voice(row).render(variant_hit(row.which, 1), rate, out);
            EXPECT_EQ(out.size(), static_cast<std::size_t>(row.length_seconds * rate)) << drum_name(row.which) << rate;
        }
        for (const cymbal_row& row : kCymbalRows) {
            cymbal_voice(row).render(variant_hit(row.which, 1), rate, out);
            EXPECT_EQ(out.size(), static_cast<std::size_t>(row.length_seconds * rate)) << drum_name(row.which) << rate;
            // The bands open to the top stop where the rate holds them: nothing grows out of bounds.
            EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                                    [](double x) { return std::isfinite(x) && std::fabs(x) < 10.0; }))
                << drum_name(row.which) << rate;
        }
    }
}

}  // namespace
