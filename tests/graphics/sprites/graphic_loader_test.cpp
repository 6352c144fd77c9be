#include "graphics/sprites/graphic_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "tests/support/picture_fixtures.h"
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

}  // namespace
