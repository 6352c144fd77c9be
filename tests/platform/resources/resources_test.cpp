/*
 * Checks icon lookup by id and size, and string lookup by id, both as a cut copy into a fixed
 * buffer and as the whole string.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ResourcesTest, BothProgramIconsExistInTwoSizesAndDiffer) {
    for (int id : {kGameIconId, kBonusIconId}) {
        const IconImage* large = FindIcon(id);
        const IconImage* small = FindIcon(id, true);
        ASSERT_TRUE(large && small) << id;
        EXPECT_EQ(large->width, 32);
        EXPECT_EQ(small->width, 16);
        EXPECT_EQ(large->argb.size(), 32u * 32u);
        EXPECT_EQ(large->argb[0] >> 24, 0u) << "transparent corner";
        // Row 16, column 2 of the 32-wide image; the shift by 24 leaves the alpha byte.
        EXPECT_EQ(large->argb[16 * 32 + 2] >> 24, 0xFFu) << "opaque disc";
    }
    EXPECT_NE(FindIcon(kGameIconId)->argb, FindIcon(kBonusIconId)->argb);
    EXPECT_EQ(FindIcon(105), nullptr);
}

TEST(ResourcesTest, StringsLoadWithTheBufferRule) {
    char16_t buffer[6] = {u'x'};
    EXPECT_EQ(LoadString(500, buffer, 6), 0) << "the table starts empty";
    EXPECT_EQ(buffer[0], 0);
    RegisterString(500, u"Tessaly+");
    // Six units hold five characters and the terminating zero, so the eight-character string is
    // cut and the zero is not counted.
    EXPECT_EQ(LoadString(500, buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"Tessa");
    std::u16string whole;
    EXPECT_TRUE(FindString(500, &whole));
    EXPECT_EQ(whole, u"Tessaly+");
}

}  // namespace
}  // namespace platform
