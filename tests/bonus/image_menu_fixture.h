#pragma once
// The bonus program's windows on a headless engine core, as the menu windows' fixture runs the game's
// (pads, pointer, system sounds, root task), with an Escape key for cancel, the BMP filter, the script
// variable $ImgMenuBmpName and an 8-bit index picture written by the test: 64 x 48 pixels, stored
// from the bottom row up, palette index 5 in the left half, the cancel mark 100 in the top right
// quarter and 7 in the bottom right one.
//
// Test programs that use it link tessaly_bonus, tessaly_script_asm and tessaly_sprite_data_writer.

#include <memory>
#include <string>

#include "bonus/app/bonus_identity.h"
#include "bonus/app/bonus_root_game_task.h"
#include "foundation/pictures/bmp_filter.h"
#include "tests/game/screens/menu_window_fixture.h"

namespace image_menu_fixture {

class ImageMenuFixture : public menu_window_fixture::MenuWindowFixture {
  protected:
    static constexpr uint8_t kKeyCancel = 0x01;  // Escape
    static constexpr int32_t kPictureWidth = 64;
    static constexpr int32_t kPictureHeight = 48;
    static constexpr const char16_t* kPictureName = u"gd\\menu\\index.bmp";

    void SetUp() override {
        MenuWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(5 * 4, kKeyCancel), 1);
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        folder_.WriteHost("gd/menu/index.bmp", IndexPicture());
        // The engine again, on a script that declares the picture's variable.
        engine_.Shutdown();
        WriteMainScript(folder_,
                        "bool common \"@AlbumEnable\"\nint game $RoomMenuResult\nstr game $ImgMenuBmpName\n"
                        "label START\nidle:\n    sys.present\n    jmp @idle\n");
        ASSERT_TRUE(engine_.Init(&window_, &screen_, &master_, &input_));
    }

    // The index picture described above, as an 8-bit BMP file with a grey palette.
    static std::string IndexPicture() {
        fixtures::BmpSpec bmp;
        bmp.width = kPictureWidth;
        bmp.height = kPictureHeight;
        bmp.bitCount = 8;
        for (uint32_t i = 0; i < 256; ++i) bmp.palette.push_back(i * 0x010101);
        for (int32_t row = kPictureHeight - 1; row >= 0; --row) {
            for (int32_t x = 0; x < kPictureWidth; ++x)
                bmp.pixels.push_back(static_cast<char>(x < kPictureWidth / 2      ? 5
                                                       : row < kPictureHeight / 2 ? 100
                                                                                  : 7));
        }
        return fixtures::MakeBmp(bmp);
    }

    // The bonus program's root task with its windows under id 0; its first frame starts the script.
    BonusRootGameTask& StartBonusRoot() {
        auto root = std::make_unique<BonusRootGameTask>();
        BonusRootGameTask& bonus = *root;
        root_ = root.get();
        RegisterBonusWindows(bonus);
        EXPECT_EQ(tasks_.Add(RootGameTask::kTaskId, std::move(root), 0), RootGameTask::kTaskId);
        Frame();
        return bonus;
    }

    int32_t Select() { return Memory().GetInt(0, -2); }
    void SetSelect(int32_t value) { Memory().SetInt(0, -2, value); }
};

}  // namespace image_menu_fixture
