/*
 * Checks a background that composes its numbered parts into one picture. Each part has a current
 * and a pending record: Build draws the current ones, BuildSplit draws a state between the two,
 * and UpdateParts makes the pending ones current. The tests read single pixels of the composed
 * picture to see which part was drawn where, and whether the parts' objects are left as they were.
 * The last tests send the parts through a state archive, intact and damaged.
 */
#include "graphics/stage/background_center.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "tests/support/error_code.h"
#include "tests/support/stage_services_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

using BuiltSprite = fixtures::GraphicPtr<SprObjEx>;

class BackgroundCenterTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        // Both pictures are 8 by 8 in one flat colour, so a part at x covers the columns x to x +
        // 7, which the pixel checks rely on.
        services_.WriteBmp("red.bmp", 8, 8, 0xFF0000);
        services_.WriteBmp("blue.bmp", 8, 8, 0x0000FF);
        background_ = std::make_unique<gBgsCenter>();
        background_->SetNo(256);  // the background's number
        background_->Clear();
    }
    // Drops the background with its parts while the services of the fixture still exist.
    void TearDown() override { background_.reset(); }

    // Gives up ownership of the new object; the caller must hand it to a part, which then holds
    // it.
    TSpriteObject* Make(const char16_t* name, int32_t x, int32_t y) {
        TSpriteObject* object = CreateGraphicObject(name).release();
        object->SetPosition(x, y);
        return object;
    }
    // Fills the alpha byte, so comparisons look at the colour alone.
    static uint32_t Pixel(const SprObjEx& sprite, int32_t x, int32_t y) {
        return sprite.GetBitmap()->GetPixel(x, y) | 0xFF000000u;
    }

    std::unique_ptr<gBgsCenter> background_;
};

TEST_F(BackgroundCenterTest, BuildWithoutPartsIsOpaqueBlackOfTheStageSizeAtTheOrigin) {
    struct Case {
        bool withStage;
        TPoint size;
    } cases[] = {{false, TPoint(640, 480)}, {true, TPoint(320, 200)}};
    gGraphic small;
    ASSERT_TRUE(small.Init(320, 200));
    for (const Case& c : cases) {
        // Without a stage the picture falls back to 640 by 480; with one it takes the stage's
        // size.
        services_.stage = c.withStage ? &small : nullptr;
        // With no target, Build makes a new sprite that the caller owns, hence the owning pointer.
        BuiltSprite built(background_->Build(nullptr));
        ASSERT_NE(built->GetBitmap(), nullptr);
        const TBitmap32& canvas = *built->GetBitmap();
        EXPECT_EQ(TPoint(canvas.Width(), canvas.Height()), c.size);
        EXPECT_EQ(built->GetPosition(), TPoint(0, 0));
        EXPECT_EQ(canvas.GetPixel(0, 0), kBlack);
        EXPECT_EQ(canvas.GetPixel(c.size.x - 1, c.size.y - 1), kBlack);
    }
    // The local stage ends with this test, so the services must not go on pointing to it.
    services_.stage = &stage_;
    // Clear stores such a picture as the background's object.
    auto* own = dynamic_cast<SprObjEx*>(background_->GetObject());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Pixel(*own, 320, 240), kBlack);
}

TEST_F(BackgroundCenterTest, BuildDrawsTheCurrentRecordsByDepthIntoTheSameCanvas) {
    gBgSprite& low = background_->GetPart(0);
    gBgSprite& high = background_->GetPart(1);
    low.SetPendingObject(Make(u"red.bmp", 0, 0));
    high.SetPendingObject(Make(u"blue.bmp", 4, 0));
    low.Pending().Depth = 1;  // drawn over the blue part despite the lower number
    high.Pending().Depth = 0;
    background_->UpdateParts();

    auto* target = dynamic_cast<SprObjEx*>(background_->GetObject());
    ASSERT_NE(target, nullptr);
    TBitmap32* canvas = target->GetBitmap();
    // Given a target, Build returns it and draws into its existing canvas instead of making
    // another.
    EXPECT_EQ(background_->Build(target), target);
    EXPECT_EQ(target->GetBitmap(), canvas);
    // Red covers columns 0 to 7 and blue 4 to 11. Both reach column 5, where the greater depth
    // wins; column 10 is blue alone, and 12 lies outside both.
    EXPECT_EQ(Pixel(*target, 5, 0), kRed);
    EXPECT_EQ(Pixel(*target, 10, 0), kBlue);
    EXPECT_EQ(Pixel(*target, 12, 0), kBlack);

    // A rebuild clears what the parts no longer cover.
    low.Visible = false;
    background_->Build(target);
    EXPECT_EQ(Pixel(*target, 2, 0), kBlack);
}

TEST_F(BackgroundCenterTest, SplitMovesAPartThatKeepsItsPictureAndPutsItBack) {
    gBgSprite& part = background_->GetPart(0);
    TSpriteObject* current = Make(u"red.bmp", 0, 0);
    part.SetObject(current);
    part.SetPendingObject(Make(u"red.bmp", 100, 0));

    // Progress runs from 0 to 8192, so 4096 puts the part at 100 * 4096 / 8192 = 50. The case 0
    // comes last to show that the earlier builds left nothing behind.
    struct Case {
        int32_t p;
        int32_t drawnAt;
    } cases[] = {{4096, 50}, {8192, 100}, {0, 0}};
    for (const Case& c : cases) {
        BuiltSprite built(background_->BuildSplit(c.p, nullptr));
        EXPECT_EQ(Pixel(*built, c.drawnAt, 0), kRed) << c.p;
        EXPECT_EQ(Pixel(*built, c.drawnAt + 8, 0), kBlack) << c.p;
        if (c.drawnAt > 0) {
            EXPECT_EQ(Pixel(*built, c.drawnAt - 1, 0), kBlack) << c.p;
        }
        // The build moves the part's own object for drawing and must put it back, as the next
        // build starts from this position.
        EXPECT_EQ(current->GetPosition(), TPoint(0, 0));
    }
}

TEST_F(BackgroundCenterTest, SplitFadesPartsThatComeOrGo) {
    struct Case {
        bool pendingOnly;
        // Half of 255 is 127.5, so the two directions may round differently; the check below
        // allows a difference of 1.
        uint32_t red;  // the part's red channel over black at p = 4096
    } cases[] = {{true, 127}, {false, 128}};
    for (const Case& c : cases) {
        gBgSprite& part = background_->GetPart(5);
        // The same part serves both cases, so the object of the previous one has to go first.
        part.Clear();
        TSpriteObject* object = Make(u"red.bmp", 0, 0);
        object->SetOpacity(255);
        if (c.pendingOnly) {
            part.SetPendingObject(object);
        } else {
            part.SetObject(object);
            // A part goes when its pending record is hidden, even though its current object is
            // still set.
            part.Pending().Visible = false;
        }
        BuiltSprite built(background_->BuildSplit(4096, nullptr));
        const uint32_t red = (Pixel(*built, 3, 3) >> 16) & 0xFF;
        EXPECT_NEAR(static_cast<int>(red), static_cast<int>(c.red), 1) << c.pendingOnly;
        EXPECT_EQ(object->GetOpacity(), 255u);
    }
}

TEST_F(BackgroundCenterTest, SplitCrossFadesTwoDifferentPicturesAndSettlesThemApart) {
    gBgSprite& part = background_->GetPart(2);
    TSpriteObject* before = Make(u"red.bmp", 0, 0);
    TSpriteObject* after = Make(u"blue.bmp", 0, 0);
    part.SetObject(before);
    part.SetPendingObject(after);
    // The object was made at 0, but the record's X decides: after a build the object stands at 20.
    part.Pending().X = 20;
    const uint32_t subBlend = before->GetSubBlend();

    struct Case {
        int32_t p;
        int32_t x;
        uint32_t colour;
    } cases[] = {{8192, 20, kBlue}, {0, 0, kRed}};
    for (const Case& c : cases) {
        BuiltSprite built(background_->BuildSplit(c.p, nullptr));
        EXPECT_EQ(Pixel(*built, c.x + 1, 1), c.colour) << c.p;
        EXPECT_EQ(before->GetPosition(), TPoint(0, 0));
        EXPECT_EQ(after->GetPosition(), TPoint(20, 0));
        EXPECT_EQ(before->GetSubBlend(), subBlend);
    }
    // Half way both pictures, half way along, show through.
    BuiltSprite half(background_->BuildSplit(4096, nullptr));
    // Half way, both pictures are drawn at 20 * 4096 / 8192 = 10 and cover columns 10 to 17.
    // Column 11 must therefore hold some red and some blue, and column 9 none.
    const uint32_t mixed = Pixel(*half, 11, 1);
    EXPECT_GT((mixed >> 16) & 0xFF, 0u);
    EXPECT_GT(mixed & 0xFF, 0u);
    EXPECT_EQ(Pixel(*half, 9, 1), kBlack);
}

TEST_F(BackgroundCenterTest, UpdatePartsSharesThePendingObjectAndSavesItOnce) {
    gBgSprite& part = background_->GetPart(7);
    part.SetObject(Make(u"red.bmp", 0, 0));
    TSpriteObject* next = Make(u"blue.bmp", 3, 3);
    part.SetPendingObject(next);
    part.Pending().X = 3;
    part.Pending().Blend = 99;
    background_->UpdateParts();
    // Both records now refer to one object and the red one is released, so its picture has no
    // references left.
    EXPECT_EQ(part.GetObject(), next);
    EXPECT_EQ(part.Pending().GetObject(), next);
    EXPECT_EQ(part.X, 3);
    EXPECT_EQ(part.Blend, 99);
    EXPECT_EQ(services_.References(u"red.bmp"), 0);

    TMemoryStream stream;
    {
        // The archive has a block of its own, so it is finished before the buffer is read.
        TStateArchive out(&stream, true, false);
        part.SerializeSection(out);
    }
    EXPECT_EQ(stream.GetBuffer()[2], 0);  // "SameSprObj", right after the section marker
}

TEST_F(BackgroundCenterTest, LoadingRebuildsTheComposedPictureFromTheLoadedParts) {
    gBgSprite& part = background_->GetPart(2);
    part.SetPendingObject(Make(u"blue.bmp", 3, 3));
    background_->UpdateParts();
    background_->SetOffset(-5, 9);
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        background_->SerializeSection(out);
    }

    // Writing left the stream at its end, so it is rewound before loading.
    stream.Seek(0, kSeekBegin);
    gBgsCenter loaded;
    loaded.SetNo(256);  // the background's number
    loaded.Clear();
    TStateArchive in(&stream, false, false);
    loaded.SerializeSection(in);
    EXPECT_EQ(loaded.GetOffset(), TPoint(-5, 9));
    ASSERT_NE(loaded.GetPart(2).GetObject(), nullptr);
    // The sharing of one object by both records must survive the round trip.
    EXPECT_EQ(loaded.GetPart(2).Pending().GetObject(), loaded.GetPart(2).GetObject());
    auto* picture = dynamic_cast<SprObjEx*>(loaded.GetObject());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetBitmap(), nullptr);
    // Blue starts at 3, 3, so 4, 4 lies inside it and 2, 2 outside. Clear had left a black
    // picture, so blue here proves that it was composed again after loading.
    EXPECT_EQ(Pixel(*picture, 4, 4), kBlue);
    EXPECT_EQ(Pixel(*picture, 2, 2), kBlack);
}

TEST_F(BackgroundCenterTest, APartIdOutsideThePartsFailsTheLoad) {
    background_->GetPart(4).SetPendingObject(Make(u"red.bmp", 0, 0));
    background_->UpdateParts();
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        background_->SerializeSection(out);
    }
    // The list ends with "ID" -1 and the section's closing marker; the end becomes part 300.
    uint8_t* bytes = stream.GetBuffer();
    // The last four bytes are the two of the -1 and the two of the marker. The number is stored
    // low byte first, so 300 (0x012C) is written as 2C 01. The assertion stops the test if the
    // layout no longer fits.
    const uint32_t end = stream.Size() - 4;
    ASSERT_EQ(bytes[end], 0xFF);
    bytes[end] = 300 & 0xFF;
    bytes[end + 1] = 300 >> 8;

    stream.Seek(0, kSeekBegin);
    gBgsCenter loaded;
    loaded.SetNo(256);  // the background's number
    loaded.Clear();
    TStateArchive in(&stream, false, false);
    EXPECT_EQ(ErrorCode([&] { loaded.SerializeSection(in); }), 0x100D) << "the archive's mismatch error";
    // What was loaded before the damage belongs to the background and goes with it.
    EXPECT_EQ(services_.References(u"red.bmp"), 2);
}

}  // namespace
