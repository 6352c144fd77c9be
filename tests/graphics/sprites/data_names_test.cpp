#include "graphics/sprites/data_names.h"

#include <gtest/gtest.h>

namespace {

// Only the name part of a specifier is checked; the options after ";" name no file.
TEST(DataNamesTest, OnlyTheNamePartOfASpecifierIsChecked) {
    EXPECT_TRUE(IsContainedImageSpec(u"tex.png;c(0,0,8,8);t"));
    EXPECT_FALSE(IsContainedImageSpec(u"..\\tex.png;t"));
    EXPECT_FALSE(IsContainedImageSpec(u"C:\\tex.png"));
}

}  // namespace
