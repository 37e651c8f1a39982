// Channel storage: every element a resize adds reads as 0.0, however the storage was used before.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/channel.h"

TEST(Channel, GrowsWithZerosAfterShrinkingAndClearing)
{
    // Small and large blocks come from different places; both must behave alike.
    for (const std::size_t frames : {std::size_t{1000}, std::size_t{1} << 20}) {
        channel values(frames);
        for (float v : values) ASSERT_EQ(v, 0.0f);
        for (float& v : values) v = -0.0f;
        values[7] = 0.5f;
        values.resize(3);
        values.resize(frames);
        for (std::size_t i = 3; i < frames; ++i) {
            ASSERT_EQ(values[i], 0.0f) << i;
            ASSERT_FALSE(std::signbit(values[i])) << i;
        }
        values.assign(frames, 0.25f);
        values.clear();
        values.resize(frames / 2);
        for (float v : values) ASSERT_EQ(v, 0.0f);
    }
}

TEST(Channel, KeepsValuesAcrossGrowingAndCopying)
{
    channel values;
    for (int k = 0; k < 300000; ++k) values.push_back(static_cast<float>(k));
    const channel copy = values;
    values.resize(400000);
    for (int k = 0; k < 300000; ++k) ASSERT_EQ(values[static_cast<std::size_t>(k)], static_cast<float>(k));
    EXPECT_EQ(values[300000], 0.0f);
    EXPECT_EQ(copy.size(), 300000u);
    EXPECT_EQ(copy.back(), 299999.0f);
}
