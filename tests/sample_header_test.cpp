// The standard header every record the system makes carries.
#include <gtest/gtest.h>

#include "audio/sample.h"

TEST(StandardHeader, PutsTheFrameCountBetweenTheTwoFixedTexts)
{
    EXPECT_EQ(standard_header(573300), "[ASCII 44100Hz, Channels: 2, Samples: 573300, Flags: 0]");
    EXPECT_EQ(standard_header(0), "[ASCII 44100Hz, Channels: 2, Samples: 0, Flags: 0]");
}
