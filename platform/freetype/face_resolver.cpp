#include "platform/freetype/face_resolver.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/text/text.h"

namespace platform::fonts {
namespace {

struct FaceAlias {
    std::u16string_view name;
    const char* family;
};

// The system's Japanese faces and the IPA faces drawn in their place: the fixed-pitch faces become
// IPA Gothic and IPA Mincho, the proportional ones (and the dialog face) their P forms.
constexpr FaceAlias kAliases[] = {
    {u"ＭＳ ゴシック", "IPAGothic"},   {u"MS Gothic", "IPAGothic"},     {u"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u"MS PGothic", "IPAPGothic"},     {u"MS UI Gothic", "IPAPGothic"}, {u"MS Shell Dlg", "IPAPGothic"},
    {u"MS Shell Dlg 2", "IPAPGothic"}, {u"ＭＳ 明朝", "IPAMincho"},     {u"MS Mincho", "IPAMincho"},
    {u"ＭＳ Ｐ明朝", "IPAPMincho"},    {u"MS PMincho", "IPAPMincho"},
};

// What the default face (kDefaultFaceName) maps to, and what is taken when even that is missing.
constexpr const char* kDefaultFamily = "IPAGothic";
constexpr const char* kLastResortFamily = "monospace";

const char* AliasFamily(std::u16string_view face) {
    for (const FaceAlias& alias : kAliases)
        if (WideICompare(alias.name, face) == 0) return alias.family;
    return nullptr;
}

const FcChar8* Fc(const char* text) {
    return reinterpret_cast<const FcChar8*>(text);
}

// Family names compare as fontconfig compares them: ignoring ASCII case and blanks.
bool SameFamily(std::string_view a, std::string_view b) {
    auto next = [](std::string_view text, size_t& at) -> int {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) return -1;
        const char c = text[at++];
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c);
    };
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        const int x = next(a, i);
        const int y = next(b, j);
        if (x != y) return false;
        if (x < 0) return true;
    }
}

bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (SameFamily(reinterpret_cast<const char*>(value), family)) return true;
    return false;
}

// The process's own fontconfig configuration, loaded at the first lookup (fontconfig's implicit
// default configuration is never released, which the leak checker reports).
FcConfig* Config() {
    struct Holder {
        FcConfig* config = FcInitLoadConfigAndFonts();
        ~Holder() {
            if (config != nullptr) FcConfigDestroy(config);
        }
    };
    static Holder holder;
    return holder.config;
}

const char* LanguageOf(FontCharset charset) {
    switch (charset) {
        case FontCharset::ShiftJis:
            return "ja";
        case FontCharset::Hangul:
            return "ko";
        case FontCharset::Ansi:
            break;
    }
    return nullptr;
}

// Fontconfig's best scalable match for the family; with `strict` the match must carry that family
// (fontconfig always answers something, usually an unrelated face).
std::optional<ResolvedFace> Match(const std::string& family, bool strict, FontCharset charset, bool bold,
                                  bool italic) {
    FcConfig* config = Config();
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    if (pattern == nullptr) return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, Fc(family.c_str()));
    if (const char* language = LanguageOf(charset)) FcPatternAddString(pattern, FC_LANG, Fc(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return std::nullopt;

    std::optional<ResolvedFace> resolved;
    FcChar8* file = nullptr;
    FcChar8* firstFamily = nullptr;
    FcBool scalable = FcFalse;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && scalable &&
        FcPatternGetString(font, FC_FAMILY, 0, &firstFamily) == FcResultMatch &&
        (!strict || HasFamily(font, family))) {
        ResolvedFace face;
        face.info.file = reinterpret_cast<const char*>(file);
        face.info.family = strict ? family : reinterpret_cast<const char*>(firstFamily);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        face.index = index;
        resolved = face;
    }
    FcPatternDestroy(font);
    return resolved;
}

ResolvedFace Resolve(std::u16string_view face, FontCharset charset, bool bold, bool italic) {
    const char* alias = AliasFamily(face);
    const std::string family = alias != nullptr ? alias : Utf16ToUtf8(face);
    if (!family.empty()) {
        if (auto found = Match(family, true, charset, bold, italic)) return *found;
    }
    for (const char* fallback : {kDefaultFamily, kLastResortFamily}) {
        if (auto found = Match(fallback, fallback == kDefaultFamily, charset, bold, italic)) {
            found->info.fallback = true;
            return *found;
        }
    }
    return {};
}

}  // namespace

ResolvedFace ResolveFaceFile(std::u16string_view face, FontCharset charset, bool bold, bool italic) {
    using Key = std::tuple<std::u16string, FontCharset, bool, bool>;
    static std::mutex mutex;
    static std::map<Key, ResolvedFace> known;
    std::lock_guard lock(mutex);
    Key key{std::u16string(face), charset, bold, italic};
    auto it = known.find(key);
    if (it != known.end()) return it->second;
    ResolvedFace resolved = Resolve(face, charset, bold, italic);
    known.emplace(std::move(key), resolved);
    return resolved;
}

}  // namespace platform::fonts

namespace platform {

FaceInfo ResolveFace(std::u16string_view face, FontCharset charset) {
    return fonts::ResolveFaceFile(face, charset, false, false).info;
}

}  // namespace platform
