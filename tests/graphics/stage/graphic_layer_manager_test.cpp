#include "graphics/stage/graphic_layer_manager.h"

#include <gtest/gtest.h>

#include "graphics/display/color_box.h"

namespace {

TEST(GraphicLayerManager, InitMakes256ScreenLayersAndRefusesAnEmptyScreen) {
    gGraphic graphic;
    EXPECT_FALSE(graphic.Init(0, 480));
    EXPECT_FALSE(graphic.Init(640, -1));
    ASSERT_TRUE(graphic.Init(640, 480));
    EXPECT_EQ(graphic.LayerCount(), 256);
    EXPECT_EQ(graphic.GetSize(), TPoint(640, 480));
    EXPECT_NE(graphic.GetLayer(255), nullptr);
    EXPECT_EQ(graphic.GetLayer(256), nullptr);
    EXPECT_TRUE(graphic.IsMovieStopped());
}

TEST(GraphicLayerManager, ResetEmptiesTheLayersAndTheOffsetButKeepsThem) {
    gGraphic graphic;
    ASSERT_TRUE(graphic.Init(640, 480));
    TColorBox box;
    graphic.AddBackTo(255, &box);
    graphic.SetOffset(4, 8);
    graphic.Reset();
    EXPECT_TRUE(graphic.GetLayer(255)->empty());
    EXPECT_EQ(graphic.GetPosition(), TPoint(0, 0));
    EXPECT_EQ(graphic.LayerCount(), 256);
}

}  // namespace
