#include "graphics/sprites/graphic_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "foundation/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace {

TEST(GraphicLoaderParse, SpdLettersReadTheirNumbers) {
    struct Case {
        const char16_t* spec;
        int32_t a, c, t;
        uint16_t transFlag;
    };
    const Case cases[] = {
        {u"x.spd", -1, -1, -1, 0},
        {u"x.spd;A2", 2, -1, -1, 0},
        {u"x.spd;C0x10;T-3", -1, 16, -3, 0},
        {u"x.spd;A", 0, -1, -1, 0},        // an empty number reads 0
        {u"x.spd;T010;A7x", 7, -1, 8, 0},  // base 0: octal; digits stop the number
        {u"x.bmp;t;A5", 5, -1, -1, 0x30},  // mixed with the image options
        {u"x.spd;A1;t1", 1, -1, -1, 0x60},
        {u"x.spd;a1;C2", -1, -1, -1, 0},  // lower-case a starts no option: the scan ends
        {u"x.spd;A99999999999", 0x7FFFFFFF, -1, -1, 0},
    };
    TGraphicLoader loader;
    for (const Case& c : cases) {
        EXPECT_TRUE(loader.Parse(c.spec));
        const std::u16string spec(c.spec);
        const std::string shown(spec.begin(), spec.end());
        EXPECT_EQ(loader.GetA(), c.a) << shown;
        EXPECT_EQ(loader.GetC(), c.c) << shown;
        EXPECT_EQ(loader.GetT(), c.t) << shown;
        EXPECT_EQ(loader.GetTransparency().TransFlag, c.transFlag) << shown;
        EXPECT_EQ(loader.GetName(), spec.substr(0, spec.find(u';'))) << shown;
    }
}

TEST(GraphicLoaderParse, EveryParseStartsFromNoLetters) {
    TGraphicLoader loader;
    loader.Parse(u"x.spd;A1;C2;T3");
    EXPECT_EQ(loader.GetA(), 1);
    EXPECT_EQ(loader.GetC(), 2);
    EXPECT_EQ(loader.GetT(), 3);
    loader.Parse(u"y.spd");
    EXPECT_EQ(loader.GetA(), -1);
    EXPECT_EQ(loader.GetC(), -1);
    EXPECT_EQ(loader.GetT(), -1);
}

// Pictures come from the surface bank: the loader's own, else the engine services'.
class GraphicLoaderBankTest : public testing::Test, public TEngineServices {
  protected:
    void SetUp() override {
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
        fixtures::BmpSpec bmp;
        bmp.width = 1;
        bmp.height = 1;
        bmp.pixels = std::string(4, '\x7F');
        folder_.WriteHost("p.bmp", fixtures::MakeBmp(bmp));
        SetEngineServices(this);
    }
    void TearDown() override { SetEngineServices(nullptr); }

    SurfaceBank* GetSurfaceBank() override { return &servicesBank_; }
    SpdBank* GetSpdBank() override { return nullptr; }
    AlphaChBank* GetAlphaChBank() override { return nullptr; }
    void Warning(int32_t, std::u16string_view) override {}

    TempFolder folder_;
    TResourceManager resources_;
    SurfaceBank servicesBank_;
};

TEST_F(GraphicLoaderBankTest, LoadPictureCountsAReferenceInTheBank) {
    TGraphicLoader loader;
    loader.Parse(u"p.bmp;t");
    TBitmap32* picture = loader.LoadPicture(loader.GetName(), loader.GetTransparency());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(servicesBank_.FindEntry(picture)->references, 1);
    EXPECT_EQ(servicesBank_.FindEntry(picture)->transparency.TransFlag, 0x30);

    SurfaceBank own;
    loader.SetSurfaceBank(&own);
    TBitmap32* ownPicture = loader.LoadPicture(u"p.bmp", {});
    ASSERT_NE(ownPicture, nullptr);
    EXPECT_NE(own.FindEntry(ownPicture), nullptr);
    EXPECT_EQ(servicesBank_.GetCount(), 1u);
}

TEST_F(GraphicLoaderBankTest, PreloadCachesWithoutAReference) {
    TGraphicLoader loader;
    EXPECT_FALSE(loader.Preload(u"missing.bmp;t"));
    EXPECT_TRUE(loader.Preload(u"p.bmp;t"));
    TTransparency corner;
    corner.TransFlag = 0x30;
    const TSurfaceBankEntry* entry = servicesBank_.FindNamed(u"p.bmp", corner);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->references, 0);
    EXPECT_TRUE(loader.Preload(u"p.bmp;t"));
    EXPECT_EQ(entry->references, 0);
    EXPECT_EQ(servicesBank_.GetCount(), 1u);
}

// ---- Objects by file type ----

std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Lines as a UTF-16LE text file with the byte-order mark (animation scripts and SPD definitions).
std::string TextFile(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) text += line + u"\r\n";
    return Utf16LeBytes(text);
}

// Real banks and a resource manager over a temporary folder with the PNG, JPEG and BMP filters,
// registered as the engine services; image-shown marks are recorded. The folder holds pictures of
// each type, an animation script (with its picture in "anim") and an SPD definition with a 4 x 2
// texture, three characters and two animations, also under names whose extension says nothing.
class GraphicLoaderObjectsTest : public testing::Test, public TEngineServices {
  protected:
    void SetUp() override {
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.AddFilter(std::make_unique<TJpegFilter>());
        resources_.AddFilter(std::make_unique<TPngFilter>());
        resources_.SetBaseFolder(folder_.Win());
        fixtures::BmpSpec bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bitCount = 32;
        bmp.pixels = std::string(4 * 4 * 2, '\x40');
        const std::string bmpBytes = fixtures::MakeBmp(bmp);
        folder_.WriteHost("p.BMP", bmpBytes);
        folder_.WriteHost("bmpdata.as", bmpBytes);
        folder_.WriteHost("anim/a.bmp", bmpBytes);
        folder_.WriteHost("white.bmp", bmpBytes);
        folder_.WriteHost("p.Jpg", fixtures::MakeJpeg(fixtures::FlatJpeg(3, 3, {200, 100, 50})));
        folder_.WriteHost("p.png", fixtures::GreyPng(5, 1, 0x80));
        const std::string script = TextFile({u"0 i a.bmp 0 0", u"100 w"});
        folder_.WriteHost("anim/a.as", script);
        folder_.WriteHost("anim/script.dat", script);
        const std::string spd = TextFile({u"[FileInfo]",          u"kind=WSD",       u"numTexture=1",
                                          u"numCharactor=3",      u"numAnimation=2", u"[Texture]",
                                          u"File0=white.bmp",     u"[Charactor_0]",  u"numChip=1",
                                          u"Chip0=0,0,0,0,0,4,2", u"[Charactor_1]",  u"numChip=1",
                                          u"Chip0=0,1,0,0,0,4,2", u"[Charactor_2]",  u"numChip=1",
                                          u"Chip0=0,2,0,0,0,4,2", u"[Animation_0]",  u"Step0=time,5,0",
                                          u"Step1=time,5,1",      u"[Animation_1]",  u"Step0=time,5,2"});
        folder_.WriteHost("def.spd", spd);
        folder_.WriteHost("def.wsd", spd);
        folder_.WriteHost("def.dat", spd);
        SetEngineServices(this);
    }
    void TearDown() override {
        spdBank_.Clear();
        surfaceBank_.Clear();
        SetEngineServices(nullptr);
    }

    SurfaceBank* GetSurfaceBank() override { return &surfaceBank_; }
    SpdBank* GetSpdBank() override { return &spdBank_; }
    AlphaChBank* GetAlphaChBank() override { return nullptr; }
    void Warning(int32_t, std::u16string_view) override {}
    void MarkImageShown(std::u16string_view text) override { marks_.emplace_back(text); }

    TempFolder folder_;
    TResourceManager resources_;
    SurfaceBank surfaceBank_;
    SpdBank spdBank_;
    std::vector<std::u16string> marks_;
};

TEST_F(GraphicLoaderObjectsTest, ExtensionThenFallbackChooseTheKind) {
    struct Case {
        const char16_t* spec;
        int16_t kind;
    };
    const Case cases[] = {
        {u"p.BMP;t", kKindPicture},             // by extension, any case
        {u"p.Jpg", kKindPicture},               //
        {u"p.png", kKindPicture},               // no extension test: the fallback's picture
        {u"bmpdata.as", kKindPicture},          // not a script: the fallback's picture
        {u"anim\\a.as", kKindAnimation},        //
        {u"anim\\script.dat", kKindAnimation},  // the fallback's animation after its picture failed
        {u"def.spd", kKindSpd},                 //
        {u"def.wsd", kKindSpd},                 //
        {u"def.dat", kKindSpd},                 // the fallback's last choice
    };
    TGraphicLoader loader;
    for (const Case& c : cases) {
        marks_.clear();
        std::unique_ptr<TSpriteObject> object = loader.CreateGraphicObject(c.spec);
        ASSERT_NE(object, nullptr) << Narrow(c.spec);
        EXPECT_EQ(object->GetKind(), c.kind) << Narrow(c.spec);
        // Every object made is of the savable class of its kind.
        switch (c.kind) {
            case kKindPicture: {
                auto* sprite = dynamic_cast<SprObjEx*>(object.get());
                ASSERT_NE(sprite, nullptr) << Narrow(c.spec);
                EXPECT_NE(sprite->GetBitmap(), nullptr);
                break;
            }
            case kKindAnimation: {
                auto* anis = dynamic_cast<AnisObjEx*>(object.get());
                ASSERT_NE(anis, nullptr) << Narrow(c.spec);
                EXPECT_FALSE(anis->IsStopped());
                // Its pictures are cached in the surface bank without a reference.
                const TSurfaceBankEntry* entry = surfaceBank_.FindNamed(u"anim\\a.bmp", {});
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->references, 0);
                break;
            }
            default:
                EXPECT_NE(dynamic_cast<SpdObjEx*>(object.get()), nullptr) << Narrow(c.spec);
                break;
        }
        EXPECT_EQ(marks_, std::vector<std::u16string>{c.spec}) << Narrow(c.spec);
        DeleteGraphicObject(object.release());
    }
}

TEST_F(GraphicLoaderObjectsTest, NamesNoKindLoadsGiveNullAndMarkNothing) {
    // A failed attempt at a picture or a definition uses up one id of its bank, which shows the
    // attempts made: a failing ".as" tries the picture and the definition of the fallback after its
    // own kind; a failing ".bmp" tries the picture twice.
    struct Case {
        const char16_t* spec;
        int32_t pictureTries;
        int32_t definitionTries;
    };
    const Case cases[] = {
        {u"missing.as", 1, 1},
        {u"missing.bmp", 2, 1},
        {u"missing.spd", 1, 2},
        {u"missing", 1, 1},
    };
    TGraphicLoader loader;
    for (const Case& c : cases) {
        const int32_t surfaceId = surfaceBank_.GetNextId();
        const int32_t spdId = spdBank_.GetNextId();
        EXPECT_EQ(loader.CreateGraphicObject(c.spec), nullptr) << Narrow(c.spec);
        EXPECT_EQ(surfaceBank_.GetNextId() - surfaceId, c.pictureTries) << Narrow(c.spec);
        EXPECT_EQ(spdBank_.GetNextId() - spdId, c.definitionTries) << Narrow(c.spec);
    }
    EXPECT_TRUE(marks_.empty());
    EXPECT_EQ(surfaceBank_.GetCount(), 0u);
    EXPECT_EQ(spdBank_.GetCount(), 0u);
}

TEST_F(GraphicLoaderObjectsTest, SpdOptionsChooseWhatTheObjectShows) {
    struct Case {
        const char16_t* spec;
        int32_t seqNo;
        int32_t combiNo;
        int32_t textureNo;
        bool playing;
    };
    const Case cases[] = {
        {u"def.spd", 0, 0, 0, true},          // none given: Select(0), started
        {u"def.spd;C2;A1", 1, 2, 0, true},    // A wins over C, whatever the order
        {u"def.spd;T0;C1", -1, 1, 0, false},  // C wins over T
        {u"def.spd;T0", -1, -1, 0, false},
    };
    TGraphicLoader loader;
    for (const Case& c : cases) {
        std::unique_ptr<TSpriteObject> object = loader.CreateGraphicObject(c.spec);
        auto* spd = dynamic_cast<SpdObjEx*>(object.get());
        ASSERT_NE(spd, nullptr) << Narrow(c.spec);
        EXPECT_EQ(spd->GetSeqNo(), c.seqNo) << Narrow(c.spec);
        EXPECT_EQ(spd->GetCombiNo(), c.combiNo) << Narrow(c.spec);
        EXPECT_EQ(spd->GetTextureNo(), c.textureNo) << Narrow(c.spec);
        EXPECT_EQ(spd->IsPlaying(), c.playing) << Narrow(c.spec);
        DeleteGraphicObject(object.release());
    }
    EXPECT_EQ(spdBank_.GetCount(), 1u);
    EXPECT_EQ(spdBank_.GetEntries().front()->references, 0);
}

TEST_F(GraphicLoaderObjectsTest, SpdIdOfACachedDefinitionNeedsNoFile) {
    TBankedSpdData* data = spdBank_.Load(u"def.spd");
    ASSERT_NE(data, nullptr);
    const int32_t id = spdBank_.FindEntry(data)->id;
    std::filesystem::remove(folder_.Host("def.spd"));

    TGraphicLoader loader;
    ASSERT_EQ(id, SpdBank::kFirstId);
    std::unique_ptr<TSpriteObject> object = loader.CreateGraphicObject(u"<SPD:1000>;A1");
    auto* spd = dynamic_cast<SpdObjEx*>(object.get());
    ASSERT_NE(spd, nullptr);
    EXPECT_EQ(spd->GetData(), data);
    EXPECT_EQ(spd->GetSeqNo(), 1);
    EXPECT_EQ(spdBank_.FindEntry(data)->references, 2);
    // The mark names the definition's own file, with the options as written.
    EXPECT_EQ(marks_, std::vector<std::u16string>{u"def.spd;A1"});
    DeleteGraphicObject(object.release());
    EXPECT_EQ(spdBank_.FindEntry(data)->references, 1);
    spdBank_.Release(data);
}

}  // namespace
