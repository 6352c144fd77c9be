// The submenu buttons beside message window 0, on the headless engine: enabled as the script's
// switches say, a click handing the engine core's hook code 1, 2 or 3.

#include "script/ui/submenu_dwarf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/ui/button_frame_fixture.h"

namespace {

constexpr ButtonFrameFixture::StateColours kSave{0xFF0000, 0x800000, 0x400000, 0xC00000};
constexpr ButtonFrameFixture::StateColours kLoad{0x00FF00, 0x008000, 0x004000, 0x00C000};
constexpr ButtonFrameFixture::StateColours kConfig{0x0000FF, 0x000080, 0x000040, 0x0000C0};

// 0x21 puts a 16 x 16 button at the bottom left of window 0 (24,320-600,456): (24, 440).
const TPoint kAt[SubmenuDwarf::kButtons] = {{24, 420}, {44, 420}, {64, 420}};

class SubmenuButtonFrames : public ButtonFrameFixture {
  protected:
    void WriteFiles() override {
        WriteButton("smsave", kSave);
        WriteButton("smload", kLoad);
        WriteButton("smcfg", kConfig);
    }
    // The three buttons placed by the script, the submenu and the records enabled.
    void StartPlaced() {
        engine_.SetHook(&SubmenuButtonFrames::Hook, this);
        StartIdle(
            "    sys.submenu.button 0, 33, 0, -20\n"
            "    sys.submenu.button 1, 33, 20, -20\n"
            "    sys.submenu.button 2, 33, 40, -20\n");
        core_->SetSubmenuEnabled(true);
        core_->SetRecordEnabled(1);
        Frame();
    }
    static int Hook(int32_t a, int32_t /*b*/, int32_t /*c*/, void* datum) {
        static_cast<SubmenuButtonFrames*>(datum)->codes_.push_back(a);
        return 0;
    }
    void ClickButton(int32_t i) { ClickAt(kAt[i].x + 8, kAt[i].y + 8); }
    SubmenuDwarf& Submenu() { return *core_->GetSubmenuDwarf(); }

    std::vector<int32_t> codes_;
};

TEST_F(SubmenuButtonFrames, ButtonsAreEnabledAsTheSubmenuAndRecordSwitchesSay) {
    StartPlaced();
    for (int32_t i = 0; i < SubmenuDwarf::kButtons; ++i) EXPECT_EQ(Submenu().ButtonPosition(i), kAt[i]) << i;
    const struct {
        bool submenu;
        int32_t record;
        bool enabled[3];  // save, load, configuration
    } cases[] = {
        {true, 1, {true, true, true}},
        {true, 2, {false, true, true}},
        {true, 0, {false, false, true}},
        {false, 1, {false, false, false}},
    };
    const ButtonFrameFixture::StateColours* colours[] = {&kSave, &kLoad, &kConfig};
    std::vector<std::string> names;
    std::vector<std::string> sums;
    for (const auto& c : cases) {
        const std::string name = std::string(c.submenu ? "on" : "off") + "_record" + std::to_string(c.record);
        SCOPED_TRACE(name);
        core_->SetSubmenuEnabled(c.submenu);
        core_->SetRecordEnabled(c.record);
        Frame();
        for (int32_t i = 0; i < SubmenuDwarf::kButtons; ++i) {
            EXPECT_EQ(Submenu().Button(i).IsEnabled(), c.enabled[i]) << i;
            EXPECT_EQ(ButtonColour(kAt[i]), c.enabled[i] ? colours[i]->normal : colours[i]->disabled) << i;
            EXPECT_TRUE(InInterfaceLayer(&Submenu().Button(i))) << i;
        }
        names.push_back(name);
        sums.push_back(ScreenChecksum());
        // A disabled button calls nothing.
        for (int32_t i = 0; i < SubmenuDwarf::kButtons; ++i) {
            if (c.enabled[i]) continue;
            ClickButton(i);
            EXPECT_TRUE(codes_.empty()) << i;
        }
    }
    ExpectGoldenFrames("submenu_buttons", names, sums);
}

TEST_F(SubmenuButtonFrames, AClickSendsHookCodeOneTwoOrThreeAndAnUnplacedButtonIsNotThere) {
    StartPlaced();
    for (int32_t i = 0; i < SubmenuDwarf::kButtons; ++i) ClickButton(i);
    EXPECT_EQ(codes_, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << "the click is consumed";

    // Without a placement the load button is neither drawn nor clickable; the others work on.
    codes_.clear();
    Submenu().SetButton(1, TButtonPlacement::kHidden, 0, 0);
    Frame();
    EXPECT_FALSE(Submenu().Button(1).IsVisible());
    EXPECT_NE(ButtonColour(kAt[1]), kLoad.normal);
    ClickButton(1);
    ClickAt(8, 8);
    ClickButton(2);
    EXPECT_EQ(codes_, (std::vector<int32_t>{3}));
}

TEST_F(SubmenuButtonFrames, TheButtonsVanishWhileTheGameIsSuspendedAndComeBackWhereTheyWere) {
    StartPlaced();
    Tap(kHideKey);
    ASSERT_TRUE(core_->IsSuspended());
    for (int32_t i = 0; i < SubmenuDwarf::kButtons; ++i) {
        EXPECT_FALSE(Submenu().Button(i).IsVisible()) << i;
        EXPECT_FALSE(InInterfaceLayer(&Submenu().Button(i))) << i;
    }
    // The click lets the text back, and is consumed by that.
    ClickButton(2);
    EXPECT_TRUE(codes_.empty());
    EXPECT_FALSE(core_->IsSuspended());
    Frame();
    EXPECT_EQ(ButtonColour(kAt[2]), kConfig.hover) << "under the pointer";
    ClickButton(2);
    EXPECT_EQ(codes_, (std::vector<int32_t>{3}));
}

}  // namespace
