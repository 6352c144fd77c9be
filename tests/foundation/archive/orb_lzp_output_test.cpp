#include "foundation/archive/orb_lzp_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/foundation/archive/orb_test_util.h"

namespace {

// Every distance and length against the byte-by-byte copy, with the limit right behind the copy
// (the buffer ends there too, so a step past it is an overflow the sanitizer reports) and with
// room for whole steps.
TEST(OrbLzpOutputTest, CopiesEqualTheByteByByteCopy) {
    const std::vector<uint8_t> history = orb_test::Noise(64, 3);
    for (uint32_t distance = 1; distance <= 40; ++distance) {
        for (uint32_t count = 1; count <= 100; ++count) {
            for (uint32_t room : {0u, 7u, 15u, 40u}) {
                const uint32_t to = 64;
                std::vector<uint8_t> expected(history);
                expected.resize(to + count + room, 0xEE);
                for (uint32_t k = 0; k < count; ++k) expected[to + k] = expected[to - distance + k];
                std::vector<uint8_t> out(history);
                out.resize(to + count + room, 0xEE);
                OrbLzpCopyMatch(out.data(), to - distance, to, count, to + count + room);
                ASSERT_TRUE(std::equal(out.begin(), out.begin() + to + count, expected.begin()))
                    << "distance " << distance << ", count " << count << ", room " << room;
            }
        }
    }
}

// Each position goes in under the two bytes before it (zeros before the first), later positions
// over earlier ones, whatever the span's length and start.
TEST(OrbLzpOutputTest, RecordEntersEveryPositionUnderItsContext) {
    const std::vector<uint8_t> out = orb_test::Bytes("abababcabcxyzabab");
    for (uint32_t from = 0; from < out.size(); ++from) {
        for (uint32_t to = from; to <= out.size(); ++to) {
            std::vector<int32_t> table(65536, -1);
            OrbLzpRecord(table.data(), out.data(), from, to);
            std::vector<int32_t> expected(65536, -1);
            for (uint32_t p = from; p < to; ++p) {
                const uint32_t before = p >= 2 ? out[p - 2] : 0;
                const uint32_t last = p >= 1 ? out[p - 1] : 0;
                expected[before | (last << 8)] = static_cast<int32_t>(p);
                EXPECT_EQ(OrbLzpContextAt(out.data(), p), before | (last << 8));
            }
            ASSERT_EQ(table, expected) << from << " " << to;
        }
    }
}

}  // namespace
