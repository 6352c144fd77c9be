/*
 * Converts between UTF-16 and the single- and double-byte code pages that iconv knows. The first
 * request for a page decodes its single bytes and its byte pairs into tables, and the reverse
 * table follows at the first encode. Later conversions are plain lookups. A mutex guards the cache
 * of tables, which keeps them, and failed loads too, until the process ends. The ANSI functions
 * read the chosen page number from an atomic and go through the same cache, while the Shift-JIS
 * builder asks for page 932 directly.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
namespace {

// Marks "no character" inside the decode tables. U+FFFF is a Unicode noncharacter, so no ordinary
// text is lost by reserving it.
constexpr char16_t kNoUnit = 0xFFFF;

// Page 932 becomes "CP932"; whether a page exists depends on iconv accepting this spelling.
std::string IconvName(uint32_t codePage) {
    return "CP" + std::to_string(codePage);
}

// Pages whose characters may take more than two bytes, or that are Unicode forms: the
// character-at-a-time model below does not fit them.
bool IsExcludedCodePage(uint32_t codePage) {
    switch (codePage) {
        case 1200:
        case 1201:
        case 12000:
        case 12001:
        case 54936:
        case 65000:
        case 65001:
            return true;
        default:
            return codePage == 0 || (codePage >= 50000 && codePage < 60000);
    }
}

// One iconv descriptor, reset before each character.
class Converter {
  public:
    // iconv_open takes the target encoding first. It can fail, so ok() must be checked before
    // Convert is called.
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; false when iconv refuses any of it. `incomplete` tells an input
    // that ended inside a character.
    bool Convert(const char* in, size_t inSize, char* out, size_t outCapacity, size_t& outSize,
                 bool* incomplete) {
        // Null input puts the descriptor back in its initial state, so a character that failed
        // before leaves nothing behind for this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        size_t inLeft = inSize, outLeft = outCapacity;
        size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
        // errno has to be read before another call can change it. EINVAL is iconv's answer to
        // input that stops inside a character, and it is reported even though the function then
        // returns false.
        if (incomplete) *incomplete = result == static_cast<size_t>(-1) && errno == EINVAL;
        if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
        // Flush any shift state.
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
        // Counted after the flush, so its bytes are included. On failure outSize keeps the
        // caller's value.
        outSize = outCapacity - outLeft;
        return true;
    }

  private:
    iconv_t cd_;
};

// Everything one code page needs, computed from iconv once.
class CodePageTables {
  public:
    explicit CodePageTables(uint32_t codePage) : codePage_(codePage) {}

    // Works in two passes, because the second needs the lead bytes that the first one finds. It
    // fails only when iconv cannot open the page; bytes without a character are simply marked.
    bool Load() {
        Converter decoder("UTF-16LE", IconvName(codePage_));
        if (!decoder.ok()) return false;
        for (int byte = 0; byte < 256; ++byte) {
            char in = static_cast<char>(byte);
            // A byte that iconv calls incomplete on its own is a lead byte; its single-byte entry
            // is then kNoUnit.
            single_[byte] = DecodeBytes(decoder, &in, 1, &lead_[byte]);
        }
        for (int lead = 0; lead < 256; ++lead) {
            if (!lead_[lead]) continue;
            // Rows exist for lead bytes only, so a single-byte page allocates none.
            auto& row = doubles_[lead];
            row = std::make_unique<std::array<char16_t, 256>>();
            for (int trail = 0; trail < 256; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char16_t unit = DecodeBytes(decoder, in, 2, nullptr);
                (*row)[trail] = unit;
                // Trail bytes are collected over all leads: one character behind any lead is
                // enough to make the byte a trail byte of the page.
                if (unit != kNoUnit) trail_[trail] = true;
            }
        }
        return true;
    }

    char16_t Decode(uint16_t code, bool doubleByte) const {
        // Without the range check a larger code would index past the 256 entries.
        if (!doubleByte) return code < 256 ? single_[code] : kNoUnit;
        // The high byte selects the row and the low byte the column: 0x82A0 in page 932 reads row
        // 0x82, column 0xA0 and gives U+3042.
        const auto& row = doubles_[code >> 8];
        return row ? (*row)[code & 0xFF] : kNoUnit;
    }
    bool IsLead(uint8_t byte) const { return lead_[byte]; }
    bool IsTrail(uint8_t byte) const { return trail_[byte]; }

    CodePageChar Encode(char16_t unit) {
        // The reverse table is built at most once, even when several threads encode first at the
        // same time. If iconv has no encoder, encode_ stays null and each unit gets length 0.
        std::call_once(encodeOnce_, [this] { BuildEncoder(); });
        return encode_ ? (*encode_)[unit] : CodePageChar{};
    }

  private:
    static char16_t DecodeBytes(Converter& decoder, const char* in, size_t size, bool* incomplete) {
        char out[8];
        size_t outSize = 0;
        bool wasIncomplete = false;
        bool ok = decoder.Convert(in, size, out, sizeof out, outSize, &wasIncomplete);
        if (incomplete) *incomplete = !ok && wasIncomplete;
        // A table entry holds one unit, so a result of two units, such as a surrogate pair, counts
        // as no character.
        if (!ok || outSize != 2) return kNoUnit;
        // UTF-16LE puts the low byte first: bytes 42 30 give 0x3042.
        return static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
    }

    // Asks iconv about each unit instead of inverting the decode tables, so where several codes
    // decode to one unit, iconv decides which code is written.
    void BuildEncoder() {
        Converter encoder(IconvName(codePage_), "UTF-16LE");
        if (!encoder.ok()) return;
        encode_ = std::make_unique<std::array<CodePageChar, 65536>>();
        for (uint32_t unit = 1; unit < 65536; ++unit) {
            // Half a surrogate pair is not a character; its entry keeps length 0.
            if (unit >= 0xD800 && unit <= 0xDFFF) continue;
            char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            char out[8];
            size_t outSize = 0;
            if (!encoder.Convert(in, 2, out, sizeof out, outSize, nullptr)) continue;
            auto b0 = static_cast<uint8_t>(out[0]);
            if (outSize == 1) (*encode_)[unit] = CodePageChar{b0, 1};
            if (outSize == 2) {
                (*encode_)[unit] =
                    CodePageChar{static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(out[1])), 2};
            }
        }
        (*encode_)[0] = CodePageChar{0, 1};
    }

    uint32_t codePage_;
    std::array<char16_t, 256> single_{};
    std::array<bool, 256> lead_{};
    std::array<bool, 256> trail_{};
    std::array<std::unique_ptr<std::array<char16_t, 256>>, 256> doubles_;
    // A once_flag can be neither copied nor moved, which is why the cache holds these objects
    // through pointers.
    std::once_flag encodeOnce_;
    std::unique_ptr<std::array<CodePageChar, 65536>> encode_;
};

std::mutex gTablesMutex;

// The tables of a code page, or null when iconv has no such page. Tables live for the process.
CodePageTables* TablesFor(uint32_t codePage) {
    static std::map<uint32_t, std::unique_ptr<CodePageTables>> tables;
    if (IsExcludedCodePage(codePage)) return nullptr;
    // Held during Load as well, so a second thread asking for the same page waits instead of
    // loading it again.
    std::lock_guard lock(gTablesMutex);
    auto it = tables.find(codePage);
    if (it != tables.end()) return it->second.get();
    auto loaded = std::make_unique<CodePageTables>(codePage);
    // A failed load is stored as null, so iconv is not asked again for that page.
    if (!loaded->Load()) loaded.reset();
    return (tables[codePage] = std::move(loaded)).get();
}

std::atomic<uint32_t> gAnsiCodePage{kDefaultAnsiCodePage};

// Can be null, since the default page is set without asking iconv; the callers test for it.
CodePageTables* AnsiTables() {
    return TablesFor(gAnsiCodePage.load());
}

}  // namespace

bool IsCodePageAvailable(uint32_t codePage) {
    return TablesFor(codePage) != nullptr;
}

bool BuildSjisTableFromIconv(std::array<char16_t, 256>& singleBytes, std::vector<SjisPair>& pairs) {
    CodePageTables* tables = TablesFor(932);
    if (!tables) return false;
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<uint8_t>(byte);
        char16_t unit = tables->Decode(b, false);
        // These bytes are blanked whatever iconv says about them, which keeps the result equal to
        // the fixed table's rules.
        if (IsSjisLeadByte(b) || b == 0xA0 || b >= 0xFD) unit = kNoUnit;
        if (b == 0x80) unit = u'?';
        singleBytes[byte] = unit;
    }
    // Cleared only once the tables are there: on failure both outputs stay as they were.
    pairs.clear();
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The user-defined area is left out: its characters are private-use code points.
        if (!IsSjisLeadByte(static_cast<uint8_t>(lead)) || (lead >= 0xF0 && lead <= 0xF9)) continue;
        for (int trail = 0; trail < 256; ++trail) {
            if (!IsSjisTrailByte(static_cast<uint8_t>(trail))) continue;
            // Lead 0x88 and trail 0x9F give 0x889F. The nested loops produce the codes in
            // ascending order.
            auto code = static_cast<uint16_t>(lead << 8 | trail);
            char16_t unit = tables->Decode(code, true);
            if (unit != kNoUnit) pairs.push_back(SjisPair{code, unit});
        }
    }
    return true;
}

uint32_t AnsiCodePage() {
    return gAnsiCodePage.load();
}

bool SetAnsiCodePage(uint32_t codePage) {
    // Asking first also loads the tables, so a page chosen here is ready for its first conversion.
    if (!IsCodePageAvailable(codePage)) return false;
    gAnsiCodePage.store(codePage);
    return true;
}

bool IsAnsiLeadByte(uint8_t byte) {
    CodePageTables* tables = AnsiTables();
    return tables && tables->IsLead(byte);
}

bool IsAnsiTrailByte(uint8_t byte) {
    CodePageTables* tables = AnsiTables();
    return tables && tables->IsTrail(byte);
}

bool AnsiDecodeChar(uint16_t code, bool doubleByte, char16_t& unit) {
    CodePageTables* tables = AnsiTables();
    if (!tables) return false;
    if (!doubleByte && code == 0) {
        unit = 0;
        return true;
    }
    char16_t decoded = tables->Decode(code, doubleByte);
    // The caller's unit is left alone when there is no character.
    if (decoded == kNoUnit) return false;
    unit = decoded;
    return true;
}

CodePageChar AnsiEncodeChar(char16_t unit) {
    CodePageTables* tables = AnsiTables();
    return tables ? tables->Encode(unit) : CodePageChar{};
}

std::u16string AnsiToUtf16(std::string_view bytes, char16_t replacement) {
    // Fetched once, so the whole string uses one page even if another thread changes the setting
    // meanwhile.
    CodePageTables* tables = AnsiTables();
    std::u16string out;
    // Each byte yields at most one unit, so this is enough.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        char16_t unit = kNoUnit;
        // NUL converts even when the page has no tables; other bytes then become the replacement.
        if (byte == 0) {
            unit = 0;
        } else if (tables && tables->IsLead(byte) && i + 1 < bytes.size()) {
            auto trail = static_cast<uint8_t>(bytes[i + 1]);
            unit = tables->Decode(static_cast<uint16_t>(byte << 8 | trail), true);
            // A lead byte whose pair has no character stands alone; its follower starts anew
            // unless it is a proper trail byte of the page.
            if (unit != kNoUnit || tables->IsTrail(trail)) ++i;
        } else if (tables) {
            unit = tables->Decode(byte, false);
        }
        if (unit != kNoUnit) {
            out.push_back(unit);
        } else if (replacement != 0) {
            out.push_back(replacement);
        }
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text, char replacement) {
    CodePageTables* tables = AnsiTables();
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Surrogates have no entry, so a character above U+FFFF becomes two replacements, one for
        // each half.
        CodePageChar c = tables ? tables->Encode(unit) : CodePageChar{};
        if (unit == 0) c = CodePageChar{0, 1};
        if (c.length == 2) {
            out.push_back(static_cast<char>(c.code >> 8));
            out.push_back(static_cast<char>(c.code & 0xFF));
        } else if (c.length == 1) {
            out.push_back(static_cast<char>(c.code));
        } else if (replacement != 0) {
            out.push_back(replacement);
        }
    }
    return out;
}

}  // namespace platform
