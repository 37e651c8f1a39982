// Which five samples become a drum's variants.
#include <gtest/gtest.h>

#include "kit_tool/library/variant_choice.h"

namespace {

// Samples given as (low, high) velocity pairs and round-robin positions, in file order.
library_instrument instrument_of(const std::vector<library_sample>& samples)
{
    library_instrument instrument;
    instrument.name = "Drum";
    instrument.samples = samples;
    return instrument;
}

using variants = std::array<std::size_t, kVariantsPerDrum>;

// A layer's file name: v0 for the softest. Appended rather than added, which g++ 12 warns about.
std::string layer_name(int i)
{
    std::string name = "v";
    name += std::to_string(i);
    return name;
}

TEST(VariantChoice, UsesFiveOrFewerInTurnSoftestFirst)
{
    EXPECT_EQ(choose_variants(instrument_of({{"a", 0.0, 1.0, 1}})), (variants{0, 0, 0, 0, 0}));
    EXPECT_EQ(choose_variants(instrument_of({{"loud", 0.5, 1.0, 1}, {"soft", 0.0, 0.5, 1}})),
              (variants{1, 0, 1, 0, 1}));
    EXPECT_EQ(choose_variants(instrument_of({{"rr2", 0.0, 1.0, 2}, {"rr1", 0.0, 1.0, 1}, {"rr3", 0.0, 1.0, 3}})),
              (variants{1, 0, 2, 1, 0}));
}

TEST(VariantChoice, SpreadsFiveOverTheUpperHalfOfManyLayers)
{
    // Sixteen layers, each a sixteenth of the velocity range, given loudest first: the upper
    // half is layers 8 to 15, of which five spread evenly are 8, 10, 12, 13, 15 (rounded).
    std::vector<library_sample> layers;
    for (int i = 15; i >= 0; --i) layers.push_back({layer_name(i), i / 16.0, (i + 1) / 16.0, 1});
    const variants chosen = choose_variants(instrument_of(layers));
    std::vector<std::string> names;
    for (const std::size_t i : chosen) names.push_back(layers[i].file.string());
    EXPECT_EQ(names, (std::vector<std::string>{"v8", "v10", "v12", "v13", "v15"}));
}

TEST(VariantChoice, TakesTheLoudestFiveWhenFewerLieInTheUpperHalf)
{
    std::vector<library_sample> layers;
    for (int i = 0; i < 7; ++i) layers.push_back({layer_name(i), i / 7.0, (i + 1) / 7.0, 1});
    EXPECT_EQ(choose_variants(instrument_of(layers)), (variants{2, 3, 4, 5, 6}));
}

TEST(VariantChoice, CountsALayerCentredOnTheMiddleVelocityInTheUpperHalf)
{
    // Three soft layers, one spanning 0.25 to 0.75 (centred exactly on 0.5), five loud ones:
    // the upper half holds six, so the centred layer is the softest variant.
    const std::vector<library_sample> layers = {
        {"s1", 0.0, 0.1, 1},   {"s2", 0.1, 0.2, 1},   {"s3", 0.2, 0.25, 1},  {"mid", 0.25, 0.75, 1}, {"l1", 0.75, 0.8, 1},
        {"l2", 0.8, 0.85, 1},  {"l3", 0.85, 0.9, 1},  {"l4", 0.9, 0.95, 1},  {"l5", 0.95, 1.0, 1},
    };
    EXPECT_EQ(choose_variants(instrument_of(layers)), (variants{3, 4, 6, 7, 8}));
}

}  // namespace
