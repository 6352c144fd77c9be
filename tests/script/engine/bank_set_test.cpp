/*
 * Runs an engine core's surface, SPD, alpha and script banks against small files written to a
 * temporary folder, and follows what they hold by ids, counts and references. A load takes a
 * reference and a release gives it back, but an entry without references can stay cached until a
 * purge or a clear. The banks depend on each other: an SPD definition holds its texture in the
 * surface bank, so clearing or purging one shows in the other. The remaining tests cover the
 * core's global registration, the sorting of sprite types and the text of warnings.
 */
#include "script/engine/bank_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/core/byte_order.h"
#include "foundation/pictures/bmp_filter.h"
#include "graphics/display/color_box.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/anim_object.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/spd_object.h"
#include "script/engine/engine_core.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds a picture with every pixel byte 0x40. BMP rows are padded to a multiple of four bytes, so
// a width of 2 gives (6 + 3) & ~3 = 8 bytes per row and 16 bytes for two rows, while widths 4 and
// 8 need no padding (12 and 24).
std::string FlatBmp(int32_t width, int32_t height) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels.assign(((static_cast<size_t>(width) * 3 + 3) & ~size_t{3}) * height, '\x40');
    return fixtures::MakeBmp(spec);
}

// The definition is UTF-16 text, low byte first, which is why it opens with the byte order mark FF
// FE. The File0 line has to follow the [Texture] heading it belongs to, and numTexture must agree
// with the number of File lines.
std::string OneTextureSpd(std::u16string_view texture) {
    std::string out = "\xFF\xFE";
    for (std::u16string line : {u"[FileInfo]", u"kind=WSD", u"numTexture=1", u"[Texture]"}) {
        for (char16_t unit : line + u"\r\n") AppendLe16(out, unit);
    }
    for (char16_t unit : u"File0=" + std::u16string(texture) + u"\r\n") AppendLe16(out, unit);
    return out;
}

// An animation-script sprite whose picture only the test sets.
class PlainAnis : public AnisObj {
  public:
    void ShowImage(std::u16string_view) override {}
    void ReleaseImage() override {}
};

// An engine core over a resource manager whose base folder is a temporary folder holding a
// picture, an alpha picture, an SPD definition with one texture and a compiled script.
class EngineBanksTest : public testing::Test {
  protected:
    // The names used in the tests are relative to this base folder. The picture sizes differ, and
    // tex.bmp is named only inside a.spd, so it enters the surface bank through the definition
    // alone.
    void SetUp() override {
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("p.bmp", FlatBmp(4, 4));
        folder_.WriteHost("m.bmp", FlatBmp(8, 2));
        folder_.WriteHost("tex.bmp", FlatBmp(2, 2));
        folder_.WriteHost("a.spd", OneTextureSpd(u"tex.bmp"));
        // The explicit length 9 covers the eight letters and the 1B byte. "code" stays a literal
        // of its own because a hex escape takes every hex digit that follows: "\x1Bcode" would
        // swallow the c.
        folder_.WriteHost("main.q8",
                          std::string("Q8CD0461\x1B", 9) + std::string(12, '\0') + "\x1B" + "code");
    }

    // Members are destroyed in reverse order, so the core goes first, while the resource manager
    // and the folder behind its banks still exist.
    TempFolder folder_;
    TResourceManager resources_;
    TEngineCore core_;
};

TEST(EngineCoreRegistration, CoreIsTheEngineServicesWhileItLives) {
    {
        // The inner block ends the core's life before the last two checks: both global accessors
        // must then answer null instead of a dangling pointer.
        TEngineCore core;
        EXPECT_EQ(GetEngineCore(), &core);
        EXPECT_EQ(GetEngineServices(), &core);
        EXPECT_EQ(core.GetSurfaceBank(), &core.GetBankSet()->GetSurfaceBank());
        EXPECT_EQ(core.GetSpdBank(), &core.GetBankSet()->GetSpdBank());
        EXPECT_EQ(core.GetAlphaChBank(), &core.GetBankSet()->GetAlphaChBank());
        EXPECT_EQ(core.GetScriptBank(), &core.GetBankSet()->GetScriptBank());
        EXPECT_EQ(core.GetGraphicLoader()->GetSurfaceBank(), core.GetSurfaceBank());
    }
    EXPECT_EQ(GetEngineCore(), nullptr);
    EXPECT_EQ(GetEngineServices(), nullptr);
}

TEST_F(EngineBanksTest, ClearAllEmptiesEveryBankAndRestartsTheIds) {
    // A fresh core numbers definitions from 1000, but a clear restarts the numbering at 0, so the
    // same file gets id 1000 here and id 0 when it is loaded again below.
    EXPECT_EQ(core_.GetSpdBank()->GetNextId(), 1000);
    TBankedSpdData* data = core_.GetSpdBank()->Load(u"a.spd");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(core_.GetSpdBank()->FindEntry(data)->id, 1000);
    ASSERT_NE(core_.GetSurfaceBank()->Load(u"p.bmp", {}), nullptr);
    ASSERT_NE(core_.GetAlphaChBank()->Load(u"m.bmp"), nullptr);
    std::unique_ptr<TScriptCursor> cursor = core_.GetScriptBank()->Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    // The reset kills the threads, which give their cursors back, before it clears the banks.
    core_.GetScriptBank()->Release(std::move(cursor));

    // The definition still holds its texture in the surface bank while everything is cleared.
    core_.GetBankSet()->ClearAll();
    EXPECT_EQ(core_.GetScriptBank()->GetCount(), 0u);
    EXPECT_EQ(core_.GetSurfaceBank()->GetCount(), 0u);
    EXPECT_EQ(core_.GetSpdBank()->GetCount(), 0u);
    EXPECT_EQ(core_.GetAlphaChBank()->GetCount(), 0u);
    EXPECT_EQ(core_.GetSurfaceBank()->GetTotal(), 0u);

    data = core_.GetSpdBank()->Load(u"a.spd");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(core_.GetSpdBank()->FindEntry(data)->id, 0);
    // Leaving the definition loaded: destroying the core gives its texture back to a living bank.
}

TEST_F(EngineBanksTest, ClearAllKeepsTheScriptFileACursorStillReads) {
    // The thread whose own command reset the engine still reads its file until its step returns.
    ScriptBank& bank = *core_.GetScriptBank();
    std::unique_ptr<TScriptCursor> cursor = bank.Open(u"main.q8");
    ASSERT_NE(cursor, nullptr);
    // Kept to compare addresses: finding the same object after the clear proves that the file was
    // kept and not read again.
    const TScriptFile* file = cursor->GetFile();
    core_.GetBankSet()->ClearAll();
    const ScriptBankEntry* entry = bank.Find(u"main.q8");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->File.get(), file);
    EXPECT_EQ(file->GetName(), u"main.q8");

    // Given back, the file goes; the next clear restarts the ids.
    bank.Release(std::move(cursor));
    // The release alone brings the count to 0; no second clear is needed to drop a file that
    // outlived the first one.
    EXPECT_EQ(bank.GetCount(), 0u);
    core_.GetBankSet()->ClearAll();
    EXPECT_EQ(bank.GetNextId(), 0);
}

TEST_F(EngineBanksTest, PurgeLimitsTheSurfaceAndAlphaBanksOnly) {
    TBitmap32* picture = core_.GetSurfaceBank()->Load(u"p.bmp", {});
    MaskPicture* image = core_.GetAlphaChBank()->Load(u"m.bmp");
    TBankedSpdData* data = core_.GetSpdBank()->Load(u"a.spd");
    // All three references are given back first, so the purge with limit 0 finds nothing in use by
    // the test itself. The definition stays cached even without references, and so does its
    // texture.
    core_.GetSurfaceBank()->Release(picture);
    core_.GetAlphaChBank()->Release(image);
    core_.GetSpdBank()->Release(data);
    core_.GetBankSet()->Purge(0);
    // What is left in the surface bank is the texture the cached definition still holds.
    EXPECT_EQ(core_.GetSurfaceBank()->FindEntry(picture), nullptr);
    EXPECT_EQ(core_.GetSurfaceBank()->GetCount(), 1u);
    EXPECT_EQ(core_.GetAlphaChBank()->GetCount(), 0u);
    EXPECT_EQ(core_.GetSpdBank()->GetCount(), 1u);
}

TEST_F(EngineBanksTest, LoadAndPreloadGoThroughTheSurfaceBank) {
    SprObj sprite;
    EXPECT_FALSE(core_.LoadPictureInto(sprite, u"missing.bmp"));
    EXPECT_EQ(sprite.GetBitmap(), nullptr);
    // The part after the semicolon is a transparency option, not part of the file name; it arrives
    // in the entry as TransFlag 0x30.
    ASSERT_TRUE(core_.LoadPictureInto(sprite, u"p.bmp;t"));
    const TSurfaceBankEntry* entry = core_.GetSurfaceBank()->FindEntry(sprite.GetBitmap());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->references, 1);
    EXPECT_EQ(entry->transparency.TransFlag, 0x30);

    EXPECT_TRUE(core_.PreloadPicture(u"p.bmp"));
    EXPECT_FALSE(core_.PreloadPicture(u"missing.bmp"));
    // Looked up with default transparency, this is a different entry from the sprite's, which
    // still has its one reference. Preloading leaves the picture cached with no user, hence 0.
    EXPECT_EQ(core_.GetSurfaceBank()->FindNamed(u"p.bmp", {})->references, 0);
}

TEST_F(EngineBanksTest, ReleaseGraphicObjectGivesBackTheBankReferenceOnly) {
    SprObj picture;
    ASSERT_TRUE(core_.LoadPictureInto(picture, u"p.bmp"));
    PlainAnis animation;
    ASSERT_TRUE(core_.LoadPictureInto(animation, u"p.bmp"));
    // Both sprites share one entry, so the count runs 2, 1, 0. The entry pointer remains usable at
    // 0 because an unreferenced picture stays in the bank.
    const TSurfaceBankEntry* entry = core_.GetSurfaceBank()->FindEntry(picture.GetBitmap());
    EXPECT_EQ(entry->references, 2);
    core_.ReleaseGraphicObject(&picture);
    EXPECT_EQ(entry->references, 1);
    core_.ReleaseGraphicObject(&animation);
    EXPECT_EQ(entry->references, 0);

    TBankedSpdData* data = core_.GetSpdBank()->Load(u"a.spd");
    SpdObj spd(data);
    // The reference given back here is the one Load took for the definition.
    core_.ReleaseGraphicObject(&spd);
    EXPECT_EQ(core_.GetSpdBank()->FindEntry(data)->references, 0);

    // A sprite whose picture some other owner keeps: the picture is not freed.
    TBitmap32 own;
    own.Create(2, 2);
    SprObj borrowed;
    borrowed.SetPicture(&own);
    // Counted after own was created, so freeing the borrowed picture would lower the number. The
    // null pointer and the colour box have no bank picture and must pass without effect.
    const int live = TBitmap32::LiveCount();
    core_.ReleaseGraphicObject(&borrowed);
    core_.ReleaseGraphicObject(nullptr);
    TColorBox box;
    core_.ReleaseGraphicObject(&box);
    EXPECT_EQ(TBitmap32::LiveCount(), live);
    EXPECT_EQ(own.Width(), 2);
}

TEST(EngineCoreQueries, SurfaceObjectsArePictureAndAnimationSprites) {
    SprObj picture;
    PlainAnis animation;
    SpdObj spd;
    TColorBox box;
    EXPECT_TRUE(IsSurfaceObject(&picture));
    EXPECT_TRUE(IsSurfaceObject(&animation));
    EXPECT_FALSE(IsSurfaceObject(&spd));
    EXPECT_FALSE(IsSurfaceObject(&box));
    // Null is a valid question and answers false, so callers need no check of their own.
    EXPECT_FALSE(IsSurfaceObject(nullptr));
}

TEST(EngineCoreWarning, WritesOneLineWithTheWarningsOwnTextToTheErrorOutput) {
    TEngineCore core;
    testing::internal::CaptureStderr();
    // Codes 0x1006 and 0x100D put the argument into a sentence of their own, while 0x0FFF and
    // 0x100E print it unchanged. The code appears as at least four lowercase hex digits, so 0x0FFF
    // becomes 0x0fff.
    core.Warning(0x1006, u"a.png");
    core.Warning(0x100D, u"x.q8 : L");
    core.Warning(0x0FFF, u"as given");
    core.Warning(0x100E, u"as given too");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning 0x1006: 画像ファイル\"a.png\"を開くことができません。\n"
              "warning 0x100d: #scall で指定された\"x.q8 : L\"を開くことができません。\n"
              "warning 0x0fff: as given\n"
              "warning 0x100e: as given too\n");
}

}  // namespace
