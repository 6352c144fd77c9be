/*
 * Turns a specifier text into a counted picture, a cached picture or a ready sprite object.
 * Parsing leaves its result in the loader's own fields, which every later parse overwrites, so
 * creation copies what it needs first and passes the copies on. It then tries one kind after
 * another, each attempt answering null on failure, until one yields an object. Pictures go through
 * the surface bank, SPD definitions through the SPD bank of the engine services.
 */
#include "graphics/sprites/graphic_loader.h"

#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/sprites/savable_sprites.h"

TGraphicLoader::~TGraphicLoader() = default;

bool TGraphicLoader::Parse(std::u16string_view spec) {
    // The reset comes first because the options set only the letters they contain; without it a
    // number from the previous specifier would survive.
    T = C = A = -1;
    return TImageSpec::Parse(spec);
}

size_t TGraphicLoader::ParseOption(size_t position) {
    const std::u16string_view options(options_);
    // Guards the indexing below; a position at or past the end is left to the base class.
    if (position >= options.size()) return TImageSpec::ParseOption(position);
    int32_t* field = nullptr;
    switch (options[position]) {
        case u'A':
            field = &A;
            break;
        case u'C':
            field = &C;
            break;
        case u'T':
            field = &T;
            break;
        default:
            return TImageSpec::ParseOption(position);
    }
    // With options "A2;C3" and position 0, end is 2, the number text is "2" and the answer is 2,
    // the index of the ";" itself. A letter in last place gives an empty number text, still within
    // range.
    size_t end = options.find(u';', position + 1);
    if (end == std::u16string_view::npos) end = options.size();
    *field = ParseNumberBase0(options.substr(position + 1, end - position - 1));
    return end;
}

SurfaceBank* TGraphicLoader::GetSurfaceBank() const {
    // A bank set on this loader wins over the one from the services.
    if (surfaceBank_) return surfaceBank_;
    TEngineServices* services = GetEngineServices();
    return services ? services->GetSurfaceBank() : nullptr;
}

TBitmap32* TGraphicLoader::LoadPicture(std::u16string_view name, const TTransparency& transparency) {
    SurfaceBank* bank = GetSurfaceBank();
    // The caller owes the bank one Release for each picture obtained here.
    return bank ? bank->Load(name, transparency) : nullptr;
}

bool TGraphicLoader::Preload(std::u16string_view spec) {
    // This replaces the name, options and A, C, T of whatever was parsed before. The cached
    // picture holds no reference, so a later purge may drop it.
    Parse(spec);
    SurfaceBank* bank = GetSurfaceBank();
    return bank && bank->Preload(name_, transparency_);
}

namespace {

// True when text begins with the lower-case ASCII prefix, letters compared without regard to case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        // Only A to Z are folded, so the prefix itself must be lower case: "JPG" matches u"jpg".
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

enum class ObjectKind { kPicture, kAnimation, kSpd };

}  // namespace

// Making an animation object preloads its pictures through the engine's loader, which may be this
// one: every attempt therefore works from the copies taken here or parses the specifier again.
std::unique_ptr<TSpriteObject> TGraphicLoader::CreateGraphicObject(std::u16string_view spec) {
    Parse(spec);
    const std::u16string name = name_;
    const std::u16string options = options_;
    const TSpdSelection selection{A, C, T};

    auto make = [&](ObjectKind kind) -> std::unique_ptr<TSpriteObject> {
        switch (kind) {
            case ObjectKind::kPicture:
                return MakePicture(spec);
            case ObjectKind::kAnimation:
                return MakeAnimation(name, options);
            case ObjectKind::kSpd:
                return MakeSpd(name, options, selection);
        }
        return nullptr;
    };

    // The last dot counts: "a.b.spd" gives "spd". A name ending in a dot gives an empty extension,
    // which matches no prefix.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) {
        const std::u16string_view extension = std::u16string_view(name).substr(dot + 1);
        static constexpr struct {
            std::u16string_view prefix;
            ObjectKind kind;
        } kByExtension[] = {
            {u"bmp", ObjectKind::kPicture},  {u"argb", ObjectKind::kPicture}, {u"jpg", ObjectKind::kPicture},
            {u"as", ObjectKind::kAnimation}, {u"spd", ObjectKind::kSpd},      {u"wsd", ObjectKind::kSpd},
        };
        for (const auto& entry : kByExtension) {
            if (!StartsWithNoCase(extension, entry.prefix)) continue;
            // A failed attempt is not final: the search goes on to the fallbacks below, so a
            // "x.spd" that fails is tried as picture, animation and then SPD again.
            if (auto object = make(entry.kind)) return object;
        }
    }
    // This test is case-sensitive, unlike the extensions. A name such as "<SPD:7>" has no dot and
    // is recognised only here.
    if (std::u16string_view(name).substr(0, 5) == u"<SPD:") {
        if (auto object = make(ObjectKind::kSpd)) return object;
    }
    if (auto object = make(ObjectKind::kPicture)) return object;
    if (auto object = make(ObjectKind::kAnimation)) return object;
    return make(ObjectKind::kSpd);
}

std::unique_ptr<TSpriteObject> TGraphicLoader::MakePicture(std::u16string_view spec) {
    // Parsed anew because ApplyTo works from the loader's fields, which an earlier animation
    // attempt may have overwritten while preloading.
    Parse(spec);
    auto sprite = std::make_unique<SprObjEx>();
    if (!ApplyTo(*sprite)) return nullptr;
    MarkImageShown(name_ + options_);
    return sprite;
}

std::unique_ptr<TSpriteObject> TGraphicLoader::MakeAnimation(const std::u16string& name,
                                                             const std::u16string& options) {
    auto object = std::make_unique<AnisObjEx>();
    // Loading may change this loader's fields, so the mark below uses the parameters, not name_
    // and options_.
    if (!object->Load(name)) return nullptr;
    MarkImageShown(name + options);
    object->Start();
    return object;
}

std::unique_ptr<TSpriteObject> TGraphicLoader::MakeSpd(const std::u16string& name,
                                                       const std::u16string& options,
                                                       const TSpdSelection& selection) {
    TEngineServices* services = GetEngineServices();
    SpdBank* bank = services ? services->GetSpdBank() : nullptr;
    if (bank == nullptr) return nullptr;
    // Takes a reference in the bank, which the object made below carries from then on; a return
    // between the two would have to release it.
    TBankedSpdData* data = bank->Load(name);
    if (data == nullptr) return nullptr;
    // A "<SPD:n>" name is marked by the file the definition came from.
    MarkImageShown(data->GetName() + options);
    auto object = std::make_unique<SpdObjEx>(data);
    // The first given of A, C and T wins, whatever their order in the text: "T1;A2" shows sequence
    // 2. Zero is a valid choice, hence the test against -1 by sign.
    if (selection.a >= 0) {
        object->SetSeqNo(selection.a);
    } else if (selection.c >= 0) {
        object->SetCombiNo(selection.c);
    } else if (selection.t >= 0) {
        object->SetTextureNo(selection.t);
    } else {
        object->Select(0);
    }
    object->Start();
    return object;
}
