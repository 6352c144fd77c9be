#include "graphics/sprites/graphic_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/sprite_services_fixture.h"
#include "tests/support/temp_folder.h"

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

// The sprite services with the PNG and JPEG filters besides the BMP one. The folder holds pictures
// of each type, an animation script (with its picture in "anim") and an SPD definition with a 4 x 2
// texture, three characters and two animations, also under names whose extension says nothing.
class GraphicLoaderObjectsTest : public testing::Test {
  protected:
    void SetUp() override {
        services_.resources.AddFilter(std::make_unique<TJpegFilter>());
        services_.resources.AddFilter(std::make_unique<TPngFilter>());
        const TempFolder& folder = services_.folder;
        fixtures::BmpSpec bmp;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bitCount = 32;
        bmp.pixels = std::string(4 * 4 * 2, '\x40');
        const std::string bmpBytes = fixtures::MakeBmp(bmp);
        folder.WriteHost("p.BMP", bmpBytes);
        folder.WriteHost("bmpdata.as", bmpBytes);
        folder.WriteHost("anim/a.bmp", bmpBytes);
        folder.WriteHost("white.bmp", bmpBytes);
        folder.WriteHost("p.Jpg", fixtures::MakeJpeg(fixtures::FlatJpeg(3, 3, {200, 100, 50})));
        folder.WriteHost("p.png", fixtures::GreyPng(5, 1, 0x80));
        const std::string script = fixtures::TextFile({u"0 i a.bmp 0 0", u"100 w"});
        folder.WriteHost("anim/a.as", script);
        folder.WriteHost("anim/script.dat", script);
        const std::string spd = fixtures::SmallSpdDefinition(u"white.bmp");
        folder.WriteHost("def.spd", spd);
        folder.WriteHost("def.wsd", spd);
        folder.WriteHost("def.dat", spd);
    }

    fixtures::SpriteServices services_;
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
        services_.marks.clear();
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
                const TSurfaceBankEntry* entry = services_.surfaceBank.FindNamed(u"anim\\a.bmp", {});
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(entry->references, 0);
                break;
            }
            default:
                EXPECT_NE(dynamic_cast<SpdObjEx*>(object.get()), nullptr) << Narrow(c.spec);
                break;
        }
        EXPECT_EQ(services_.marks, std::vector<std::u16string>{c.spec}) << Narrow(c.spec);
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
        const int32_t surfaceId = services_.surfaceBank.GetNextId();
        const int32_t spdId = services_.spdBank.GetNextId();
        EXPECT_EQ(loader.CreateGraphicObject(c.spec), nullptr) << Narrow(c.spec);
        EXPECT_EQ(services_.surfaceBank.GetNextId() - surfaceId, c.pictureTries) << Narrow(c.spec);
        EXPECT_EQ(services_.spdBank.GetNextId() - spdId, c.definitionTries) << Narrow(c.spec);
    }
    EXPECT_TRUE(services_.marks.empty());
    EXPECT_EQ(services_.surfaceBank.GetCount(), 0u);
    EXPECT_EQ(services_.spdBank.GetCount(), 0u);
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
    EXPECT_EQ(services_.spdBank.GetCount(), 1u);
    EXPECT_EQ(services_.spdBank.GetEntries().front()->references, 0);
}

TEST_F(GraphicLoaderObjectsTest, SpdIdOfACachedDefinitionNeedsNoFile) {
    TBankedSpdData* data = services_.spdBank.Load(u"def.spd");
    ASSERT_NE(data, nullptr);
    const int32_t id = services_.spdBank.FindEntry(data)->id;
    std::filesystem::remove(services_.folder.Host("def.spd"));

    TGraphicLoader loader;
    ASSERT_EQ(id, SpdBank::kFirstId);
    std::unique_ptr<TSpriteObject> object = loader.CreateGraphicObject(u"<SPD:1000>;A1");
    auto* spd = dynamic_cast<SpdObjEx*>(object.get());
    ASSERT_NE(spd, nullptr);
    EXPECT_EQ(spd->GetData(), data);
    EXPECT_EQ(spd->GetSeqNo(), 1);
    EXPECT_EQ(services_.spdBank.FindEntry(data)->references, 2);
    // The mark names the definition's own file, with the options as written.
    EXPECT_EQ(services_.marks, std::vector<std::u16string>{u"def.spd;A1"});
    DeleteGraphicObject(object.release());
    EXPECT_EQ(services_.spdBank.FindEntry(data)->references, 1);
    services_.spdBank.Release(data);
}

}  // namespace
