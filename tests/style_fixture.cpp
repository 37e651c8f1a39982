// A style of one groove family and one fill family, silent until a test gives it strikes.
#include "style_fixture.h"

#include "styles/groove_generator.h"

namespace test_support {

// Sets only what differs from the members' empty-brace defaults, which leave every part silent.
style_fixture::style_fixture()
{
    family.weight = 1.0f;
    family.time_keeper = -1;
    family.keeps_both = true;
    // Silent parts get a velocity too, so groove_everywhere need only raise chances and counts.
    for (auto& part : family.velocity) part.fill(64);
    fill.weight = 1.0f;
    for (auto& part : fill.velocity) part.fill(64);
    fills.families = &fill;
    fills.family_count = 1;
    fills.spans.fill(16.0f);
    fills.lengths.fill(16.0f);
    fills.inside_spans.fill(16.0f);
    fills.inside_lengths.fill(16.0f);
    table.name = "fixture";
    table.swing_percent = 50.0f;
    table.families = &family;
    table.family_count = 1;
    table.fills = &fills;
    table.crash_after_fill = 1.0f;
    table.tempo_low = 1;
    table.tempo_median = 120;
    table.tempo_high = 1000;
}

// Calls add up: nothing here silences a part again.
void style_fixture::groove_everywhere(groove_part part)
{
    family.chance[at(part)].fill(255);
    // Indexed by voice, not part, so parts sharing a voice share this row; 16 is one strike on
    // each sixteenth of a 4/4 measure.
    family.count_percentiles[static_cast<std::size_t>(voice_of_part(part))].fill(16.0f);
}

void style_fixture::fill_everywhere(groove_part part)
{
    fill.chance[at(part)].fill(255);
    fill.presence[at(part)] = 255;
}

}  // namespace test_support
