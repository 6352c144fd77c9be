/*
 * Checks the conversion from a linear 0 to 255 volume to a logarithmic attenuation, and the
 * product that chains two volumes.
 */
#include "sound_input/sound/volume_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(VolumeTable, TellingEntriesAndTheLawBetweenThem) {
    struct Case {
        int32_t volume;
        int32_t attenuation;
    };
    const Case cases[] = {{0, -10000}, {1, -7220}, {2, -6317}, {64, -1802},  {128, -898},
                          {200, -317}, {254, -6},  {255, 0},   {-5, -10000}, {300, 0}};
    for (const Case& c : cases) EXPECT_EQ(AttenuationOfVolume(c.volume), c.attenuation) << c.volume;
    // Volume 0 is left out because its logarithm has no finite value. For 1 the law gives about
    // -7219.6, and floor rounds away from zero to -7220.
    for (int32_t v = 1; v <= 255; ++v)
        EXPECT_EQ(AttenuationOfVolume(v), static_cast<int32_t>(std::floor(3000.0 * std::log10(v / 255.0))))
            << v;
}

TEST(VolumeTable, ChainingMultipliesAndDividesBy255) {
    EXPECT_EQ(ChainVolume(255, 128), 128);
    EXPECT_EQ(ChainVolume(128, 128), 64);
    EXPECT_EQ(ChainVolume(128, 127), 63) << "integer division";
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // The product exceeds 32 bits before the division by 255 brings it back.
    EXPECT_EQ(ChainVolume(kMax, kMax), kMax) << "no overflow, the table clamps later";
    EXPECT_EQ(ChainVolume(255, -kMax), -kMax);
}

}  // namespace
