/*
 * Compares OrbCrc32 with the known check value of CRC-32 and with zlib as the oracle. Whole
 * buffers, data fed in pieces, the table and folding routines called directly, and the joining of
 * two finished CRCs must all give the same numbers.
 */
#include "foundation/archive/orb_crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/foundation/archive/orb_test_util.h"

namespace {

TEST(OrbCrc32Test, CheckValueAndPiecewiseUpdate) {
    OrbCrc32 crc;
    EXPECT_EQ(crc.Compute("123456789", 9), 0xCBF43926u);
    // The third argument is the CRC so far, so "1234" followed by "56789" must equal the nine
    // digits in one go.
    EXPECT_EQ(crc.Update("56789", 5, crc.Compute("1234", 4)), 0xCBF43926u);
    EXPECT_EQ(crc.Compute("", 0), 0u);
}

TEST(OrbCrc32Test, AgreesWithZlibAtEveryLengthAndAlignment) {
    OrbCrc32 crc;
    const std::vector<uint8_t> data = orb_test::Noise(300);
    for (size_t start = 0; start < 8; ++start) {
        // Steps of 7 run through every remainder modulo 8 (0, 7, 6, 5 and so on), so each start
        // offset meets all tail lengths.
        for (size_t length = 0; start + length <= data.size(); length += 7) {
            const uint32_t expected =
                static_cast<uint32_t>(crc32(0, data.data() + start, static_cast<uInt>(length)));
            ASSERT_EQ(crc.Compute(data.data() + start, length), expected) << start << " " << length;
        }
    }
}

// Both ways of computing agree with zlib around every step of their loops (the 64-byte four-lane
// fold, the 16-byte fold and table step, the byte tail), at every alignment and from a non-zero
// starting CRC.
TEST(OrbCrc32Test, TableAndFoldingAgreeWithZlibAroundEveryStep) {
    // The 64 spare bytes leave room for the shifted starts: 4096 bytes from offset 15 end at 4111,
    // within the 4160.
    const std::vector<uint8_t> data = orb_test::Noise(4096 + 64);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length) lengths.push_back(length);
    for (size_t length : {511u, 512u, 513u, 1000u, 4095u, 4096u}) lengths.push_back(length);
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length : lengths) {
            const uInt n = static_cast<uInt>(length);
            for (uint32_t seed : {0u, 0x9E3779B9u}) {
                const uint32_t expected = static_cast<uint32_t>(crc32(seed, data.data() + start, n));
                ASSERT_EQ(OrbCrc32UpdateByTable(data.data() + start, length, seed), expected)
                    << start << " " << length;
                // Without processor support for folding, just that half is skipped; the table
                // result has been checked by then.
                if (!OrbCrc32CanFold()) continue;
                ASSERT_EQ(OrbCrc32UpdateByFolding(data.data() + start, length, seed), expected)
                    << start << " " << length;
            }
        }
    }
}

TEST(OrbCrc32Test, CombineEqualsTheCrcOfTheConcatenation) {
    OrbCrc32 crc;
    const std::vector<uint8_t> data = orb_test::Noise(70000);
    // The splits 0 and 70000 leave one side empty, and 65537 lies just past 16 bits. Combine needs
    // the length of the second part, not of the first.
    const size_t splits[] = {0, 1, 9, 4096, 65537, 70000};
    for (size_t split : splits) {
        const size_t rest = data.size() - split;
        const uint32_t a = crc.Compute(data.data(), split);
        const uint32_t b = crc.Compute(data.data() + split, rest);
        const uint32_t whole = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(crc.Combine(a, b, rest), whole) << split;
        EXPECT_EQ(crc.Combine(a, b, rest),
                  static_cast<uint32_t>(crc32_combine(a, b, static_cast<z_off_t>(rest))));
    }
    // Lengths beyond 4 GiB (zlib as the oracle, no data needed).
    for (uint64_t length : {0x100000000ull, 0x123456789ABull}) {
        // Cut to 32 bits, the first length would become 0 and the second part would seem empty, so
        // the whole 64-bit length has to take part.
        EXPECT_EQ(
            crc.Combine(0x12345678, 0x9ABCDEF0, length),
            static_cast<uint32_t>(crc32_combine64(0x12345678, 0x9ABCDEF0, static_cast<z_off64_t>(length))));
    }
}

}  // namespace
