#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/display/surface_sprite.h"
#include "script/state/image_shown_table.h"
#include "tests/support/engine_frame_fixture.h"
#include "tests/support/error_code.h"
#include "tests/support/utf16_text.h"

namespace {

// An engine whose setting "ImgDisp" names a list of two pictures, one of which is in the data
// folder.
class EngineImageShownTest : public EngineFrameFixture {
  protected:
    void WriteFiles() override {
        folder_.WriteHost("data/imgdisp.csv", Utf16LeBytes(u"5,data\\room.bmp\r\n7,data\\sea.bmp\r\n"));
        folder_.WriteHost("data/room.bmp", fixtures::FlatBmp(4, 4, 0x102030));
        engine_.GetSettings()->imgDisp = u"data\\imgdisp.csv";
    }
};

TEST_F(EngineImageShownTest, InitLoadsTheListAndThePicturesTheGraphicLoaderCreatesAreMarked) {
    TImgDispTable* table = engine_.GetImgDispTable();
    ASSERT_EQ(table, &core_->GetImgDispTable());
    ASSERT_EQ(table->Entries().size(), 2u);
    gMemory* memory = engine_.GetMemory();
    EXPECT_FALSE(memory->GetBool(u"$IMGDISP", 5));

    std::unique_ptr<TSpriteObject> picture = engine_.CreateGraphicObject(u"data\\room.bmp");
    ASSERT_NE(picture, nullptr);
    engine_.ReleaseGraphicObject(picture.get());
    EXPECT_TRUE(table->IsShown(5));
    EXPECT_FALSE(table->IsShown(7));

    // $IMGDISP reads the table by image id and cannot be written.
    EXPECT_TRUE(memory->GetBool(u"$IMGDISP", 5));
    EXPECT_FALSE(memory->GetBool(u"$IMGDISP", 7));
    EXPECT_FALSE(memory->GetBool(u"$IMGDISP", 1)) << "an id not in the list";
    EXPECT_EQ(ErrorCode([&] { memory->SetBool(u"$IMGDISP", 7, true); }), 0x1005);
    EXPECT_FALSE(table->IsShown(7));

    // A new game keeps the list and what was seen.
    engine_.ResetAll();
    EXPECT_EQ(table->Entries().size(), 2u);
    EXPECT_TRUE(memory->GetBool(u"$IMGDISP", 5));
}

}  // namespace
