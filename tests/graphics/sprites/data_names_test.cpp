#include "graphics/sprites/data_names.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(DataNamesTest, OnlyNamesInsideTheFolderPass) {
    struct Case {
        const char16_t* name;
        bool contained;
    };
    const Case cases[] = {
        {u"tex.png", true},
        {u"data\\tex.png", true},
        {u"a..b\\x.png", true},
        {u".\\tex.png", true},
        {u"", false},
        {u"..\\tex.png", false},
        {u"data\\..\\..\\tex.png", false},
        {u"data/../tex.png", false},
        {u"data\\..", false},
        {u"...\\tex.png", false},
        {u".. \\tex.png", false},
        {u". .\\tex.png", false},
        {u"\\tex.png", false},
        {u"/etc/passwd", false},
        {u"\\\\server\\share\\tex.png", false},
        {u"C:\\tex.png", false},
        {u"C:tex.png", false},
        {u"Z:\\tmp\\tex.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsContainedDataName(c.name), c.contained) << platform::Utf16ToUtf8(c.name);
    }
    EXPECT_TRUE(IsContainedImageSpec(u"tex.png;c(0,0,8,8);t"));
    EXPECT_FALSE(IsContainedImageSpec(u"..\\tex.png;t"));
    EXPECT_FALSE(IsContainedImageSpec(u"C:\\tex.png"));
}

}  // namespace
