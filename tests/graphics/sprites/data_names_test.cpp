#include "graphics/sprites/data_names.h"

#include <gtest/gtest.h>

#include "foundation/pictures/file_manager.h"
#include "platform/text/text.h"

namespace {

// Only the name part of a specifier is checked; the options after ";" name no file.
TEST(DataNamesTest, OnlyTheNamePartOfASpecifierIsChecked) {
    EXPECT_TRUE(IsContainedImageSpec(u"tex.png;c(0,0,8,8);t"));
    EXPECT_TRUE(IsContainedImageSpec(u"tex.png;..\\..\\x"));
    EXPECT_FALSE(IsContainedImageSpec(u"..\\tex.png;t"));
    EXPECT_FALSE(IsContainedImageSpec(u"C:\\tex.png"));
}

// A name is refused only when the path it resolves to, from its folder, leaves the game's folders
// (the file manager's base folder "C:\game").
TEST(DataNamesTest, NamesMayClimbAsFarAsTheirFolderGoesDown) {
    TFileManager files;
    files.SetBaseFolder(u"C:\\game");
    struct Case {
        const char16_t* folder;
        const char16_t* spec;
        bool contained;
    };
    const Case cases[] = {
        {u"data\\ui", u"..\\common\\x.bmp", true},
        {u"data\\ui", u"..\\..\\x.bmp;t", true},
        {u"data\\ui", u"..\\..\\..\\x.bmp", false},
        {u"data/ui", u"../../x.bmp", true},
        {u"data\\ui", u"C:\\game\\x.bmp", false},  // the name itself must be relative
        {u"data\\ui", u"\\x.bmp", false},
        {u"data\\ui", u"", false},
        {u"..\\outside", u"x.bmp", false},
        {u"C:\\game\\data", u"..\\x.bmp", true},
        {u"C:\\GAME\\data", u"..\\x.bmp", true},
        {u"C:\\game\\data", u"..\\..\\x.bmp", false},
        {u"C:\\game", u"..\\x.bmp", false},
        {u"C:\\game", u"x.bmp", true},
        {u"C:\\gamebox\\data", u"..\\x.bmp", false},
        {u"D:\\elsewhere", u"x.bmp", true},
        {u"D:\\elsewhere", u"..\\x.bmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsContainedImageSpec(c.spec, c.folder), c.contained)
            << platform::Utf16ToUtf8(c.folder) << " + " << platform::Utf16ToUtf8(c.spec);
    }
}

}  // namespace
