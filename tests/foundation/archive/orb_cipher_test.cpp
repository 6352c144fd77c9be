#include "foundation/archive/orb_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tests/foundation/archive/orb_test_util.h"

namespace {

std::vector<uint8_t> Keystream(OrbGcaCipher& cipher, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    cipher.Crypt(bytes.data(), bytes.size());
    return bytes;
}

TEST(OrbCipherTest, TwistAndTemperingMatchTheReferenceGenerator) {
    // std::mt19937 prints its 624 state words; filled into ours they must give the same outputs.
    std::mt19937 reference(4357);
    std::stringstream state;
    state << reference;
    std::vector<uint32_t> words(624);
    for (uint32_t& w : words) state >> w;
    OrbMt19937 ours(0);
    ours.FillFromArray(words.data(), words.size());
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.Next(), reference()) << i;
}

TEST(OrbCipherTest, ReferenceSeedingRecurrence) {
    uint32_t words[624];
    OrbMt19937::SeedWords(4357, words);
    // s = 4357: word 0 keeps the high half of s and takes the high half of 69069 * s + 1.
    EXPECT_EQ(words[0], (4357u & 0xFFFF0000u) | ((69069u * 4357u + 1u) >> 16));
    const uint32_t s1 = 69069u * (69069u * 4357u + 1u) + 1u;
    EXPECT_EQ(words[1], (s1 & 0xFFFF0000u) | ((69069u * s1 + 1u) >> 16));
}

TEST(OrbCipherTest, EncipheringTwiceRestoresTheData) {
    const std::vector<uint8_t> original = orb_test::TextLike(5000);
    std::vector<uint8_t> data = original;
    OrbGcaCipher cipher;
    cipher.SetKey("pzLumvex");
    cipher.Process(data.data(), data.size());
    EXPECT_NE(data, original);
    cipher.SetKey("pzLumvex");
    cipher.Process(data.data(), data.size());
    EXPECT_EQ(data, original);
}

TEST(OrbCipherTest, KeystreamDoesNotDependOnHowItIsCut) {
    OrbGcaCipher whole, pieces;
    whole.SetKey("key");
    pieces.SetKey("key");
    std::vector<uint8_t> a = Keystream(whole, 8);
    std::vector<uint8_t> b = Keystream(pieces, 5);
    const std::vector<uint8_t> c = Keystream(pieces, 3);
    b.insert(b.end(), c.begin(), c.end());
    EXPECT_EQ(a, b);
    EXPECT_EQ(pieces.Counter(), 8u);
    // A saved copy continues exactly where the original would.
    OrbGcaCipher copy = whole;
    EXPECT_EQ(Keystream(copy, 13), Keystream(whole, 13));
}

// The key schedule spelled out for one key text: state word i = seed word i XOR key word (i mod p).
std::vector<uint8_t> ExpectedKeystream(const std::vector<uint32_t>& keyWords, size_t period, size_t length) {
    const uint32_t seed = OrbGcaKeySettings{}.defaultSeed;
    std::vector<uint32_t> words(624);
    OrbMt19937::SeedWords(seed, words.data());
    for (size_t i = 0; i < 624; ++i) words[i] ^= keyWords[i % period];
    OrbGcaCipher cipher(seed);
    cipher.InitByArray(words.data(), words.size());
    return Keystream(cipher, length);
}

TEST(OrbCipherTest, KeyBytesAreWidenedWithTheirSign) {
    OrbGcaCipher cipher;
    cipher.SetKey("\x80");
    // Key word 1 is 0xFFFFFF80 (not 0x80808080); the period is 2.
    EXPECT_EQ(Keystream(cipher, 64), ExpectedKeystream({0, 0xFFFFFF80u}, 2, 64));
    cipher.SetKey("A");
    EXPECT_EQ(Keystream(cipher, 64), ExpectedKeystream({0, 0x41414141u}, 2, 64));
    cipher.SetKey("AB");
    EXPECT_EQ(Keystream(cipher, 64), ExpectedKeystream({0, 0x41414141u, 0x42424242u}, 3, 64));
}

TEST(OrbCipherTest, EmptyKeyEqualsTheDefaultSeedAndLongKeysWrap) {
    OrbGcaCipher keyed, reset;
    keyed.SetKey("");
    reset.Reset();
    EXPECT_EQ(Keystream(keyed, 100), Keystream(reset, 100));
    // Byte 623 of a key lands in key word 0 (shifted in over what was there), so a 624-byte key
    // differs from its 623-byte prefix only through word 0.
    const std::string key623(623, 'k');
    std::vector<uint32_t> words(624, 0x6B6B6B6Bu);
    words[0] = 0;
    keyed.SetKey(key623);
    EXPECT_EQ(Keystream(keyed, 64), ExpectedKeystream(words, 624, 64));
    words[0] = 0x6B6B6B6Bu;
    words[1] = 0x6B6B6B6Bu;
    keyed.SetKey(key623 + "k");
    EXPECT_EQ(Keystream(keyed, 64), ExpectedKeystream(words, 624, 64));
}

TEST(OrbCipherTest, DefaultSeedIsASettingOfTheCipher) {
    OrbGcaCipher a(1), b(2);
    a.SetKey("same");
    b.SetKey("same");
    EXPECT_NE(Keystream(a, 32), Keystream(b, 32));
    EXPECT_EQ(OrbGcaCipher().DefaultSeed(), OrbGcaKeySettings{}.defaultSeed);
    EXPECT_EQ(OrbGcaKeySettings{}.directorySuffix.size(), 6u);
    EXPECT_EQ(OrbGcaKeySettings{}.defaultKey.size(), 17u);
}

}  // namespace
