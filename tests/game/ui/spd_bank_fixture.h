#pragma once
// A data folder with generated SPD definitions for the game's user-interface tests: "digits.spd"
// (and the same file under "gd/sys"), one 4 x 2 white texture, one character and sixteen
// animations, so that animation numbers 0-15 are all real ones.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/pictures/png_filter.h"
#include "graphics/resources/resource_manager.h"
#include "tests/support/one_character_spd.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

class SpdBankFixture : public testing::Test {
  protected:
    static constexpr int32_t kAnimations = 16;

    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
        const std::string file = OneCharacterSpd(u"white.png", 4, 2, kAnimations);
        folder_.WriteHost("white.png", fixtures::GreyPng(4, 2, 0xFF));
        folder_.WriteHost("digits.spd", file);
        folder_.WriteHost("gd/sys/w_save.spd", file);
    }

    TempFolder folder_;
    TResourceManager files_;
};
