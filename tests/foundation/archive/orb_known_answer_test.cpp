// Known-answer fixtures for the archive readers. Every archive here is assembled byte by byte from
// the container layouts (headers, records, name prefixes, block headers, CRCs, keystreams), never
// through the writer under tools/gca, so a field that writer and reader both misread shows up here.
// CRCs come from zlib; the GCA keystream comes from std::mt19937 with the key schedule written out
// below.
//
// Packed entries use block streams whose bytes can be derived by hand:
// - GCE1 blocks: the LZP control stream is plain bit codes.
// - GCF1/GCF2 blocks: every adaptive probability starts at 2048 (one half) and each one is used at
//   most once, so each decision splits a power-of-two range exactly in half. The decisions (and the
//   direct bits) therefore read the stream's bits one by one, most significant first, beginning
//   with the byte after the skipped first byte; the decoder loads three bytes ahead of the bit it
//   decides on. With a single distinct symbol per block the entropy, reordering, XOR and LZP stages
//   are all exercised with outputs worked out in the comments.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/archive/orb_cipher.h"
#include "foundation/archive/orb_gca_archive.h"
#include "foundation/archive/orb_gce_archive.h"
#include "platform/text/codepage.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- byte assembly ----

void Put8(Bytes& out, uint8_t v) {
    out.push_back(v);
}
void Put16(Bytes& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(Bytes& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
void PutBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
void Patch32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

uint32_t Crc(const Bytes& bytes, size_t begin, size_t end, uint32_t crc = 0) {
    return static_cast<uint32_t>(crc32(crc, bytes.data() + begin, static_cast<uInt>(end - begin)));
}
uint32_t Crc(const Bytes& bytes) {
    return Crc(bytes, 0, bytes.size());
}

// Fields the readers must not interpret get values no writer would choose.
constexpr uint32_t kUnread = 0xA5C3E1F7u;

// ---- GCA keystream, independent of the library ----

// The key settings of every enciphered fixture (the reader is told them), so that the fixtures do
// not depend on the library's own defaults.
constexpr uint32_t kSeed = 0x12345678u;
constexpr std::string_view kSuffix = "Qwerty";
constexpr std::string_view kDefaultKey = "Seventeen-letters";

OrbGcaKeySettings FixtureKeySettings() {
    OrbGcaKeySettings settings;
    settings.directorySuffix = std::string(kSuffix);
    settings.defaultKey = std::string(kDefaultKey);
    settings.defaultSeed = kSeed;
    return settings;
}

class Keystream {
  public:
    Keystream(std::string_view key, uint32_t seed) {
        // Key words: each byte, sign-widened and repeated over the word, shifted into word i + 1.
        uint32_t k[624] = {};
        for (size_t i = 0; i < key.size(); ++i) {
            const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(key[i])));
            uint32_t w = b | (b << 8);
            w |= w << 16;
            const size_t j = (i + 1) % 624;
            k[j] = w ^ (k[j] << 8);
        }
        const size_t period = std::min<size_t>(key.size() + 1, 624);
        // Base words from the 1998 reference seeding, each XOR-ed with its key word, become the
        // generator's state as they stand; the first output then comes after a full twist.
        std::stringstream state;
        uint32_t s = seed;
        for (size_t i = 0; i < 624; ++i) {
            const uint32_t base = (s & 0xFFFF0000u) | ((69069u * s + 1u) >> 16);
            s = 69069u * (69069u * s + 1u) + 1u;
            state << (base ^ k[i % period]) << ' ';
        }
        // libstdc++ also reads the position in the state (624: twist before the next output);
        // other libraries stop after the 624 words.
        state << 624;
        state >> generator_;
        loaded_ = !state.fail();
    }

    bool Loaded() const { return loaded_; }

    uint8_t NextByte() {
        if (counter_ % 4 == 0) word_ = NextWord();
        const uint8_t byte = static_cast<uint8_t>(word_ >> (8 * (counter_ % 4)));
        ++counter_;
        return byte;
    }

    // XORs the keystream over out[begin, end).
    void Apply(Bytes& out, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) out[i] ^= NextByte();
    }

  private:
    uint32_t NextWord() {
        uint32_t x[8];
        for (uint32_t& v : x) v = static_cast<uint32_t>(generator_());
        uint32_t e = x[1] ^ x[3];
        e ^= e >> 16;
        uint32_t a = x[5] ^ x[7];
        a ^= a >> 16;
        return std::rotl(x[0] ^ x[2], static_cast<int>(((e >> 8) ^ e) & 31)) ^
               std::rotl(x[4] ^ x[6], static_cast<int>(((a >> 8) ^ a) & 31));
    }

    std::mt19937 generator_;
    bool loaded_ = false;
    uint64_t counter_ = 0;
    uint32_t word_ = 0;
};

void Encipher(Bytes& out, size_t begin, size_t end, std::string_view key) {
    Keystream stream(key, kSeed);
    ASSERT_TRUE(stream.Loaded());
    stream.Apply(out, begin, end);
}

// ---- blocks ----

// "GCF0"/"GCE0": magic, decoded size, the bytes themselves.
Bytes StoredBlock(std::string_view magic, const Bytes& data) {
    Bytes b;
    PutText(b, magic);
    Put32(b, static_cast<uint32_t>(data.size()));
    PutBytes(b, data);
    return b;
}

// A GCF1 block that decodes to 67 copies of v.
// Symbol stream: the 8 bits of symbol s = v - 1 (move-to-front position s + 1 = v in the initial
// identity table), then the run length 2: decisions 0, 0, 1 (i = 2) and one direct bit 0, giving
// 2^1 + 0; three copies of v, which is all of N = 3. Bits: s, 0010.
// Inverse Burrows-Wheeler of "vvv" is "vvv" whatever the primary index.
// Control stream: literal run 3 (0, 0, 1, direct bit 1: 2^1 + 1), then match length code 0
// (decision 1): 64 bytes from match[h] where h = "vv" last stood at position 2; 3 + 64 = 67.
// Bits: 0011 1.
// The first byte of each stream is skipped by the decoder, so it holds 0xFF to prove it.
const Bytes kGcf1Symbols = {0xFF, 0 /* s */, 0x20, 0x00, 0x00, 0x00};
const Bytes kGcf1Control = {0xFF, 0x38, 0x00, 0x00, 0x00};

Bytes Gcf1Block(uint8_t v) {
    Bytes symbols = kGcf1Symbols;
    symbols[1] = static_cast<uint8_t>(v - 1);
    Bytes b;
    PutText(b, "GCF1");
    Put32(b, 67);  // decoded size L
    Put32(b, 3);   // entropy-stage size N
    Put32(b, 1);   // primary index
    Put32(b, static_cast<uint32_t>(symbols.size()));
    Put32(b, static_cast<uint32_t>(kGcf1Control.size()));
    PutBytes(b, symbols);
    PutBytes(b, kGcf1Control);
    return b;
}

// A GCF2 block that decodes to 1023 copies of v followed by v XOR 0xFF.
// Model word 0x81214654: XOR step (31), run lengths (24), no move-to-front, symbol context mode 2
// (average of plain and context probabilities, both 2048), run-length context weight 1, shifts 4/6/5/4.
// Symbol stream: the 8 bits of v (no move-to-front: the symbol is the byte), then run length 1023:
// ten decisions 0, one 1 (i = 10), nine direct bits 1 (2^9 + 511). 1024 copies of v = N.
// Bits: v, 0000 0000 | 0011 1111 | 1111 (0000).
// The XOR step then flips index 1023 with 1023 mod 256 = 0xFF (index 0 with 0).
// Control stream: literal run 1024: eleven decisions 0, one 1 (i = 11), ten direct bits 0
// (2^10 + 0), which is all of L. Bits: 0000 0000 | 0001 0000 | 0000 00(00).
Bytes Gcf2Block(uint8_t v) {
    const Bytes symbols = {0xFF, v, 0x00, 0x3F, 0xF0, 0x00, 0x00, 0x00};
    const Bytes control = {0xFF, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00};
    Bytes b;
    PutText(b, "GCF2");
    Put32(b, 1024);  // L
    Put32(b, 1024);  // N
    Put32(b, 1);     // primary index
    Put32(b, static_cast<uint32_t>(symbols.size()));
    Put32(b, static_cast<uint32_t>(control.size()));
    Put32(b, 0x81214654u);
    PutBytes(b, symbols);
    PutBytes(b, control);
    return b;
}

Bytes Gcf2Data(uint8_t v) {
    Bytes data(1024, v);
    data[1023] = static_cast<uint8_t>(v ^ 0xFF);
    return data;
}

// A GCE1 (LZP) block: header, literal area, control stream (length codes: z zero bits, a 1, then
// z - 1 bits below 2^(z-1); z <= 1 stands for z itself).
Bytes Gce1Block(uint32_t decodedSize, std::string_view literals, const Bytes& control) {
    Bytes b;
    PutText(b, "GCE1");
    Put32(b, decodedSize);
    Put32(b, kUnread);
    Put32(b, static_cast<uint32_t>(literals.size()));  // where the control stream starts
    Put32(b, static_cast<uint32_t>(literals.size()));
    Put32(b, static_cast<uint32_t>(control.size()));
    PutText(b, literals);
    PutBytes(b, control);
    return b;
}

// "abcabcabc!": literal run 5 "abcab" (000 1 01), then a match of 3 + 1 bytes from match["ab"] = 2
// ("cabc", overlapping its own output; 00 1 1), then literal run 1 "!" (0 1).
// Bits: 0001 0100 | 1101.
Bytes Gce1Abc() {
    return Gce1Block(10, "abcab!", {0x14, 0xD0});
}

// "Tessaly, tra-la-la-la!": literal run 16 "Tessaly, tra-la-" (00000 1 0000), then a match of 4 + 1
// bytes from match["a-"] = 13 ("la-la", overlapping; 000 1 00), then literal run 1 "!" (0 1).
// Bits: 0000 0100 | 0000 0100 | 01(00 0000).
Bytes Gce1TraLa() {
    return Gce1Block(22, "Tessaly, tra-la-!", {0x04, 0x04, 0x40});
}

// ---- directories ----

struct Entry {
    std::string name;
    Bytes data;
    Bytes stored;  // the bytes in the data area (as enciphered, where that applies)
    uint32_t flags = 0;
    uint64_t time = 0;
};

// GCA0/GCA1/GCE0/GCE1 record: flags, CRC, (unread), stored size, data size, kept value, FILETIME.
void PutStoredRecord(Bytes& out, const Entry& e) {
    Put32(out, e.flags);
    Put32(out, Crc(e.data));
    Put32(out, kUnread);
    Put32(out, static_cast<uint32_t>(e.stored.size()));
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put32(out, 0x600DF00Du);
    Put64(out, e.time);
}

// GCA3/GCE3 record, the in-memory layout: CRC, kept value, FILETIME, data size, stored size.
void PutMemoryRecord(Bytes& out, const Entry& e) {
    Put32(out, Crc(e.data));
    Put32(out, 0x600DF00Du);
    Put64(out, e.time);
    Put64(out, e.data.size());
    Put64(out, e.stored.size());
}

void PutShortName(Bytes& out, std::string_view name) {
    Put8(out, static_cast<uint8_t>(name.size()));
    PutText(out, name);
}
void PutLongName(Bytes& out, std::string_view name) {
    Put16(out, static_cast<uint16_t>(name.size()));
    PutText(out, name);
}

// Records then names of a version-3 directory (two-byte prefixes only).
Bytes Version3Entries(const std::vector<Entry>& entries) {
    Bytes b;
    for (const Entry& e : entries) PutMemoryRecord(b, e);
    for (const Entry& e : entries) PutLongName(b, e.name);
    return b;
}

// A version-3 header and directory: magic, flags, 64-bit size, the word at 16 (GCA3: check word 0;
// GCE3: unread), CRC (computed with the field 0), count, an unread word, then the body.
Bytes Version3Directory(std::string_view magic, uint32_t flags, uint32_t count, const Bytes& body,
                        uint32_t word16 = 0) {
    Bytes d;
    PutText(d, magic);
    Put32(d, flags);
    Put64(d, 32 + body.size());
    Put32(d, word16);
    Put32(d, 0);  // CRC, below
    Put32(d, count);
    Put32(d, kUnread);
    PutBytes(d, body);
    Patch32(d, 20, Crc(d));
    return d;
}

// A leading X record ("GCAX"/"GCEX"): reserved 0, 64-bit offset of the header.
Bytes XRecord(std::string_view magic, uint64_t headerOffset) {
    Bytes x;
    PutText(x, magic);
    Put32(x, 0);
    Put64(x, headerOffset);
    return x;
}

// ---- the fixtures ----

struct Fixture {
    bool gce = false;
    std::string password;
    bool passwordGiven = false;
    Bytes file;
    std::vector<Entry> entries;
};

// GCA0 without an X record: plain directory with a CRC, enciphered under password + suffix. Some
// entry is packed, so every entry is a block stream: a GCF0 block for the stored entry, a GCF1 block
// for the packed one. The second name uses the two-byte prefix form of a 10-byte name.
Fixture Gca0() {
    Fixture f{false, "pw", true, {}, {}};
    Entry stored{"readme.txt", Text("Hello, GCA0!"), {}, 2, 0x01D9A1B2C3D4E5F6ull};
    stored.stored = StoredBlock("GCF0", stored.data);
    Entry packed{"pics\\k.bin", Bytes(67, 'K'), Gcf1Block('K'), 3, 0x01D9000000000002ull};
    f.entries = {stored, packed};

    Bytes body;
    for (const Entry& e : f.entries) PutStoredRecord(body, e);
    PutShortName(body, stored.name);
    PutLongName(body, packed.name);
    Put32(body, 0);  // check word
    Put32(body, 0);  // directory CRC, below
    Bytes header;
    PutText(header, "GCA0");
    Put32(header, 2 | 4);  // CRC present, enciphered
    Put32(header, 2);
    Put32(header, static_cast<uint32_t>(16 + body.size()));
    Patch32(body, body.size() - 4, Crc(body, 0, body.size() - 4, Crc(header)));
    Encipher(body, 0, body.size(), f.password + std::string(kSuffix));

    PutBytes(f.file, header);
    PutBytes(f.file, body);
    PutBytes(f.file, stored.stored);
    PutBytes(f.file, packed.stored);
    return f;
}

// GCA1 with an X record: solid data area (a GCF0 block with the first entry and the start of the
// second, then a GCF1 block with the rest of the second), enciphered as one keystream under the
// default key text (empty password). Directory packed into a GCF0 block, with a CRC.
Fixture Gca1() {
    Fixture f{false, "", false, {}, {}};
    const Bytes block1 = StoredBlock("GCF0", Text("stored!ab"));
    const Bytes block2 = Gcf1Block('Q');
    Bytes second = Text("ab");
    second.insert(second.end(), 67, 'Q');
    Entry stored{"a.txt", Text("stored!"), block1, 2 | 4, 11};
    Entry packed{"b.bin", second, block2, 1 | 2 | 4, 0x01D9000000000003ull};
    f.entries = {stored, packed};

    Bytes data = block1;
    PutBytes(data, block2);
    Encipher(data, 0, data.size(), kDefaultKey);

    Bytes plain;
    for (const Entry& e : f.entries) PutStoredRecord(plain, e);
    for (const Entry& e : f.entries) PutShortName(plain, e.name);
    Bytes body;
    Put32(body, static_cast<uint32_t>(plain.size()));
    PutBytes(body, StoredBlock("GCF0", plain));
    Put32(body, 0);  // check word
    Put32(body, 0);  // directory CRC, below
    Bytes header;
    PutText(header, "GCA1");
    Put32(header, 1 | 2);  // packed, CRC present
    Put32(header, 2);
    Put32(header, static_cast<uint32_t>(16 + body.size()));
    Patch32(body, body.size() - 4, Crc(body, 0, body.size() - 4, Crc(header)));

    f.file = XRecord("GCAX", 16 + data.size());
    PutBytes(f.file, data);
    PutBytes(f.file, header);
    PutBytes(f.file, body);
    return f;
}

// GCA3 with an X record: separate layout, entries packed (a GCF0 and a GCF2 block) and each
// enciphered under password + its name; directory enciphered from its check word on.
Fixture Gca3Extended() {
    Fixture f{false, "Tessa", true, {}, {}};
    Entry stored{"notes.txt", Text("GCA3 stored entry"), {}, 0, 0x01D9000000000004ull};
    stored.stored = StoredBlock("GCF0", stored.data);
    Entry packed{"z.bin", Gcf2Data('Z'), Gcf2Block('Z'), 0, 0x01D9000000000005ull};
    f.entries = {stored, packed};

    Bytes data;
    for (const Entry& e : f.entries) {
        Bytes bytes = e.stored;
        Encipher(bytes, 0, bytes.size(), f.password + e.name);
        PutBytes(data, bytes);
    }
    Bytes directory = Version3Directory("GCA3", 0x02 | 0x10 | 0x20, 2, Version3Entries(f.entries));
    Encipher(directory, 16, directory.size(), f.password + std::string(kSuffix));

    f.file = XRecord("GCAX", 16 + data.size());
    PutBytes(f.file, data);
    PutBytes(f.file, directory);
    return f;
}

// GCA3 without an X record: the header at the start and the data right after the directory. Solid
// layout (a GCF0 block, then a GCF1 block), directory packed into a GCF0 block after the unpacked
// size and a skipped word. Nothing enciphered.
Fixture Gca3() {
    Fixture f{false, "", false, {}, {}};
    Entry stored{"first", Text("solid GCA3"), StoredBlock("GCF0", Text("solid GCA3")), 0, 1};
    Entry packed{"second", Bytes(67, 'M'), Gcf1Block('M'), 0, 2};
    f.entries = {stored, packed};

    const Bytes plain = Version3Entries(f.entries);
    Bytes body;
    Put32(body, static_cast<uint32_t>(plain.size()));
    Put32(body, kUnread);
    PutBytes(body, StoredBlock("GCF0", plain));
    f.file = Version3Directory("GCA3", 0x01 | 0x10 | 0x100, 2, body);
    PutBytes(f.file, stored.stored);
    PutBytes(f.file, packed.stored);
    return f;
}

// GCE0 without an X record: plain directory with a CRC; a GCE0 (stored) block and a GCE1 (LZP)
// block, the second name with a two-byte prefix.
Fixture Gce0() {
    Fixture f{true, "", false, {}, {}};
    Entry stored{"plain.txt", Text("GCE stored"), StoredBlock("GCE0", Text("GCE stored")), 0, 21};
    Entry packed{"lzp.txt", Text("abcabcabc!"), Gce1Abc(), 1, 0x01D9000000000022ull};
    f.entries = {stored, packed};

    Bytes body;
    for (const Entry& e : f.entries) PutStoredRecord(body, e);
    PutShortName(body, stored.name);
    PutLongName(body, packed.name);
    Put32(body, 0);  // directory CRC, below
    Bytes header;
    PutText(header, "GCE0");
    Put32(header, 2);  // CRC present
    Put32(header, 2);
    Put32(header, static_cast<uint32_t>(16 + body.size()));
    Patch32(body, body.size() - 4, Crc(body, 0, body.size() - 4, Crc(header)));

    PutBytes(f.file, header);
    PutBytes(f.file, body);
    PutBytes(f.file, stored.stored);
    PutBytes(f.file, packed.stored);
    return f;
}

// GCE3 with an X record: entries packed (a GCE0 and a GCE1 block), directory packed into a GCE0
// block after the unpacked size and a skipped word.
Fixture Gce3() {
    Fixture f{true, "", false, {}, {}};
    Entry stored{"dir\\s.txt", Text("GCE3, stored"), StoredBlock("GCE0", Text("GCE3, stored")), 0, 31};
    Entry packed{"dir\\song.txt", Text("Tessaly, tra-la-la-la!"), Gce1TraLa(), 0, 32};
    f.entries = {stored, packed};

    const Bytes plain = Version3Entries(f.entries);
    Bytes body;
    Put32(body, static_cast<uint32_t>(plain.size()));
    Put32(body, kUnread);
    PutBytes(body, StoredBlock("GCE0", plain));
    Bytes data = stored.stored;
    PutBytes(data, packed.stored);

    f.file = XRecord("GCEX", 16 + data.size());
    PutBytes(f.file, data);
    PutBytes(f.file, Version3Directory("GCE3", 0x01 | 0x10, 2, body, kUnread));
    return f;
}

struct Container {
    const char* name;
    Fixture (*build)();
};

void PrintTo(const Container& c, std::ostream* os) {
    *os << c.name;
}

class OrbKnownAnswerTest : public testing::TestWithParam<Container> {};

TEST_P(OrbKnownAnswerTest, ReaderListsAndExtractsHandAssembledArchive) {
    const Fixture f = GetParam().build();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    TempFolder folder;
    folder.WriteHost("fixture",
                     std::string_view(reinterpret_cast<const char*>(f.file.data()), f.file.size()));

    std::unique_ptr<OrbArchive> reader;
    if (f.gce) {
        reader = std::make_unique<OrbGceArchive>();
    } else {
        auto gca = std::make_unique<OrbGcaArchive>();
        gca->SetKeySettings(FixtureKeySettings());
        gca->SetPasswordGiven(f.passwordGiven);
        gca->SetPassword(f.password);
        reader = std::move(gca);
    }
    std::vector<uint32_t> reports;
    reader->SetErrorCallback([&reports](uint32_t code, const std::string&, OrbArchive*) {
        reports.push_back(code);
        return OrbIsInformationalReport(code) ? 0 : 1;
    });
    ASSERT_TRUE(reader->AllocateBuffers());
    reader->SetPath(platform::Utf16ToAnsi(folder.Win(u"fixture")));
    ASSERT_TRUE(reader->Open()) << "exception code " << reader->LastErrorCode() << ", reports "
                                << testing::PrintToString(reports);

    ASSERT_EQ(reader->GetCount(), static_cast<int32_t>(f.entries.size()));
    // The last entry first: a solid archive then builds its index before any other extraction.
    for (int32_t i = reader->GetCount() - 1; i >= 0; --i) {
        const Entry& e = f.entries[static_cast<size_t>(i)];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(reader->GetName(i), e.name);
        EXPECT_EQ(reader->GetSize(i), e.data.size());
        EXPECT_EQ(reader->GetPackedSize(i), e.stored.size());
        EXPECT_EQ(reader->GetTime(i), e.time);
        EXPECT_EQ(reader->GetCrc(i), Crc(e.data));
        Bytes out(e.data.size() + 1, 0xEE);
        ASSERT_TRUE(reader->ExtractToMemory(i, out.data()))
            << "exception code " << reader->LastErrorCode() << ", reports "
            << testing::PrintToString(reports);
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the entry";
        out.pop_back();
        EXPECT_EQ(out, e.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, OrbKnownAnswerTest,
                         testing::Values(Container{"Gca0", &Gca0}, Container{"Gca1Extended", &Gca1},
                                         Container{"Gca3Extended", &Gca3Extended}, Container{"Gca3", &Gca3},
                                         Container{"Gce0", &Gce0}, Container{"Gce3Extended", &Gce3}),
                         [](const testing::TestParamInfo<Container>& info) {
                             return std::string(info.param.name);
                         });

// ---- directory keystream ----

struct KeyCase {
    const char* label;
    std::string key;
};

TEST(OrbKnownAnswerKeystreamTest, CipherMatchesScheduleOverStandardGenerator) {
    // The first word of the directory keystream for password "pw", worked out with the schedule
    // above over std::mt19937; the library's cipher must give the same value and the same stream.
    Keystream reference("pwQwerty", kSeed);
    ASSERT_TRUE(reference.Loaded());
    uint32_t first = 0;
    for (int i = 0; i < 4; ++i) first |= static_cast<uint32_t>(reference.NextByte()) << (8 * i);
    EXPECT_EQ(first, 0xFF6846ABu) << std::hex << first;

    const KeyCase cases[] = {
        {"password and suffix", "pwQwerty"},
        {"bytes of 0x80 and above (sign-widened)", "\xE9t\xE9\xFF"},
        {"empty key (period 1)", ""},
        {"key longer than the state (period 624)", std::string(700, 'k') + "end"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        Keystream expected(c.key, kSeed);
        ASSERT_TRUE(expected.Loaded());
        // Past 1,000 bytes the generator has regenerated its 624 outputs several times.
        Bytes want(1000, 0);
        expected.Apply(want, 0, want.size());
        OrbGcaCipher cipher(kSeed);
        cipher.SetKey(c.key);
        Bytes got(1000, 0);
        cipher.Crypt(got.data(), 5);  // in two pieces: the counter carries the word position
        cipher.Crypt(got.data() + 5, got.size() - 5);
        EXPECT_EQ(got, want);
    }
}

}  // namespace
