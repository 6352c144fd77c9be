#include "graphics/sprites/savable_sprites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/cross_fade.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/mask_bitmap.h"
#include "graphics/pixels/pixel_rules.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "tests/support/sprite_services_fixture.h"

namespace {

// Real banks over a temporary folder registered as the engine services, with a settable game clock.
// The folder holds two pictures, an animation script showing "anim\a.bmp" then "anim\b.bmp", and an
// SPD definition (one 4 x 2 texture of its own, three characters; animation 0 shows character 0 for five
// ticks, then character 1; animation 1 shows character 2).
class SavableSpritesTest : public testing::Test {
  protected:
    void SetUp() override {
        services_.WriteBmp("p.bmp", 4, 2, 0xC08040);
        services_.WriteBmp("q.bmp", 3, 3, 0x2040F0);
        services_.WriteBmp("tex.bmp", 4, 2, 0x808080);
        services_.WriteBmp("anim/a.bmp", 2, 2, 0x10FF10);
        services_.WriteBmp("anim/b.bmp", 2, 2, 0xFF1010);
        services_.folder.WriteHost("anim/a.as",
                                   fixtures::TextFile({u"0 i a.bmp 0 0", u"1000 i b.bmp 0 0", u"2000 j 0"}));
        services_.folder.WriteHost("def.spd", fixtures::SmallSpdDefinition(u"tex.bmp"));
    }

    // Writes the object as a "Code" record into the stream, from its start.
    void Store(TSpriteObject* object) {
        stream_ = std::make_unique<TMemoryStream>();
        TStateArchive archive(stream_.get(), true, false);
        SerializeSpriteObject(archive, u"Object", object);
    }
    // Reads the record back into the pointer; the whole stream must have been read.
    void Load(TSpriteObject*& object) {
        stream_->Seek(0, kSeekBegin);
        TStateArchive archive(stream_.get(), false, false);
        SerializeSpriteObject(archive, u"Object", object);
        EXPECT_EQ(stream_->Tell(), stream_->Size());
    }
    // A new object of the saved kind.
    template <typename Kind>
    std::unique_ptr<Kind> RoundTrip(TSpriteObject* object) {
        Store(object);
        TSpriteObject* loaded = nullptr;
        Load(loaded);
        auto* kind = dynamic_cast<Kind*>(loaded);
        EXPECT_NE(kind, nullptr);
        if (kind == nullptr) DeleteGraphicObject(loaded);
        return std::unique_ptr<Kind>(kind);
    }

    fixtures::SpriteServices services_;
    std::unique_ptr<TMemoryStream> stream_;
};

using fixtures::Owned;

TEST_F(SavableSpritesTest, PictureSpriteKeepsItsRecordButNotItsFaceState) {
    auto sprite = Owned(services_.PictureSprite(u"p.bmp"));
    sprite->SetPosition(0x12345, -20);  // 16-bit field: comes back cut
    sprite->SetBlend(200);
    sprite->SetOpacity(128);
    sprite->SetSrcRect(TRect::FromEdges(1, 0, 3, 2));
    sprite->SetDestSize(6, 4);
    sprite->SetFlag(sprite->GetFlag() | TSurfaceSprite::kColorKey | TSurfaceSprite::kAdditive |
                    TSurfaceSprite::kTint | 0x80000000u);
    sprite->SetColorKey(0);
    sprite->SetColorFill(0xFF000000u);
    sprite->SetModulationRGB(1, 2, 3);
    sprite->SetVisible(false);
    sprite->SetDepth(3);
    const uint32_t flag = sprite->GetFlag();

    auto loaded = Owned(RoundTrip<SprObjEx>(sprite.get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPosition(), TPoint(0x2345, -20));
    EXPECT_EQ(loaded->GetBlend(), 200u);    // "SubBlend"
    EXPECT_EQ(loaded->GetOpacity(), 128u);  // "Blend"
    EXPECT_EQ(loaded->GetSrcRect(), TRect::FromEdges(1, 0, 3, 2));
    EXPECT_EQ(loaded->GetDestWidth(), 6);
    EXPECT_EQ(loaded->GetDestHeight(), 4);
    EXPECT_EQ(loaded->GetFlag(), flag);             // the whole word
    EXPECT_EQ(loaded->GetColorKey(), 0xFF000000u);  // the key's alpha is not stored
    EXPECT_EQ(loaded->GetColorFill(), 0xFF000000u);
    EXPECT_EQ(loaded->GetModulation(), 0x80FFFFFFu);  // no tint saved
    EXPECT_TRUE(loaded->IsVisible());
    EXPECT_EQ(loaded->GetDepth(), 0);
    EXPECT_EQ(loaded->GetBitmap(), sprite->GetBitmap());
    EXPECT_EQ(services_.References(u"p.bmp"), 2);
}

TEST_F(SavableSpritesTest, MaskBitOfAnUnsavedMaskDoesNotSurviveTheLoad) {
    // A picture saved while a wipe masked it: the mask is not saved, so the loaded sprite must not
    // keep the bit that makes the blit read a mask (it would draw nothing).
    auto sprite = Owned(services_.PictureSprite(u"p.bmp"));
    TMaskTable table;
    sprite->SetMask(&table);
    ASSERT_NE(sprite->GetFlag() & TSurfaceSprite::kMask, 0u);
    auto loaded = Owned(RoundTrip<SprObjEx>(sprite.get()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFlag(), sprite->GetFlag() & ~TSurfaceSprite::kMask);
    sprite->SetMask(nullptr);
}

TEST_F(SavableSpritesTest, PictureThatCannotBeHadLoadsWithoutOneAndWarns) {
    auto sprite = Owned(services_.PictureSprite(u"q.bmp"));
    sprite->SetSrcRect(TRect::FromEdges(0, 1, 2, 3));
    Store(sprite.get());
    services_.surfaceBank.Release(sprite->GetBitmap());
    sprite->ClearPicture();
    services_.surfaceBank.Clear();
    std::filesystem::remove(services_.folder.Host("q.bmp"));

    TSpriteObject* loaded = nullptr;
    Load(loaded);
    auto* picture = dynamic_cast<SprObjEx*>(loaded);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBitmap(), nullptr);
    EXPECT_EQ(picture->GetSrcRect(), TRect::FromEdges(0, 1, 2, 3));
    EXPECT_EQ(services_.WarningCodes(), std::vector<int32_t>{kWarningBankReference});
    DeleteGraphicObject(loaded);
}

TEST_F(SavableSpritesTest, SpdObjectSavedPlayingStartsAgainAndStoppedStays) {
    TBankedSpdData* data = services_.spdBank.Load(u"def.spd");
    ASSERT_NE(data, nullptr);
    auto playing = Owned(std::make_unique<SpdObjEx>(data));
    playing->Select(0);
    playing->Start();
    for (int i = 0; i < 6; ++i) TickAllSpdObjs();
    ASSERT_EQ(playing->GetCombiNo(), 1);
    playing->SetPosition(-7, 9);
    playing->SetVisible(false);
    playing->SetDepth(4);
    playing->SetBlend(77);
    playing->SetSubBlend(TSurfaceSprite::kAdditive);
    playing->SetOpacity(100);
    playing->Scale(1.5f, 0.5f);

    auto restarted = Owned(RoundTrip<SpdObjEx>(playing.get()));
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(restarted->GetData(), data);
    EXPECT_TRUE(restarted->IsPlaying());
    EXPECT_EQ(restarted->GetSeqNo(), 0);
    EXPECT_EQ(restarted->GetCombiNo(), 0);  // the first step again
    EXPECT_EQ(restarted->GetPosition(), TPoint(-7, 9));
    EXPECT_FALSE(restarted->IsVisible());
    EXPECT_EQ(restarted->GetDepth(), 4);
    EXPECT_EQ(restarted->GetBlend(), 77u);
    EXPECT_EQ(restarted->GetSubBlend(), TSurfaceSprite::kAdditive);
    EXPECT_EQ(restarted->GetOpacity(), 100u);
    EXPECT_EQ(restarted->GetZoomX(), playing->GetZoomX());
    EXPECT_EQ(restarted->GetZoomY(), playing->GetZoomY());

    auto stopped = Owned(std::make_unique<SpdObjEx>(services_.spdBank.Load(u"def.spd")));
    stopped->SetSeqNo(1);
    stopped->Start();
    stopped->Stop();
    auto kept = Owned(RoundTrip<SpdObjEx>(stopped.get()));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_EQ(kept->GetStatus(), SpdObj::kStopped);
    EXPECT_EQ(kept->GetSeqNo(), 1);
    EXPECT_EQ(kept->GetCombiNo(), 2);
    EXPECT_EQ(kept->GetTextureNo(), stopped->GetTextureNo());
    EXPECT_EQ(services_.References(data), 4);  // one per object, the loaded ones included
}

TEST_F(SavableSpritesTest, AnimationStartFollowsTheGameClockAcrossTheSave) {
    auto anis = Owned(std::make_unique<AnisObjEx>());
    ASSERT_TRUE(anis->Load(u"anim\\a.as"));
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 0);  // both pictures cached
    EXPECT_EQ(services_.References(u"anim\\b.bmp"), 0);
    anis->SetSyncId(3);
    anis->SetPosition(7, 8);
    anis->Start();
    services_.now = 5000;
    anis->Update(services_.now);
    ASSERT_NE(anis->GetBitmap(), nullptr);
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 1);
    services_.now = 6500;
    anis->Update(services_.now);
    EXPECT_EQ(services_.References(u"anim\\b.bmp"), 1);  // the first picture went back when the second came
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 0);
    Store(anis.get());

    services_.now = 20000;
    TSpriteObject* object = nullptr;
    Load(object);
    auto loaded = Owned(std::unique_ptr<AnisObjEx>(dynamic_cast<AnisObjEx*>(object)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetScriptName(), u"anim\\a.as");
    EXPECT_TRUE(loaded->HasCommands());
    const TAnisState& state = loaded->GetAnimState();
    EXPECT_EQ(state.startTime, 20000u - 1500u);
    EXPECT_EQ(state.syncId, 3);
    EXPECT_EQ(state.x, 7);
    EXPECT_EQ(state.y, 8);
    EXPECT_FALSE(state.stopped);
    EXPECT_EQ(state.curLine, anis->GetAnimState().curLine);
    EXPECT_EQ(state.nextTime, anis->GetAnimState().nextTime);
    EXPECT_EQ(loaded->GetPosition(), anis->GetPosition());
    EXPECT_EQ(loaded->GetBitmap(), anis->GetBitmap());
    EXPECT_EQ(services_.References(u"anim\\b.bmp"), 2);

    // A script that cannot be read again leaves the object without commands; the section is still
    // read whole.
    std::filesystem::remove(services_.folder.Host("anim/a.as"));
    TSpriteObject* bare = nullptr;
    Load(bare);
    auto* noScript = dynamic_cast<AnisObjEx*>(bare);
    ASSERT_NE(noScript, nullptr);
    EXPECT_FALSE(noScript->HasCommands());
    DeleteGraphicObject(bare);
}

TEST_F(SavableSpritesTest, ClonedAnimationSavesAndReloadsTheSameScript) {
    auto anis = Owned(std::make_unique<AnisObjEx>());
    ASSERT_TRUE(anis->Load(u"anim\\a.as"));
    anis->Start();
    anis->Update(100);
    ASSERT_EQ(services_.References(u"anim\\a.bmp"), 1);

    std::unique_ptr<TGraphicObject> copy = anis->Clone();
    auto* clone = dynamic_cast<AnisObjEx*>(copy.get());
    ASSERT_NE(clone, nullptr);
    auto ownedClone = Owned(std::unique_ptr<AnisObjEx>(static_cast<AnisObjEx*>(copy.release())));
    EXPECT_EQ(clone->GetScriptName(), u"anim\\a.as");
    EXPECT_EQ(clone->GetBitmap(), anis->GetBitmap());
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 2);  // the clone holds a reference of its own

    auto loaded = Owned(RoundTrip<AnisObjEx>(clone));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetScriptName(), u"anim\\a.as");
    EXPECT_EQ(loaded->GetImageNames(), anis->GetImageNames());
    EXPECT_EQ(loaded->GetCommands().size(), anis->GetCommands().size());

    loaded.reset();
    ownedClone.reset();
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 1);
    anis.reset();
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 0);
}

TEST_F(SavableSpritesTest, AnimationPicturesKeepTheirReferencesBalanced) {
    AnisObjEx first;
    ASSERT_TRUE(first.Load(u"anim\\a.as"));
    first.Start();
    first.Update(100);
    AnisObjEx second;
    ASSERT_TRUE(second.Load(u"anim\\a.as"));
    second.Start();
    second.Update(100);
    second.Update(1100);
    ASSERT_EQ(services_.References(u"anim\\a.bmp"), 1);
    ASSERT_EQ(services_.References(u"anim\\b.bmp"), 1);

    // The copy gives its own picture back and shows the other's with a reference of its own.
    EXPECT_TRUE(first.CopyExState(second));
    EXPECT_EQ(first.GetScriptName(), second.GetScriptName());
    EXPECT_EQ(first.GetBitmap(), second.GetBitmap());
    EXPECT_EQ(first.GetAnimState().curLine, second.GetAnimState().curLine);
    EXPECT_EQ(services_.References(u"anim\\a.bmp"), 0);
    EXPECT_EQ(services_.References(u"anim\\b.bmp"), 2);

    first.Dismiss();
    EXPECT_FALSE(first.IsVisible());
    EXPECT_TRUE(first.IsStopped());
    EXPECT_EQ(first.GetBitmap(), nullptr);
    EXPECT_EQ(services_.References(u"anim\\b.bmp"), 1);
}

TEST_F(SavableSpritesTest, AnimationPictureNamesMayClimbButNotLeaveTheGame) {
    // The game is the folder "game"; a script in data\ui names a picture of data\common, and one
    // that lies beside the game.
    services_.resources.SetBaseFolder(services_.folder.Win(u"game"));
    services_.WriteBmp("game/data/common/x.bmp", 3, 1, 0x10FF10);
    services_.WriteBmp("outside.bmp", 2, 2, 0xFF1010);
    services_.folder.WriteHost("game/data/ui/up.as",
                               fixtures::TextFile({u"0 i ..\\common\\x.bmp 0 0", u"100 w"}));
    services_.folder.WriteHost("game/data/ui/out.as",
                               fixtures::TextFile({u"0 i ..\\..\\..\\outside.bmp 0 0", u"100 w"}));

    AnisObjEx up;
    ASSERT_TRUE(up.Load(u"data\\ui\\up.as"));
    EXPECT_EQ(services_.References(u"data\\ui\\..\\common\\x.bmp"), 0);  // cached by the load
    up.Start();
    up.Update(100);
    ASSERT_NE(up.GetBitmap(), nullptr);
    EXPECT_EQ(up.GetBitmap()->Width(), 3);
    EXPECT_EQ(services_.References(u"data\\ui\\..\\common\\x.bmp"), 1);

    AnisObjEx out;
    const size_t entries = services_.surfaceBank.GetCount();
    ASSERT_TRUE(out.Load(u"data\\ui\\out.as"));
    out.Start();
    out.Update(100);
    EXPECT_EQ(out.GetBitmap(), nullptr);
    EXPECT_EQ(services_.surfaceBank.GetCount(), entries);
}

TEST_F(SavableSpritesTest, CloneOfAHandedOverCanvasHoldsAReferenceOfItsOwn) {
    // A canvas made elsewhere and handed over to the bank (as the composed background is), shown by
    // a picture sprite that is cloned: each holder gives its own reference back, so the canvas stays
    // while the clone shows it, even through a purge of everything unreferenced.
    auto made = std::make_unique<TBitmap32>();
    ASSERT_TRUE(made->CreateFilled(3, 2, 0xFF102030u));
    TBitmap32* canvas = services_.surfaceBank.HandOver(std::move(made));
    auto sprite = std::make_unique<SprObjEx>();
    sprite->SetPicture(canvas);
    std::unique_ptr<TGraphicObject> clone = sprite->Clone();
    DeleteGraphicObject(sprite.release());
    services_.surfaceBank.Purge(0);
    ASSERT_NE(services_.surfaceBank.FindEntry(canvas), nullptr);
    EXPECT_EQ(services_.surfaceBank.FindEntry(canvas)->references, 1);
    EXPECT_EQ(static_cast<SprObjEx&>(*clone).GetBitmap()->GetPixel(2, 1), 0xFF102030u);
    DeleteGraphicObject(clone.release());
    EXPECT_EQ(services_.surfaceBank.FindEntry(canvas)->references, 0);
}

TEST_F(SavableSpritesTest, LoadingReplacesAnObjectOfAnotherKindAndReusesOneOfTheSame) {
    auto saved = Owned(services_.PictureSprite(u"p.bmp"));
    saved->SetPosition(3, 4);
    Store(saved.get());

    // Another kind: given back (its definition reference too) and replaced by the saved kind.
    TBankedSpdData* data = services_.spdBank.Load(u"def.spd");
    ASSERT_NE(data, nullptr);
    TSpriteObject* object = new SpdObjEx(data);
    Load(object);
    auto* picture = dynamic_cast<SprObjEx*>(object);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPosition(), TPoint(3, 4));
    EXPECT_EQ(services_.References(data), 0);

    // The same kind: loaded in place; the picture it showed goes back.
    TSpriteObject* same = services_.PictureSprite(u"q.bmp").release();
    TSpriteObject* const before = same;
    Load(same);
    EXPECT_EQ(same, before);
    EXPECT_EQ(dynamic_cast<SprObjEx*>(same)->GetBitmap(), saved->GetBitmap());
    EXPECT_EQ(services_.References(u"q.bmp"), 0);
    EXPECT_EQ(services_.References(u"p.bmp"), 3);
    DeleteGraphicObject(same);
    DeleteGraphicObject(object);
}

TEST_F(SavableSpritesTest, UnknownKindsAndDamagedRecordsLeaveThePointerAlone) {
    // Stored: a class without a save section of its own is written as no object.
    SprObj plain;
    Store(&plain);
    EXPECT_EQ(stream_->Size(), 4u + 1u);  // two markers and the kind byte
    TSpriteObject* untouched = nullptr;
    Load(untouched);
    EXPECT_EQ(untouched, nullptr);

    // Loaded: a kind byte that names no kind ends the record.
    stream_ = std::make_unique<TMemoryStream>();
    {
        TStateArchive out(stream_.get(), true, false);
        out.Marker(u"Object");
        out.Marker(u"Object");
        out.WriteU8(7);
    }
    auto existing = Owned(services_.PictureSprite(u"p.bmp"));
    TSpriteObject* object = existing.get();
    Load(object);
    EXPECT_EQ(object, existing.get());

    // A record cut short fails the load with nothing given back or kept.
    auto saved = Owned(services_.PictureSprite(u"q.bmp"));
    Store(saved.get());
    const uint32_t size = stream_->Size();
    std::string bytes(size, '\0');
    stream_->Seek(0, kSeekBegin);
    stream_->Read(bytes.data(), size);
    TMemoryStream cut(bytes.data(), size - 3);
    TStateArchive in(&cut, false, false);
    object = existing.get();
    EXPECT_THROW(SerializeSpriteObject(in, u"Object", object), TError);
    EXPECT_EQ(object, existing.get());
    EXPECT_EQ(services_.References(u"q.bmp"), 1);
    EXPECT_EQ(services_.References(u"p.bmp"), 1);
}

TEST_F(SavableSpritesTest, BlendObjExOwnsTheAfterItLoads) {
    auto after = Owned(services_.PictureSprite(u"p.bmp"));
    after->SetPosition(5, 6);
    BlendObjEx blend;
    blend.SetPair(nullptr, after.get(), 0);
    blend.SetMode(3);
    blend.SetPosition(11, 12);
    blend.SetVisible(false);
    blend.SetDepth(2);
    blend.SetBlend(99);
    blend.SetWeight(40);
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        blend.Serialize(out);
    }
    {
        BlendObjEx loaded;
        stream.Seek(0, kSeekBegin);
        TStateArchive in(&stream, false, false);
        loaded.Serialize(in);
        EXPECT_EQ(stream.Tell(), stream.Size());
        ASSERT_NE(loaded.GetAfter(), nullptr);
        EXPECT_NE(loaded.GetAfter(), after.get());
        EXPECT_EQ(loaded.GetAfter()->GetBitmap(), after->GetBitmap());
        EXPECT_EQ(loaded.GetAfter()->GetPosition(), TPoint(5, 6));
        EXPECT_EQ(loaded.GetBefore(), nullptr);
        EXPECT_EQ(loaded.GetWeight(), 0);  // not saved
        EXPECT_EQ(loaded.GetMode(), 3);
        EXPECT_EQ(loaded.GetX(), 11);
        EXPECT_EQ(loaded.GetY(), 12);
        EXPECT_FALSE(loaded.IsVisible());
        EXPECT_EQ(loaded.GetDepth(), 2);
        EXPECT_EQ(loaded.GetBlend(), 99);
        EXPECT_EQ(services_.References(u"p.bmp"), 2);
    }
    EXPECT_EQ(services_.References(u"p.bmp"), 1);  // the loaded after went with its blend object
}

// ---- Drawing ----

std::unique_ptr<TBitmap32> Canvas() {
    auto canvas = std::make_unique<TBitmap32>();
    canvas->CreateFilled(8, 6, 0xFF000000u);
    return canvas;
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
    for (int32_t y = 0; y < a.Height(); ++y) {
        for (int32_t x = 0; x < a.Width(); ++x) {
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
        }
    }
    return true;
}

TEST_F(SavableSpritesTest, BlendObjectDrawsByWeightAndSubBlend) {
    auto before = Owned(services_.PictureSprite(u"p.bmp"));
    auto after = Owned(services_.PictureSprite(u"q.bmp"));
    before->SetPosition(1, 1);
    after->SetPosition(2, 2);
    before->SetOpacity(200);
    after->SetOpacity(200);
    constexpr int32_t kWeight = 100;

    struct Case {
        const char* what;
        bool withBefore;
        bool withAfter;
        uint32_t subBlend;
        int32_t blend;
    };
    const Case cases[] = {
        {"after alone", false, true, TSurfaceSprite::kNormal, 255},
        {"before alone", true, false, TSurfaceSprite::kNormal, 255},
        {"both, normal: the cross-fade", true, true, TSurfaceSprite::kNormal, 255},
        {"both, normal, half blend", true, true, TSurfaceSprite::kNormal, 128},
        {"both, additive: one over the other", true, true, TSurfaceSprite::kAdditive, 255},
        {"both, subtractive: nothing", true, true, TSurfaceSprite::kSubtractive, 255},
    };
    for (const Case& c : cases) {
        BlendObj blend;
        blend.SetPair(c.withBefore ? before.get() : nullptr, c.withAfter ? after.get() : nullptr, c.subBlend);
        blend.SetWeight(kWeight);
        blend.SetBlend(c.blend);
        auto drawn = Canvas();
        blend.Draw(*drawn);

        auto expected = Canvas();
        const uint32_t e = Div255(static_cast<uint32_t>(c.blend) * 255);
        if (c.withAfter && !c.withBefore) {
            // Opacity Div255(weight x opacity), as a plain draw at that opacity shows it.
            after->SetOpacity(Div255(kWeight * 200));
            after->Draw(*expected);
            after->SetOpacity(200);
        } else if (c.withBefore && !c.withAfter) {
            before->SetOpacity(Div255((255 - kWeight) * 200));
            before->Draw(*expected);
            before->SetOpacity(200);
        } else if (c.subBlend == TSurfaceSprite::kNormal) {
            before->SetOpacity(Div255(e * 200));
            after->SetOpacity(Div255(e * 200));
            CrossFade(*expected, 1, 1, *before, 2, 2, *after, kWeight);
            before->SetOpacity(200);
            after->SetOpacity(200);
        } else if (c.subBlend == TSurfaceSprite::kAdditive) {
            before->DrawWithAlpha(*expected, 255 - kWeight);
            after->DrawWithAlpha(*expected, kWeight);
        }
        EXPECT_TRUE(SamePixels(*drawn, *expected)) << c.what;
        if (c.subBlend == TSurfaceSprite::kSubtractive) {
            EXPECT_TRUE(SamePixels(*drawn, *Canvas())) << c.what;
        }
        // The pictures keep their own blend, opacity and position; the pair's flags carry the sub-blend.
        EXPECT_EQ(before->GetBlend(), 255u) << c.what;
        EXPECT_EQ(after->GetBlend(), 255u) << c.what;
        EXPECT_EQ(after->GetOpacity(), 200u) << c.what;
        if (c.withAfter) {
            EXPECT_EQ(after->GetFlag() & TSurfaceSprite::kSubBlendMask, c.subBlend) << c.what;
        }
    }
    // Something was drawn at all in the cases that draw.
    BlendObj blend;
    blend.SetPair(nullptr, after.get(), 0);
    blend.SetWeight(kWeight);
    auto drawn = Canvas();
    blend.Draw(*drawn);
    EXPECT_FALSE(SamePixels(*drawn, *Canvas()));
}

}  // namespace
