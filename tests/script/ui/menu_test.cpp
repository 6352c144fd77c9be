#include "script/ui/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "tests/support/error_code.h"

namespace {

std::string Stored(Menu& menu) {
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        menu.Serialize(archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

void Load(Menu& menu, const std::string& bytes) {
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TStateArchive archive(&stream, false, false);
    menu.Serialize(archive);
}

TEST(MenuTest, ThreeTextChoicesAndACancelMakeFourUnitsWithTheCancelLast) {
    Menu menu;
    EXPECT_EQ(menu.SetDefaultToLast(), -1) << "an empty menu has no default";
    EXPECT_EQ(menu.Default, -1);
    EXPECT_EQ(menu.AddText(0, 10, u"One"), 0);
    EXPECT_EQ(menu.AddText(1, 200, u"Two"), 1);
    EXPECT_EQ(menu.AddText(2, 300, u"Three"), 2);
    EXPECT_EQ(menu.AddCancel(9), 3);
    ASSERT_EQ(menu.Size(), 4u);
    EXPECT_EQ(menu.Cancel, 3);
    EXPECT_EQ(menu.Unit(3).Type, MenuUnit::kCancel);
    EXPECT_EQ(menu.Unit(3).Value, 9);
    EXPECT_EQ(menu.Unit(1).Type, MenuUnit::kTextJump);
    EXPECT_EQ(menu.Unit(2).Text, u"Three");
    EXPECT_EQ(menu.SetDefaultToLast(), 3);
    EXPECT_EQ(menu.UnitAt(4), nullptr);
    EXPECT_EQ(menu.UnitAt(-1), nullptr);

    menu.Clear();
    EXPECT_EQ(menu.Size(), 0u);
    EXPECT_EQ(menu.Cancel, -1);
    EXPECT_EQ(menu.Default, -1);
}

TEST(MenuTest, SectionMenuHoldsCancelDefaultSizeAndEachUnit) {
    // Written out from the layout: marker 'M'; Cancel as a compact integer; Default and Size as
    // 16-bit values; each unit: marker 'M', Type and Value compact, Text (a count, then the bytes
    // scrambled by adding their index and the byte length), four empty sprite records (marker 'S'
    // twice, kind 0), marker 'M'; the closing marker 'M'.
    const std::string emptySprites = std::string("S\0S\0\0", 5) + std::string("S\0S\0\0", 5) +
                                     std::string("S\0S\0\0", 5) + std::string("S\0S\0\0", 5);
    const std::string expected =
        std::string("M\0", 2) + "\x01" + std::string("\0\0", 2) + std::string("\x02\0", 2) +
        std::string("M\0", 2) + std::string("\0\x05", 2) + std::string("\x02\0\0\0", 4) + "\x45\x05\x48\x07" +
        emptySprites + std::string("M\0", 2) + std::string("M\0", 2) + std::string("\x06\x09", 2) +
        std::string("\0\0\0\0", 4) + emptySprites + std::string("M\0", 2) + std::string("M\0", 2);
    Menu menu;
    menu.AddText(0, 5, u"AB");
    menu.AddCancel(9);
    menu.Default = 0;
    EXPECT_EQ(Stored(menu), expected);

    Menu loaded;
    loaded.AddText(2, 1, u"old");
    Load(loaded, expected);
    ASSERT_EQ(loaded.Size(), 2u);
    EXPECT_EQ(loaded.Cancel, 1);
    EXPECT_EQ(loaded.Default, 0);
    EXPECT_EQ(loaded.Unit(0).Type, 0);
    EXPECT_EQ(loaded.Unit(0).Value, 5);
    EXPECT_EQ(loaded.Unit(0).Text, u"AB");
    EXPECT_EQ(loaded.Unit(1).Type, MenuUnit::kCancel);
    EXPECT_EQ(loaded.Unit(1).Value, 9);

    // A negative count is no save's: the load fails with the archive's error and keeps no unit.
    std::string negative = expected.substr(0, 5) + std::string("\xFF\xFF", 2);
    Menu broken;
    EXPECT_EQ(ErrorCode([&] { Load(broken, negative); }), kErrorArchiveMismatch);
    EXPECT_EQ(broken.Size(), 0u);
}

}  // namespace
