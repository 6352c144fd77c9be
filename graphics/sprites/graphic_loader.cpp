#include "graphics/sprites/graphic_loader.h"

#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_banks.h"

TGraphicLoader::~TGraphicLoader() = default;

bool TGraphicLoader::Parse(std::u16string_view spec) {
    T = C = A = -1;
    return TImageSpec::Parse(spec);
}

size_t TGraphicLoader::ParseOption(size_t position) {
    const std::u16string_view options(options_);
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
    size_t end = options.find(u';', position + 1);
    if (end == std::u16string_view::npos) end = options.size();
    *field = ParseNumberBase0(options.substr(position + 1, end - position - 1));
    return end;
}

SurfaceBank* TGraphicLoader::GetSurfaceBank() const {
    if (surfaceBank_) return surfaceBank_;
    TEngineServices* services = GetEngineServices();
    return services ? services->GetSurfaceBank() : nullptr;
}

TBitmap32* TGraphicLoader::LoadPicture(std::u16string_view name, const TTransparency& transparency) {
    SurfaceBank* bank = GetSurfaceBank();
    return bank ? bank->Load(name, transparency) : nullptr;
}

bool TGraphicLoader::Preload(std::u16string_view spec) {
    Parse(spec);
    SurfaceBank* bank = GetSurfaceBank();
    return bank && bank->Preload(name_, transparency_);
}
