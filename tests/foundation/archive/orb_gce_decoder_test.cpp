#include "foundation/archive/orb_gce_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "foundation/core/byte_order.h"
#include "tests/foundation/archive/orb_test_util.h"
#include "tools/gca/gca_encoder.h"

namespace {

// The block and the output each in a buffer of exactly their size, so a read past the block or a
// write past the decoded size is an overflow the sanitizer reports.
std::vector<uint8_t> DecodeExactly(const std::vector<uint8_t>& block) {
    std::vector<uint8_t> exact(block);
    std::vector<uint8_t> out(LoadLe32(exact.data() + 4));
    std::vector<int32_t> matches(65536);
    EXPECT_EQ(OrbGceDecodeLzp(exact.data(), exact.size(), out.data(), out.size(), matches.data()),
              out.size());
    return out;
}

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& unit, size_t size) {
    std::vector<uint8_t> out;
    while (out.size() < size) out.insert(out.end(), unit.begin(), unit.end());
    out.resize(size);
    return out;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Inputs whose blocks hold codes of every size from 1 bit up (literal runs of thousands of bytes,
// matches of ten thousand), matches overlapping their own output at every distance below 20, and
// matches and literal runs that end at the last byte of the block.
TEST(OrbGceDecoderTest, BlocksOfEveryShapeRoundTrip) {
    const std::vector<uint8_t> text = orb_test::TextLike(60000);
    const std::vector<uint8_t> noise = orb_test::Noise(5000);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'x'},
        orb_test::Bytes("ab"),
        text,
        orb_test::TextLike(256u << 10, 3),
        orb_test::PictureLike(128, 96),
        noise,
        Joined({noise, noise, noise}),
        Joined({text, orb_test::Noise(3, 5)}),
    };
    for (size_t period = 1; period <= 19; ++period) {
        const std::vector<uint8_t> unit = orb_test::Noise(period, static_cast<uint32_t>(period));
        inputs.push_back(Joined({orb_test::Noise(30, 11), Repeated(unit, 500 + period)}));
        inputs.push_back(Repeated(unit, 3 * period + 1));
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "input " << i << ", " << inputs[i].size() << " bytes");
        const std::vector<uint8_t> block = archive_writer::EncodeGceBlock(inputs[i], true);
        ASSERT_EQ(LoadLe32(block.data()), kOrbGceLzpBlock);
        EXPECT_EQ(DecodeExactly(block), inputs[i]);
    }
}

// A GCE1 block from its parts: literals, then control bits.
std::vector<uint8_t> LzpBlock(uint32_t decoded, const std::vector<uint8_t>& literals,
                              const std::vector<uint8_t>& control) {
    std::vector<uint8_t> block(kOrbGceLzpHeaderSize);
    StoreLe32(block.data(), kOrbGceLzpBlock);
    StoreLe32(block.data() + 4, decoded);
    StoreLe32(block.data() + 12, static_cast<uint32_t>(literals.size()));
    StoreLe32(block.data() + 16, static_cast<uint32_t>(literals.size()));
    StoreLe32(block.data() + 20, static_cast<uint32_t>(control.size()));
    block.insert(block.end(), literals.begin(), literals.end());
    block.insert(block.end(), control.begin(), control.end());
    return block;
}

// Codes are read two at a time when both are short. The bits 0011 1, 1 01, 1 1, 1 0001 0 | 0 give
// three literals and a match of 1 byte, then matches of 2, 1 and 5 bytes without literals; the last
// value bit is the first bit of a third control byte. Without that byte the stream ends inside the
// code.
TEST(OrbGceDecoderTest, CodePairThatRunsPastTheStreamIsADataError) {
    EXPECT_EQ(DecodeExactly(LzpBlock(12, orb_test::Bytes("aaa"), {0x3D, 0xE2, 0x00})),
              std::vector<uint8_t>(12, 'a'));
    std::vector<uint8_t> out(12);
    std::vector<int32_t> matches(65536);
    const std::vector<uint8_t> cut = LzpBlock(12, orb_test::Bytes("aaa"), {0x3D, 0xE2});
    try {
        OrbGceDecodeLzp(cut.data(), cut.size(), out.data(), out.size(), matches.data());
        ADD_FAILURE() << "decoded";
    } catch (const OrbException& e) {
        EXPECT_EQ(e.GetCode(), kOrbDataError);
    }
}

// Control bits written most significant first, with the length code.
struct ControlWriter {
    std::vector<uint8_t> bytes;
    int used = 8;
    void Bit(uint32_t bit) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() |= static_cast<uint8_t>(bit << (7 - used++));
    }
    void Length(uint32_t value) {
        const int zeros = value < 2 ? static_cast<int>(value) : std::bit_width(value);
        for (int k = 0; k < zeros; ++k) Bit(0);
        Bit(1);
        for (int k = zeros - 2; k >= 0 && value >= 2; --k) Bit((value >> k) & 1);
    }
};

// The LZP rule as it reads, one byte at a time: an empty result stands for a data error.
std::vector<uint8_t> RuleDecode(const std::vector<uint8_t>& literals, const std::vector<uint8_t>& control,
                                uint32_t length) {
    std::vector<int32_t> match(65536, -1);
    std::vector<uint8_t> out;
    uint32_t h = 0;
    size_t j = 0;
    size_t bit = 0;
    bool bad = false;
    const auto next = [&]() -> uint32_t {
        if (bit >= control.size() * 8) bad = true;
        if (bad) return 0;
        const uint32_t value = (control[bit / 8] >> (7 - bit % 8)) & 1;
        ++bit;
        return value;
    };
    const auto code = [&] {
        uint32_t z = 0;
        while (z < 32 && next() == 0 && !bad) ++z;
        uint32_t value = z < 2 ? z : 1u << (z - 1);
        for (uint32_t k = 2; k <= z; ++k) value += next() << (z - k);
        return value;
    };
    const auto put = [&](uint8_t byte) {
        match[h] = static_cast<int32_t>(out.size());
        out.push_back(byte);
        h = ((h << 8) | byte) & 0xFFFF;
    };
    while (out.size() < length && !bad) {
        const uint32_t n = code();
        if (bad || n > length - out.size() || n > literals.size() - j) return {};
        for (uint32_t k = 0; k < n; ++k) put(literals[j++]);
        if (out.size() >= length) break;
        const uint64_t count = uint64_t{code()} + 1;
        const int32_t b = match[h];
        if (bad || count > length - out.size() || b < 0) return {};
        for (uint64_t k = 0; k < count; ++k) put(out[static_cast<size_t>(b + k)]);
    }
    return bad ? std::vector<uint8_t>{} : out;
}

// Random blocks over a three-letter alphabet, so that most contexts have occurred: literal runs and
// matches of every length below 32 and some longer, at every distance, decode as the rule decodes
// them, and a block the rule refuses is a data error.
TEST(OrbGceDecoderTest, RandomPairsDecodeAsTheRule) {
    orb_test::XorShift next{2463534242u};
    const auto draw = [&](uint32_t shortMax) {
        const uint32_t r = next() % 16;
        if (r < 11) return next() % 4;
        if (r < 15) return next() % (shortMax + 1);
        return 32 + next() % 200;
    };
    int decoded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> literals(3000);
        for (uint8_t& byte : literals) byte = static_cast<uint8_t>('a' + next() % 3);
        ControlWriter control;
        uint32_t length = 0;
        uint32_t used = 0;
        while (length < 2000) {
            // The first run shows every context of the alphabet at least once, most likely.
            const uint32_t n =
                used == 0 ? 60 : std::min(draw(31), static_cast<uint32_t>(literals.size()) - used);
            const uint32_t m = draw(31);
            control.Length(n);
            control.Length(m);
            used += n;
            length += n + m + 1;
        }
        const uint32_t tail = 1 + next() % 40;
        control.Length(tail);
        length += tail;
        const std::vector<uint8_t> expected = RuleDecode(literals, control.bytes, length);
        std::vector<uint8_t> block = LzpBlock(length, literals, control.bytes);
        std::vector<uint8_t> out(length);
        std::vector<int32_t> matches(65536);
        SCOPED_TRACE(round);
        try {
            EXPECT_EQ(OrbGceDecodeLzp(block.data(), block.size(), out.data(), out.size(), matches.data()),
                      length);
            EXPECT_EQ(out, expected);
            decoded += !expected.empty();
        } catch (const OrbException& e) {
            EXPECT_EQ(e.GetCode(), kOrbDataError);
            EXPECT_TRUE(expected.empty());
        }
    }
    EXPECT_GT(decoded, 250);
}

// Damaged literals, control bits and sizes end in a data error or in some output, never outside
// the buffers.
TEST(OrbGceDecoderTest, DamagedBlocksStayInsideTheBuffers) {
    const std::vector<uint8_t> input =
        Joined({orb_test::TextLike(6000), Repeated(orb_test::Bytes("abc"), 300)});
    const std::vector<uint8_t> pristine = archive_writer::EncodeGceBlock(input, true);
    ASSERT_EQ(LoadLe32(pristine.data()), kOrbGceLzpBlock);
    orb_test::XorShift next{88172645u};
    std::vector<int32_t> matches(65536);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> block = pristine;
        if (round % 8 == 0)
            block.resize(kOrbGceLzpHeaderSize + next() % (block.size() - kOrbGceLzpHeaderSize));
        if (round % 8 == 1) StoreLe32(block.data() + 4 * (1 + next() % 5), next() % 70000);
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            const size_t at = kOrbGceLzpHeaderSize + next() % (block.size() - kOrbGceLzpHeaderSize);
            block[at] ^= static_cast<uint8_t>(1u << (next() % 8));
        }
        std::vector<uint8_t> out(input.size());
        try {
            OrbGceDecodeLzp(block.data(), block.size(), out.data(), out.size(), matches.data());
        } catch (const OrbException& e) {
            EXPECT_EQ(e.GetCode(), kOrbDataError);
        }
    }
}

}  // namespace
