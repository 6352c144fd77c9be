#include "platform/freetype/face_resolver.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>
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

using FaceKey = std::tuple<std::u16string, FontCharset, bool, bool>;

// What the lookups keep for the process, under one lock: the process's own fontconfig configuration,
// loaded at the first lookup (fontconfig's implicit default configuration is never released, which
// the leak checker reports), the faces found per name, and whether the missing Japanese faces were
// reported.
struct Lookups {
    std::mutex mutex;
    FcConfig* config = nullptr;
    bool configLoaded = false;
    std::map<FaceKey, ResolvedFace> known;
    bool japaneseReported = false;

    ~Lookups() { Forget(); }
    void Forget() {
        if (config != nullptr) FcConfigDestroy(config);
        config = nullptr;
        configLoaded = false;
        known.clear();
        japaneseReported = false;
    }
};

Lookups& State() {
    static Lookups state;
    return state;
}

FcConfig* Config() {
    Lookups& state = State();
    if (!state.configLoaded) {
        state.config = FcInitLoadConfigAndFonts();
        state.configLoaded = true;
    }
    return state.config;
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
// A query for a scalable face of the family (a name or a generic one such as "sans-serif") in the
// asked weight and slant, with the language when one is given; null without a configuration. The
// caller owns the pattern.
FcPattern* FacePattern(FcConfig* config, const char* family, const char* language, bool bold, bool italic) {
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    if (pattern == nullptr) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, Fc(family));
    if (language != nullptr) FcPatternAddString(pattern, FC_LANG, Fc(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The face a font of fontconfig's answer stands for, named by its first family; nothing when it is
// not scalable or lacks a file or a family.
std::optional<ResolvedFace> FaceOf(FcPattern* font) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    FcBool scalable = FcFalse;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    if (!scalable || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
        return std::nullopt;
    ResolvedFace face;
    face.info.file = reinterpret_cast<const char*>(file);
    face.info.family = reinterpret_cast<const char*>(family);
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    face.index = index;
    return face;
}

std::optional<ResolvedFace> Match(const std::string& family, bool strict, FontCharset charset, bool bold,
                                  bool italic) {
    FcConfig* config = Config();
    FcPattern* pattern = FacePattern(config, family.c_str(), LanguageOf(charset), bold, italic);
    if (pattern == nullptr) return std::nullopt;
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return std::nullopt;

    std::optional<ResolvedFace> resolved;
    if (!strict || HasFamily(font, family)) {
        resolved = FaceOf(font);
        if (resolved && strict) resolved->info.family = family;
    }
    FcPatternDestroy(font);
    return resolved;
}

bool CoversLanguage(FcPattern* font, const char* language) {
    FcLangSet* languages = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, Fc(language)) == FcLangEqual;
}

// The installed scalable font closest to the generic family that covers the language (fontconfig
// knows which characters each language needs), preferring the asked weight and slant.
std::optional<ResolvedFace> MatchCovering(const char* language, const char* generic, bool bold, bool italic) {
    FcConfig* config = Config();
    FcPattern* pattern = FacePattern(config, generic, language, bold, italic);
    if (pattern == nullptr) return std::nullopt;
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (sorted == nullptr) return std::nullopt;

    std::optional<ResolvedFace> resolved;
    for (int i = 0; i < sorted->nfont && !resolved; ++i) {
        if (CoversLanguage(sorted->fonts[i], language)) resolved = FaceOf(sorted->fonts[i]);
    }
    FcFontSetDestroy(sorted);
    return resolved;
}

// Said once per process, when the text of the game could only show as boxes or not at all.
void ReportMissingJapaneseFaces() {
    Lookups& state = State();
    if (state.japaneseReported) return;
    state.japaneseReported = true;
    std::fprintf(stderr,
                 "%s: no installed font has the Japanese characters the game shows; install "
                 "fonts-ipafont-gothic and fonts-ipafont-mincho\n",
                 program_invocation_short_name);
}

ResolvedFace Resolve(std::u16string_view face, FontCharset charset, bool bold, bool italic) {
    const char* alias = AliasFamily(face);
    const std::string family = alias != nullptr ? alias : Utf16ToUtf8(face);
    if (!family.empty()) {
        if (auto found = Match(family, true, charset, bold, italic)) return *found;
    }
    std::optional<ResolvedFace> found = Match(kDefaultFamily, true, charset, bold, italic);
    // Without the IPA faces, another installed font with the language's characters stands in
    // (Noto Sans CJK, VL Gothic, Takao, ...); a Mincho face asks for a serif one.
    const char* language = LanguageOf(charset);
    if (!found && language != nullptr) {
        const bool serif = family.find("Mincho") != std::string::npos;
        found = MatchCovering(language, serif ? "serif" : "sans-serif", bold, italic);
        if (!found && charset == FontCharset::ShiftJis) ReportMissingJapaneseFaces();
    }
    if (!found) found = Match(kLastResortFamily, false, charset, bold, italic);
    if (!found) return {};
    found->info.fallback = true;
    return *found;
}

}  // namespace

ResolvedFace ResolveFaceFile(std::u16string_view face, FontCharset charset, bool bold, bool italic) {
    Lookups& state = State();
    std::lock_guard lock(state.mutex);
    FaceKey key{std::u16string(face), charset, bold, italic};
    auto it = state.known.find(key);
    if (it != state.known.end()) return it->second;
    ResolvedFace resolved = Resolve(face, charset, bold, italic);
    state.known.emplace(std::move(key), resolved);
    return resolved;
}

void ForgetFaces() {
    Lookups& state = State();
    std::lock_guard lock(state.mutex);
    state.Forget();
}

}  // namespace platform::fonts

namespace platform {

FaceInfo ResolveFace(std::u16string_view face, FontCharset charset) {
    return fonts::ResolveFaceFile(face, charset, false, false).info;
}

}  // namespace platform
