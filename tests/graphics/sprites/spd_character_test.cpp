/*
 * Builds characters out of chips from small record tables and compares the resulting geometry,
 * colour, dirty rectangles and layer contents with worked values. The fixture writes two PNG
 * pictures into a temporary folder, and the tables name them, so each test runs from file through
 * texture set to chip. The chip-list test reloads one character several times, so its later steps
 * depend on what earlier tables left behind.
 */
#include "graphics/sprites/spd_character.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pictures/png_filter.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Png(uint32_t width, uint32_t height) {
    return fixtures::MakePng(fixtures::PatternPng(width, height));
}

class SpdCharacterTest : public testing::Test {
  protected:
    // The PNG filter and the base folder are in place before a test body loads a table. The
    // pictures differ in size, so a chip's bitmap width tells which one it shows: 4 for p1, 6 for
    // p2.
    void SetUp() override {
        files_.AddFilter(std::make_unique<TPngFilter>());
        files_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("p1.png", Png(4, 2));
        folder_.WriteHost("p2.png", Png(6, 3));
    }

    // Members are destroyed in reverse order: the character goes before the texture set it was
    // filled from, and the folder goes last.
    TempFolder folder_;
    TResourceManager files_;
    TTextureSet set_;
    TSpdCharacter character_;
};

TEST_F(SpdCharacterTest, ChipListsFollowTheirTables) {
    // A null name ends the table, so these four records give three chips. A source of zero width
    // and height selects the whole picture: the second chip covers 6 x 3 pixels from (5, 1).
    const TChipPlaceDepthSrc three[] = {{1, u"p1.png", -2, 0, 0, 0, 2, 2},
                                        {2, u"p2.png", 5, 1, 0, 0, 0, 0},
                                        {0, u"p1.png", 0, 4, 0, 0, 0, 0},
                                        {0, nullptr, 0, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(character_.SetChipsDepthSrc(three, set_));
    ASSERT_EQ(character_.GetChips().size(), 3u);
    EXPECT_EQ(character_.GetChips()[0].GetDepth(), 1);
    EXPECT_EQ(character_.GetChips()[0].GetSrcRect(), TRect::FromEdges(0, 0, 2, 2));
    EXPECT_EQ(character_.GetChips()[1].GetBitmap()->Width(), 6);
    // (0, 0) and every chip: (-2, 0, 0, 2), (5, 1, 11, 4), (0, 4, 4, 6).
    EXPECT_EQ(character_.GetLocalRect(), TRect::FromEdges(-2, 0, 11, 6));
    EXPECT_EQ(character_.GetSize(), TPoint(13, 6));
    // Align codes resolve against the size and then shift by the rectangle's left edge.
    EXPECT_EQ(character_.ResolveX(kAlignCentre, 33), 12);
    // A plain coordinate comes back unshifted, whereas the centred one above is (33 - 13) / 2 + 2
    // = 12.
    EXPECT_EQ(character_.ResolveX(7, 33), 7);

    // A shorter table drops the chips beyond it; the format forms fill the name in.
    const TChipPlace one[] = {{u"p%d.png", 3, 3}, {nullptr, 0, 0}};
    // The number 2 turns the name into p2.png, hence the width of 6.
    EXPECT_TRUE(character_.SetChipsFmt(one, set_, 2));
    ASSERT_EQ(character_.GetChips().size(), 1u);
    EXPECT_EQ(character_.GetChips()[0].GetBitmap()->Width(), 6);
    EXPECT_EQ(character_.GetChips()[0].GetPosition(), TPoint(3, 3));

    // The depth word of depth records is not used by the format forms: the chip keeps its depth.
    const TChipPlaceDepthSrc formatted[] = {{9, u"p%d.png", 1, 2, 1, 0, 2, 2},
                                            {0, nullptr, 0, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(character_.SetChipsSrcFmt(formatted, set_, 1));
    ASSERT_EQ(character_.GetChips().size(), 1u);
    // Depth 1 still comes from the first table, having lasted through both format calls; the 9 in
    // the record is ignored.
    EXPECT_EQ(character_.GetChips()[0].GetDepth(), 1);
    // Records give the source as left, top, width, height, so 1, 0, 2, 2 becomes the edges 1, 0,
    // 3, 2.
    EXPECT_EQ(character_.GetChips()[0].GetSrcRect(), TRect::FromEdges(1, 0, 3, 2));

    const TChipPlace none[] = {{nullptr, 0, 0}};
    // A table holding just the terminator is valid: it succeeds, removes the chips and empties the
    // local rectangle.
    EXPECT_TRUE(character_.SetChips(none, set_));
    EXPECT_TRUE(character_.GetChips().empty());
    EXPECT_EQ(character_.GetLocalRect(), TRect());
}

// Keeps the dirty rectangles added to the screen.
class RecordingScreen : public TScreenLayers {
  public:
    using TScreenLayers::TScreenLayers;
    void AddDirtyRect(const TRect& rect) override { rects.push_back(rect); }
    std::vector<TRect> rects;
};

TEST_F(SpdCharacterTest, ASubRectangleIsInvalidatedByEveryChip) {
    // Each chip takes the rectangle in its own coordinates (moved by the chip's position), and the
    // group places it at its own position.
    const TChipPlace records[] = {{u"p1.png", 0, 0}, {u"p2.png", 10, 20}, {nullptr, 0, 0}};
    character_.SetChips(records, set_);
    character_.SetPosition(100, 50);
    TBitmap32 canvas;
    // The character is not handed this screen yet reports to it, so the screen has to exist before
    // InvalidateRect is called.
    RecordingScreen screen(canvas);
    // The first chip adds only the group's (100, 50); the second adds its own (10, 20) as well,
    // giving 111, 72. The rectangle is not clipped to the chip: rows 2 to 4 lie below the two-row
    // p1 and are still reported.
    character_.InvalidateRect(TRect::FromEdges(1, 2, 3, 4));
    EXPECT_EQ(screen.rects,
              (std::vector<TRect>{TRect::FromEdges(101, 52, 103, 54), TRect::FromEdges(111, 72, 113, 74)}));
}

TEST_F(SpdCharacterTest, ChipsGoIntoLayersByTheirDepth) {
    const TChipPlaceDepth records[] = {{0, u"p1.png", 0, 0}, {2, u"p2.png", 0, 0}, {0, nullptr, 0, 0}};
    character_.SetChipsDepth(records, set_);
    TLayerContainer container;
    container.SetSizeAndLayers(10, 10, 4);
    // The base layer 1 is added to each chip's depth, so depths 0 and 2 land in layers 1 and 3,
    // the latter being the last of the four.
    character_.AddChipsBack(container, 1);
    ASSERT_EQ(container.GetLayer(1)->size(), 1u);
    // Layers hold pointers into the character's own chip list, not copies, so the entries stay
    // good only while that list keeps its chips in place.
    EXPECT_EQ(container.GetLayer(1)->front(), &character_.GetChips()[0]);
    ASSERT_EQ(container.GetLayer(3)->size(), 1u);
    EXPECT_EQ(container.GetLayer(3)->front(), &character_.GetChips()[1]);
}

TEST_F(SpdCharacterTest, SizeZoomCloneAndColour) {
    const TChipPlace records[] = {{u"p1.png", 0, 0}, {nullptr, 0, 0}};
    character_.SetChips(records, set_);
    // The size is reached by zooming the 4 x 2 chip: 8 / 4 = 2 across and 1 / 2 = 0.5 down.
    character_.SetSize(8, 1);
    EXPECT_FLOAT_EQ(character_.GetZoomX(), 2.0f);
    EXPECT_FLOAT_EQ(character_.GetZoomY(), 0.5f);
    EXPECT_EQ(character_.GetSize(), TPoint(8, 1));
    character_.SetColor(0x80102030u);
    // Replaces the three colour channels and leaves the alpha of 0x80 from the call before.
    character_.SetColorRGB(1, 2, 3);
    EXPECT_EQ(character_.GetColor(), 0x80010203u);
    character_.SetOpacity(0x40);
    EXPECT_EQ(character_.GetOpacity(), 0x40u);
    character_.SetSubBlend(TSurfaceSprite::kAdditive);
    EXPECT_EQ(character_.GetChips()[0].GetSubBlend(), TSurfaceSprite::kAdditive);
    character_.SetPosition(5, 6);

    // The clone takes over the chips and the position, while zoom, colour and sub-blend start from
    // their defaults.
    const std::unique_ptr<TGraphicObject> clone = character_.Clone();
    const auto& copy = static_cast<const TSpdCharacter&>(*clone);
    EXPECT_EQ(copy.GetKind(), kKindSpdCharacter);
    EXPECT_EQ(copy.GetPosition(), TPoint(5, 6));
    EXPECT_EQ(copy.GetChips().size(), 1u);
    EXPECT_FLOAT_EQ(copy.GetZoomX(), 1.0f);
    EXPECT_EQ(copy.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(copy.GetSubBlend(), 0u);

    // A fully transparent character draws nothing.
    TBitmap32 canvas;
    canvas.CreateFilled(20, 20, 0xFF000000u);
    // At (5, 6) with a size of 8 x 1 the character lies inside the canvas, so the untouched pixels
    // result from the zero alpha and not from clipping.
    character_.SetColor(0x00FFFFFFu);
    character_.Draw(canvas);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(*canvas.PixelPtr(x, y), 0xFF000000u);
}

}  // namespace
