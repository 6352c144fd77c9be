#pragma once
// Engine services for tests of the sprite kinds and of everything built on them: real banks, a
// resource manager over a temporary folder (BMP pictures), a settable game clock, and a record of the
// warnings and image-shown marks. Registered while it lives. Also the small helpers those tests share:
// UTF-16 text files, a small SPD definition, picture sprites from the bank and a deleter that gives
// an object's bank references back.
//
// Header-only: include it from tests that link the sprites library (graphics/sprites).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_text.h"

namespace fixtures {

// Lines as a UTF-16LE text file with the byte-order mark, each ended by CR LF (the form of animation
// scripts and SPD definitions).
inline std::string TextFile(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) text += line + u"\r\n";
    return Utf16LeBytes(text);
}

// An SPD definition over one 4 x 2 texture file: three characters of one chip each; animation
// 0 shows character 0 for five ticks, then character 1; animation 1 shows character 2.
inline std::string SmallSpdDefinition(std::u16string_view texture) {
    return TextFile({u"[FileInfo]",
                     u"kind=WSD",
                     u"numTexture=1",
                     u"numCharactor=3",
                     u"numAnimation=2",
                     u"[Texture]",
                     u"File0=" + std::u16string(texture),
                     u"[Charactor_0]",
                     u"numChip=1",
                     u"Chip0=0,0,0,0,0,4,2",
                     u"[Charactor_1]",
                     u"numChip=1",
                     u"Chip0=0,1,0,0,0,4,2",
                     u"[Charactor_2]",
                     u"numChip=1",
                     u"Chip0=0,2,0,0,0,4,2",
                     u"[Animation_0]",
                     u"Step0=time,5,0",
                     u"Step1=time,5,1",
                     u"[Animation_1]",
                     u"Step0=time,5,2"});
}

// Invalidates a graphic object, gives its bank references back and deletes it (for unique_ptr).
struct DeleteGraphic {
    void operator()(TGraphicObject* object) const { DeleteGraphicObject(object); }
};
template <typename Kind>
using GraphicPtr = std::unique_ptr<Kind, DeleteGraphic>;

// Hands an object over to a pointer that gives its bank references back when it goes.
template <typename Kind>
GraphicPtr<Kind> Owned(std::unique_ptr<Kind> object) {
    return GraphicPtr<Kind>(object.release());
}

class SpriteServices : public TEngineServices {
  public:
    struct Warned {
        int32_t code;
        std::u16string text;
    };

    SpriteServices() {
        resources.AddFilter(std::make_unique<TBmpFilter>());
        resources.SetBaseFolder(folder.Win());
        SetEngineServices(this);
    }
    ~SpriteServices() override {
        // The banks go while the services are still registered: SPD definitions give their
        // textures back through them.
        spdBank.Clear();
        surfaceBank.Clear();
        alphaBank.Clear();
        if (GetEngineServices() == this) SetEngineServices(nullptr);
    }
    SpriteServices(const SpriteServices&) = delete;
    SpriteServices& operator=(const SpriteServices&) = delete;

    // A w x h BMP of one colour (0xRRGGBB) in the folder, named as the engine names it.
    void WriteBmp(const std::string& name, int32_t w, int32_t h, uint32_t rgb) {
        folder.WriteHost(name, FlatBmp(w, h, rgb));
    }

    // The references the surface bank counts for the named picture, or -1 when it is not cached.
    int32_t References(std::u16string_view name, const TTransparency& transparency = {}) const {
        const TSurfaceBankEntry* entry = surfaceBank.FindNamed(name, transparency);
        return entry ? entry->references : -1;
    }
    // The references the SPD bank counts for the definition, or -1 when it is not listed.
    int32_t References(const TBankedSpdData* data) const {
        const TSpdBankEntry* entry = spdBank.FindEntry(data);
        return entry ? entry->references : -1;
    }

    // A picture sprite showing the named picture from the surface bank, with one bank reference.
    std::unique_ptr<SprObjEx> PictureSprite(std::u16string_view name) {
        auto sprite = std::make_unique<SprObjEx>();
        sprite->SetPicture(surfaceBank.Load(name, {}));
        return sprite;
    }

    // The codes of the warnings shown so far, in order.
    std::vector<int32_t> WarningCodes() const {
        std::vector<int32_t> codes;
        for (const Warned& warned : warnings) codes.push_back(warned.code);
        return codes;
    }

    // ---- TEngineServices ----
    SurfaceBank* GetSurfaceBank() override { return &surfaceBank; }
    SpdBank* GetSpdBank() override { return &spdBank; }
    AlphaChBank* GetAlphaChBank() override { return &alphaBank; }
    void Warning(int32_t code, std::u16string_view text) override {
        warnings.push_back({code, std::u16string(text)});
    }
    uint32_t GetGameTime() override { return now; }
    void MarkImageShown(std::u16string_view text) override { marks.emplace_back(text); }

    TempFolder folder;
    TResourceManager resources;
    SurfaceBank surfaceBank;
    SpdBank spdBank;
    AlphaChBank alphaBank;
    uint32_t now = 0;
    std::vector<Warned> warnings;
    std::vector<std::u16string> marks;
};

}  // namespace fixtures
