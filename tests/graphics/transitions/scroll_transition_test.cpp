/*
 * Drives the scroll effects on a stage slot and checks where the two pictures stand. Start takes
 * the slot and the new picture, the first update sets the time the progress counts from, and later
 * updates raise that progress towards 8192. AddToLayer then turns the progress into positions and
 * lists both pictures. Finish ends the effect with the new picture in the slot, at its own place.
 * A save halfway has to carry both the progress and those places.
 */
#include "graphics/transitions/scroll_transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/sprite_state.h"
#include "tests/support/stage_services_fixture.h"

namespace {

// A picture sprite that notes where it was when it is deleted, so the place the finish left the
// (deleted) old picture at can be checked.
class WatchedSprite : public SprObjEx {
  public:
    // The point must outlive the sprite, because the destructor writes to it.
    explicit WatchedSprite(TPoint* lastPlace) : lastPlace_(lastPlace) {}
    ~WatchedSprite() override { *lastPlace_ = GetPosition(); }

  private:
    TPoint* lastPlace_;
};

class ScrollTransitionTest : public fixtures::StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        services_.WriteBmp("old.bmp", 8, 8, 0xFF0000);
        services_.WriteBmp("new.bmp", 8, 8, 0x0000FF);
    }

    void SetUpPicture(SprObjEx& sprite, const char16_t* name, int32_t x, int32_t y) {
        sprite.SetPicture(services_.surfaceBank.Load(name, TTransparency()));
        sprite.SetPosition(x, y);
    }
};

TEST_F(ScrollTransitionTest, BothPicturesTravelAScreenAndGoBackToTheirPlacesAtTheFinish) {
    // Halfway p is 4096, so the offset is 4096 x 640 / 8192 = 320 across or 240 down. For C00E the
    // old x becomes 10 + 320 = 330 and the new x 30 + 320 - 640 = -290: the new picture follows
    // exactly one screen behind the old one.
    struct Case {
        const char* label;
        std::unique_ptr<GdeScroll> effect;
        uint32_t elapsed;  // of 2000 ms
        TPoint oldAt;
        TPoint newAt;
    };
    // Old picture at (10, 20), new at (30, 40); the offset is p x 640 (or 480) / 8192.
    Case cases[] = {
        {"C00E half", std::make_unique<GdeScrollC00E>(), 1000, {330, 20}, {-290, 40}},
        {"C00F half", std::make_unique<GdeScrollC00F>(), 1000, {-310, 20}, {350, 40}},
        {"C010 half", std::make_unique<GdeScrollC010>(), 1000, {10, 260}, {30, -200}},
        {"C011 half", std::make_unique<GdeScrollC011>(), 1000, {10, -220}, {30, 280}},
        // At the end the new picture is in its own place and the old one a screen width to the left.
        {"C00F end", std::make_unique<GdeScrollC00F>(), 2000, {-630, 20}, {30, 40}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        gSprite& slot = stage_.GetSprite(4);
        TPoint oldLastPlace(-1, -1);
        auto old = std::make_unique<WatchedSprite>(&oldLastPlace);
        SetUpPicture(*old, u"old.bmp", 10, 20);
        // The raw pointer is kept for the comparisons below, since release() hands the sprite to
        // the slot.
        TSpriteObject* oldPicture = old.get();
        slot.SetObject(old.release());
        auto incoming = std::make_unique<SprObjEx>();
        SetUpPicture(*incoming, u"new.bmp", 30, 40);
        TSpriteObject* newPicture = incoming.get();

        c.effect->Time = 2000;
        c.effect->Start(slot, std::move(incoming));
        services_.RunAt(*c.effect, 5000, 5000 + c.elapsed);

        TLayerContainer::Layer list;
        // Positions are read after this call because building the list is what moves the pictures
        // for the frame.
        c.effect->AddToLayer(list, 200);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.front(), oldPicture);
        EXPECT_EQ(list.back(), newPicture);
        EXPECT_EQ(oldPicture->GetPosition(), c.oldAt);
        EXPECT_EQ(newPicture->GetPosition(), c.newAt);
        EXPECT_EQ(newPicture->GetBlend(), 200u);

        // Finish deletes the old picture, so oldPicture must not be used from here on. Its last
        // place is (10, 20) and not the scrolled one, which shows it was put back before it was
        // deleted.
        c.effect->Finish();
        EXPECT_EQ(slot.GetObject(), newPicture);
        EXPECT_EQ(newPicture->GetPosition(), TPoint(30, 40));
        EXPECT_EQ(oldLastPlace, TPoint(10, 20));
        slot.Clear();
    }
}

TEST_F(ScrollTransitionTest, AtTheEndTheNextUpdateFinishes) {
    gSprite& slot = stage_.GetSprite(2);
    auto incoming = std::make_unique<SprObjEx>();
    SetUpPicture(*incoming, u"new.bmp", 0, 0);
    GdeScrollC010 effect;
    // A time of -1 asks for the effect's own duration, which Start fills in as 2000 ms.
    effect.Time = -1;
    effect.Start(slot, std::move(incoming));
    EXPECT_EQ(effect.Time, 2000);
    services_.now = 100;
    EXPECT_TRUE(effect.Run());
    services_.now = 2100;
    // The full 2000 ms have passed since the update at 100, yet Run still answers true, so the end
    // position can be drawn. It sets Abort, and the next Run finishes although the clock has not
    // moved.
    EXPECT_TRUE(effect.Run());
    EXPECT_TRUE(effect.Abort);
    EXPECT_FALSE(effect.Finished());
    EXPECT_FALSE(effect.Run());
    EXPECT_TRUE(effect.Finished());
    EXPECT_NE(slot.GetObject(), nullptr);
}

TEST_F(ScrollTransitionTest, SavedMidwayItLoadsTheProgressAndThePlacesToGoBackTo) {
    gSprite& slot = stage_.GetSprite(3);
    auto old = std::make_unique<SprObjEx>();
    SetUpPicture(*old, u"old.bmp", 10, 20);
    slot.SetObject(old.release());
    auto incoming = std::make_unique<SprObjEx>();
    SetUpPicture(*incoming, u"new.bmp", 30, 40);
    TMemoryStream stream;
    {
        GdeScrollC00E effect;
        effect.Time = 2000;
        effect.Start(slot, std::move(incoming));
        services_.RunAt(effect, 1000, 2000);
        TLayerContainer::Layer list;
        effect.AddToLayer(list, 255);  // the pictures are saved where this frame moved them
        TStateArchive out(&stream, true, false);
        effect.Serialize(out);
    }
    // The clock jumps between save and load. Progress must still be 4096 at 40000, so the time in
    // between does not count towards the effect.
    services_.now = 40000;
    stream.Seek(0, kSeekBegin);
    GdeScrollC00E loaded;
    TStateArchive in(&stream, false, false);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.Shown, 4096);
    EXPECT_EQ(loaded.BeforeAt, TPoint(10, 20));
    EXPECT_EQ(loaded.AfterAt, TPoint(30, 40));
    EXPECT_EQ(loaded.Progress(40000), 4096);
    loaded.Finish();
    ASSERT_NE(slot.GetObject(), nullptr);
    // The new picture was saved at its scrolled place, x = 30 + 320 - 640 = -290, so it can only
    // get back to (30, 40) through the loaded AfterAt.
    EXPECT_EQ(slot.GetObject()->GetPosition(), TPoint(30, 40));
}

}  // namespace
