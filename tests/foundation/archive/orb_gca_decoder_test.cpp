/*
 * Tests block decoding from two directions: blocks made by the archive_writer encoder must decode
 * back to their input, and blocks assembled by hand must give known bytes or fail with
 * kOrbDataError. A handmade block joins a symbol stream and a control stream behind a 28-byte
 * header, so one number can be set wrong while the rest stays consistent. DecodePacked returns the
 * decoded byte count or throws OrbException. Several tests push many blocks through one allocated
 * decoder, so state left behind by one block would show up in a later one.
 */
#include "foundation/archive/orb_gca_decoder.h"

#include <gtest/gtest.h>

#include "foundation/core/byte_order.h"
#include "tests/foundation/archive/orb_test_util.h"
#include "tools/gca/gca_encoder.h"

namespace {

using archive_writer::GcfKind;
using archive_writer::RangeEncoder;
using orb_test::Bytes;

// GCF1 settings as a GCF2 model word: runs (bit 24), move-to-front (bit 28), symbol shift 5,
// run-length shift 6, nothing else.
constexpr uint32_t kGcf1ModelWord = 0x11005600;

// Allocate must succeed before the first decode. The EXPECT in the constructor records a failure
// but does not stop the test. An OrbException from DecodePacked passes through Decode to the
// caller.
struct Decoder {
    OrbGcaBlockDecoder decoder;
    Decoder() { EXPECT_TRUE(decoder.Allocate()); }

    std::vector<uint8_t> Decode(const std::vector<uint8_t>& block) {
        std::vector<uint8_t> out(kOrbGcaBlockBufferSize);
        // The arguments are evaluated before resize runs, so the decoder sees the full buffer
        // size, and the vector then shrinks to the bytes it returned.
        out.resize(decoder.DecodePacked(block.data(), block.size(), out.data(), out.size()));
        return out;
    }
};

// A GCF2 block assembled from its parts.
std::vector<uint8_t> Gcf2Block(uint32_t decoded, uint32_t entropy, uint32_t primary,
                               const std::vector<uint8_t>& symbols, const std::vector<uint8_t>& control,
                               uint32_t model) {
    // Seven little-endian words: magic, decoded size, entropy-stage size, primary index, the two
    // stream sizes, model word. The symbol stream must come first after them and the control
    // stream second.
    std::vector<uint8_t> block(28);
    StoreLe32(block.data(), kOrbGcf2);
    StoreLe32(block.data() + 4, decoded);
    StoreLe32(block.data() + 8, entropy);
    StoreLe32(block.data() + 12, primary);
    StoreLe32(block.data() + 16, static_cast<uint32_t>(symbols.size()));
    StoreLe32(block.data() + 20, static_cast<uint32_t>(control.size()));
    StoreLe32(block.data() + 24, model);
    block.insert(block.end(), symbols.begin(), symbols.end());
    block.insert(block.end(), control.begin(), control.end());
    return block;
}

// Symbol stream of the plain GCF1 model: each (symbol, run length) pair.
std::vector<uint8_t> Gcf1Symbols(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    RangeEncoder rc;
    // Both tables are new for each stream, because the encoder adapts them as it goes and the
    // decoder starts a block from the same state.
    std::vector<uint16_t> tree(256, 2048), runs(32, 2048);
    for (auto [s, r] : pairs) {
        // The node index walks a binary tree from the top bit down. Symbol 96 has the bits
        // 01100000 and uses the nodes 1, 2, 5, 11, 22, 44, 88 and 176. The last node used is at
        // most 255, so 256 entries suffice and entry 0 stays unused.
        uint32_t node = 1;
        for (int k = 7; k >= 0; --k) {
            const int bit = static_cast<int>((s >> k) & 1);
            rc.Encode(bit, tree[node], 5);
            node = node * 2 + static_cast<uint32_t>(bit);
        }
        // The number written is the run length minus one: the pair {96, 2} stands for three equal
        // bytes.
        rc.Length(r, runs.data(), 6);
    }
    return rc.Finish();
}

// Control stream of the LZP stage: literal count, match length (minus 64), literal count, ...
std::vector<uint8_t> Control(const std::vector<uint32_t>& lengths) {
    RangeEncoder rc;
    // Literal counts and match lengths adapt separately, so even and odd positions must each keep
    // to their own table. Swapping them would put the decoder out of step after the first value.
    std::vector<uint16_t> literals(32, 2048), matches(32, 2048);
    for (size_t i = 0; i < lengths.size(); ++i)
        rc.Length(lengths[i], i % 2 == 0 ? literals.data() : matches.data(), 6);
    return rc.Finish();
}

TEST(OrbGcaDecoderTest, Gcf1DecodesAsGcf2WithTheGcf1ModelWord) {
    Decoder d;
    const std::vector<uint8_t> input = orb_test::TextLike(20000);
    std::vector<uint8_t> gcf1 = archive_writer::EncodeGcfBlock(input, GcfKind::Gcf1, {});
    ASSERT_EQ(LoadLe32(gcf1.data()), kOrbGcf1);
    // The two headers agree in their first 24 bytes apart from the magic. GCF2 adds the model word
    // at offset 24, so the GCF1 streams move from offset 24 to 28 unchanged.
    std::vector<uint8_t> gcf2(gcf1.begin(), gcf1.begin() + 24);
    StoreLe32(gcf2.data(), kOrbGcf2);
    gcf2.resize(28);
    StoreLe32(gcf2.data() + 24, kGcf1ModelWord);
    gcf2.insert(gcf2.end(), gcf1.begin() + 24, gcf1.end());
    EXPECT_EQ(d.Decode(gcf1), input);
    EXPECT_EQ(d.Decode(gcf2), input);
    // Ties the handwritten constant to the decoder's own GCF1 settings; the handmade blocks in the
    // later tests depend on it.
    EXPECT_EQ(OrbGcfModel::Gcf1().Word(), kGcf1ModelWord);
}

TEST(OrbGcaDecoderTest, RoundTripsShortAndPeriodicBlocks) {
    // One decoder takes all the blocks in turn, switching between the two kinds and between
    // lengths from 0 to 500.
    Decoder d;
    const std::string inputs[] = {"",
                                  "a",
                                  "ab",
                                  "aaaa",
                                  "abababab",
                                  "banana",
                                  "abcabcabcabc",
                                  std::string(500, 'z'),
                                  "mississippi river"};
    for (const std::string& text : inputs) {
        for (GcfKind kind : {GcfKind::Gcf1, GcfKind::Gcf2}) {
            SCOPED_TRACE(text);
            // Weight 2 and mode 2 with all three flags set, so the GCF2 blocks use settings that
            // the GCF1 model word leaves at zero.
            OrbGcfModel model = OrbGcfModel::FromWord(0x91224654);
            EXPECT_EQ(d.Decode(archive_writer::EncodeGcfBlock(Bytes(text), kind, model)), Bytes(text));
        }
    }
}

TEST(OrbGcaDecoderTest, RunLengthSymbol255SelectsTheFrontByte) {
    Decoder d;
    // Symbol 0 with runs selects position 1 (byte 1, which moves to the front); symbol 255 then
    // selects position 0, byte 1 again.
    const std::vector<uint8_t> block =
        Gcf2Block(2, 2, 0, Gcf1Symbols({{0, 0}, {255, 0}}), Control({2}), kGcf1ModelWord);
    // With run lengths on, the list position is the symbol plus one modulo 256: 0 gives 1, and 255
    // wraps to 0.
    EXPECT_EQ(d.Decode(block), (std::vector<uint8_t>{1, 1}));
}

TEST(OrbGcaDecoderTest, EmptyEntropyStageDecodesNoSymbol) {
    Decoder d;
    // No symbol bytes at all: any decision would read past the stream.
    EXPECT_TRUE(d.Decode(Gcf2Block(0, 0, 0, {}, {}, kGcf1ModelWord)).empty());
}

TEST(OrbGcaDecoderTest, OverlappingMatchRepeatsTheLastByte) {
    Decoder d;
    // Three literals 'a' (symbol 'a' - 1 at MTF position 97, run of 3), then a match of 0 + 64 bytes
    // from the byte right before the output.
    const std::vector<uint8_t> block =
        Gcf2Block(67, 3, 0, Gcf1Symbols({{'a' - 1, 2}}), Control({3, 0}), kGcf1ModelWord);
    // The run value 2 gives three bytes, and 3 + 64 = 67 is exactly the decoded size in the
    // header.
    EXPECT_EQ(d.Decode(block), std::vector<uint8_t>(67, 'a'));
}

TEST(OrbGcaDecoderTest, LengthCodeOf32ZerosReads31DirectBits) {
    RangeEncoder rc;
    std::vector<uint16_t> row(32, 2048);
    // A value with n significant bits is coded as n zeros and then the n - 1 bits below its top
    // bit. 1000 has 10 and needs 9 direct bits; 0x7FFFFFFF has 31, and the values from 0x80000000
    // up have 32, the longest case.
    const uint32_t values[] = {0, 1, 2, 3, 1000, 0x7FFFFFFF, 0x80000000u, 0x80000000u + 12345, 0xFFFFFFFFu};
    for (uint32_t v : values) rc.Length(v, row.data(), 4);
    const std::vector<uint8_t> stream = rc.Finish();
    OrbRangeDecoder decoder(stream.data(), stream.data() + stream.size());
    // The decoder's table must start like the encoder's, and the values must be read in the same
    // order with the same shift, since each one changes the probabilities for the next.
    std::vector<uint16_t> probabilities(32, 2048);
    for (uint32_t v : values) EXPECT_EQ(decoder.Length(probabilities.data(), 4), v);
}

TEST(OrbGcaDecoderTest, ViolationsAreDataErrors) {
    Decoder d;
    const std::vector<uint8_t> aaa = Gcf1Symbols({{'a' - 1, 2}});
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
    };
    // L is the decoded size, N the entropy-stage size. The shared stream yields three bytes, so N
    // = 2 is overrun by its run and N = 9 runs the stream dry. In the match case 3 + 64 = 67
    // exceeds L = 66. A primary index must be below N, so 3 is already too large for N = 3.
    const Case cases[] = {
        {"match from a context never seen",
         Gcf2Block(100, 0, 0, Gcf1Symbols({}), Control({0, 0}), kGcf1ModelWord)},
        {"run past N", Gcf2Block(2, 2, 0, aaa, Control({2}), kGcf1ModelWord)},
        {"literals past N", Gcf2Block(5, 3, 0, aaa, Control({5}), kGcf1ModelWord)},
        {"literals past L", Gcf2Block(2, 3, 0, aaa, Control({3}), kGcf1ModelWord)},
        {"match past L", Gcf2Block(66, 3, 0, aaa, Control({3, 0}), kGcf1ModelWord)},
        {"symbol stream read past its end", Gcf2Block(9, 9, 0, aaa, Control({9}), kGcf1ModelWord)},
        {"control stream read past its end", Gcf2Block(3, 3, 0, aaa, {0, 0}, kGcf1ModelWord)},
        {"primary index past N", Gcf2Block(3, 3, 3, aaa, Control({3}), kGcf1ModelWord)},
        {"stored block handed to the packed decoder", std::vector<uint8_t>{'G', 'C', 'F', '0', 0, 0, 0, 0}},
        {"streams longer than the block",
         [&] {
             std::vector<uint8_t> b = Gcf2Block(3, 3, 0, aaa, Control({3}), kGcf1ModelWord);
             // The header still counts the byte dropped here, so the stream sizes add up to one
             // more than the block holds.
             b.resize(b.size() - 1);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            d.Decode(c.block);
            // Reached only if the decoder returned normally; for these blocks any output counts as
            // a failure.
            ADD_FAILURE() << "decoded";
        } catch (const OrbException& e) {
            EXPECT_EQ(e.GetCode(), kOrbDataError);
        }
    }
}

TEST(OrbGcaDecoderTest, ModelWordFieldsRoundTrip) {
    // The low six hex digits differ, so a field read from the wrong place shows. From the lowest
    // digit up they are run context shift 7, symbol context shift 6, run shift 5, symbol shift 4,
    // run weight 3 and symbol mode 2. The top digits 9 and 1 set bits 31, 28 and 24.
    const OrbGcfModel m = OrbGcfModel::FromWord(0x91234567);
    EXPECT_EQ(m.runContextShift, 7);
    EXPECT_EQ(m.symbolContextShift, 6);
    EXPECT_EQ(m.runShift, 5);
    EXPECT_EQ(m.symbolShift, 4);
    EXPECT_EQ(m.runContextWeight, 3);
    EXPECT_EQ(m.symbolContextMode, 2);
    EXPECT_TRUE(m.runs && m.moveToFront && m.xorStep);
    EXPECT_EQ(m.Word(), 0x91234567u);
}

// Decodes into a buffer of exactly L bytes, so a write past the block's end is an overflow the
// sanitizer reports.
std::vector<uint8_t> DecodeExactly(OrbGcaBlockDecoder& decoder, const std::vector<uint8_t>& block) {
    // L is read from offset 4 of the block's own header, so the block must hold at least 8 bytes.
    std::vector<uint8_t> out(LoadLe32(block.data() + 4));
    EXPECT_EQ(decoder.DecodePacked(block.data(), block.size(), out.data(), out.size()), out.size());
    return out;
}

// Inputs that reach every path of the stages: long runs and single bytes, small and large
// move-to-front positions, matches that overlap their own output at every distance below 16 and
// matches from far back, blocks of odd and even length.
std::vector<std::vector<uint8_t>> StageInputs() {
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back(orb_test::TextLike(30000));
    inputs.push_back(orb_test::PictureLike(64, 48));
    inputs.push_back(orb_test::Noise(3001));
    for (size_t period = 1; period <= 17; ++period) {
        std::vector<uint8_t> periodic = orb_test::Noise(period, static_cast<uint32_t>(period));
        // Copies the byte one period back, which gives 700 + period bytes. With the 40 noise bytes
        // in front an input has 740 + period bytes, so odd and even lengths alternate.
        for (size_t i = period; i < 700 + period; ++i) periodic.push_back(periodic[i - period]);
        std::vector<uint8_t> input = orb_test::Noise(40, 99);
        input.insert(input.end(), periodic.begin(), periodic.end());
        inputs.push_back(input);
    }
    return inputs;
}

// Every way of mixing the symbol and run-length probabilities (plain, weights 1 to 4, the average),
// with and without run lengths and move-to-front, decodes what was encoded.
TEST(OrbGcaDecoderTest, EveryMixingOfTheModelRoundTrips) {
    OrbGcaBlockDecoder decoder;
    ASSERT_TRUE(decoder.Allocate());
    const std::vector<std::vector<uint8_t>> inputs = StageInputs();
    for (uint32_t symbolMode = 0; symbolMode <= 4; ++symbolMode) {
        for (uint32_t runWeight = 0; runWeight <= 4; ++runWeight) {
            // In order: runs with move-to-front, runs alone, move-to-front alone, and neither of
            // them but the xor step.
            for (uint32_t flags : {0x11000000u, 0x01000000u, 0x10000000u, 0x80000000u}) {
                // Mode 2 and weight 3 with the first flags give 0x11234635. The low four digits
                // stay fixed: symbol shift 4, run shift 6, symbol context shift 3, run context
                // shift 5.
                const uint32_t word = flags | (symbolMode << 20) | (runWeight << 16) | 0x4635;
                const OrbGcfModel model = OrbGcfModel::FromWord(word);
                // The stride is 1, 2 or 3 depending on mode and weight, so a combination tries 20,
                // 10 or 7 of the 20 inputs. This keeps the 100 model words affordable, and input 0
                // is part of each.
                for (size_t i = 0; i < inputs.size(); i += (symbolMode + runWeight) % 3 + 1) {
                    SCOPED_TRACE(testing::Message() << std::hex << word << std::dec << " input " << i);
                    const std::vector<uint8_t> block =
                        archive_writer::EncodeGcfBlock(inputs[i], GcfKind::Gcf2, model);
                    ASSERT_EQ(LoadLe32(block.data()), kOrbGcf2);
                    ASSERT_EQ(DecodeExactly(decoder, block), inputs[i]);
                }
            }
        }
    }
}

TEST(OrbGcaDecoderTest, BlocksOfEveryShortLengthRoundTrip) {
    OrbGcaBlockDecoder decoder;
    ASSERT_TRUE(decoder.Allocate());
    const std::vector<uint8_t> text = orb_test::TextLike(400);
    // Starts at 1 because DecodeExactly would pass an empty vector's pointer for length 0; the
    // empty block is tested above with a full-size buffer.
    for (size_t length = 1; length <= 200; ++length) {
        const std::vector<uint8_t> input(text.begin(), text.begin() + static_cast<ptrdiff_t>(length));
        for (GcfKind kind : {GcfKind::Gcf1, GcfKind::Gcf2}) {
            SCOPED_TRACE(length);
            const std::vector<uint8_t> block =
                archive_writer::EncodeGcfBlock(input, kind, OrbGcfModel::FromWord(0x91224655));
            ASSERT_EQ(DecodeExactly(decoder, block), input);
        }
    }
}

// Damaged streams and models (including weights past 4, which no writer uses) end in a data error
// or in some output, never outside the buffers.
TEST(OrbGcaDecoderTest, DamagedBlocksStayInsideTheBuffers) {
    OrbGcaBlockDecoder decoder;
    ASSERT_TRUE(decoder.Allocate());
    const std::vector<uint8_t> input = orb_test::TextLike(5000);
    const std::vector<uint8_t> pristine =
        archive_writer::EncodeGcfBlock(input, GcfKind::Gcf2, OrbGcfModel::FromWord(0x91224655));
    // The fixed seed makes the same damage come back on each run, so a failing round can be
    // repeated.
    orb_test::XorShift next{2463534242u};
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> block = pristine;
        if (round % 4 == 0) StoreLe32(block.data() + 24, next());  // any model word
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            // Only bytes behind the 28-byte header are flipped, so the declared sizes stay true.
            // Two flips may hit the same bit and cancel out, which is one reason why a normal
            // return is accepted.
            block[28 + next() % (block.size() - 28)] ^= static_cast<uint8_t>(1u << (next() % 8));
        }
        // Exactly the declared decoded size, with no slack, so a write past the block's end leaves
        // the allocation.
        std::vector<uint8_t> out(input.size());
        try {
            decoder.DecodePacked(block.data(), block.size(), out.data(), out.size());
        } catch (const OrbException& e) {
            EXPECT_EQ(e.GetCode(), kOrbDataError);
        }
    }
}

}  // namespace
