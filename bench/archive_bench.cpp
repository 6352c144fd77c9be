// Archive library speeds beside the standard libraries on the same bytes: GCF1/GCF2 block decoding
// beside libbz2's decompressor, GCE LZP decoding beside zlib's inflate, CRC-32 beside zlib's crc32.
// Inputs are 1 MiB of text-like and of picture-like bytes; rates are of decoded bytes. Each side's
// output is checked against the input once.

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_gca_decoder.h"
#include "foundation/archive/orb_gce_decoder.h"
#include "tools/gca/gca_encoder.h"

namespace {

// Times decoders and checksums over two generated inputs. Before its timed loop, a decode
// benchmark takes its input from Input(), packs it with the matching encoder and allocates its
// buffers, so the loop measures decoding alone. Apart from zlib's own crc32, results are compared
// with the input or with the other library's value, and a mismatch turns the run into an error
// instead of a rate. Byte rates count the input size per iteration, so one iteration has to cover
// the whole input.
constexpr size_t kBlock = 1u << 20;

// Words with a skewed choice and repeated phrases, like script text.
std::vector<uint8_t> TextLike() {
    static const char* const kWords[] = {"the ",   "daughter ", "studies ", "works ",    "rests ", "in ",
                                         "month ", "money ",    "status ",  "rises ",    "falls ", "and ",
                                         "her ",   "father ",   "says ",    "\"Good\" ", "\r\n",   "@",
                                         "gold ",  "town ",     "castle ",  "lesson ",   "dance ", "art "};
    std::vector<uint8_t> out;
    // The seed is fixed, so the bytes and the packed sizes stay comparable from run to run.
    uint32_t x = 12345;
    std::string recent;
    while (out.size() < kBlock) {
        x = x * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat with short periods, so only the upper 16
        // are used.
        const uint32_t r = x >> 16;
        // Copies the text just written once more, which gives the packers long matches. Clearing
        // it afterwards means more than 40 new bytes must gather before the next repeat.
        if (r % 17 == 0 && recent.size() > 40) {
            out.insert(out.end(), recent.begin(), recent.end());
            recent.clear();
            continue;
        }
        // A multiple of 3 leaves 0 or 3 modulo 6, so about a third of the picks are "the " or
        // "works ": r = 9 gives index 3, while r = 25 gives index 1.
        const char* word = kWords[r % 3 == 0 ? r % 6 : r % 24];  // the first words come more often
        recent += word;
        if (recent.size() > 160) recent.erase(0, 80);
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    }
    // The last word or phrase may run past the end; this cuts the result to exactly kBlock bytes.
    out.resize(kBlock);
    return out;
}

// 512x512 ARGB: smooth gradients, flat areas and a little noise.
std::vector<uint8_t> PictureLike() {
    std::vector<uint8_t> out;
    out.reserve(kBlock);
    uint32_t x = 99;
    for (int py = 0; py < 512; ++py) {
        for (int px = 0; px < 512; ++px) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Tiles of 64x64 pixels whose column and row numbers add up to a multiple of 3 are
            // flat: tile (1, 2) is, tile (1, 1) is not.
            const bool flat = ((px / 64) + (py / 64)) % 3 == 0;
            const int noise = flat ? 0 : static_cast<int>(x & 3);
            // The cast wraps modulo 256: at px = 511 with noise 3 the sum is 258, stored as 2.
            out.push_back(static_cast<uint8_t>(flat ? 0x20 : (px / 2 + noise)));
            out.push_back(static_cast<uint8_t>(flat ? 0x40 : (py / 2 + noise)));
            out.push_back(static_cast<uint8_t>(flat ? 0x80 : ((px + py) / 4 + noise)));
            out.push_back(0xFF);
        }
    }
    return out;
}

const std::vector<uint8_t>& Input(int kind) {
    // Both inputs are built on the first call, whichever kind is asked for, and then shared.
    // Callers fetch them before their timed loops, so generating them is not measured.
    static const std::vector<uint8_t> text = TextLike();
    static const std::vector<uint8_t> picture = PictureLike();
    return kind == 0 ? text : picture;
}

const char* KindName(int kind) {
    return kind == 0 ? "text" : "picture";
}

// A GCF2 model with both context kinds and the XOR step.
OrbGcfModel ContextModel() {
    return OrbGcfModel::FromWord(0x91224655);
}

void DecodeGcf(benchmark::State& state, archive_writer::GcfKind kind) {
    const std::vector<uint8_t>& input = Input(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> block = archive_writer::EncodeGcfBlock(input, kind, ContextModel());
    OrbGcaBlockDecoder decoder;
    decoder.Allocate();
    // Sized by the decoder's buffer constant rather than by the input, which is why the check
    // below compares only the first input.size() bytes.
    std::vector<uint8_t> out(kOrbGcaBlockBufferSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.DecodePacked(block.data(), block.size(), out.data(), out.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(block.size()) + " bytes packed");
    // Checks what the last timed iteration left in the buffer, so the comparison itself costs no
    // measured time.
    if (std::vector<uint8_t>(out.begin(), out.begin() + static_cast<ptrdiff_t>(input.size())) != input) {
        state.SkipWithError("decoded bytes differ");
    }
}

void BM_Gcf1Decode(benchmark::State& state) {
    DecodeGcf(state, archive_writer::GcfKind::Gcf1);
}
void BM_Gcf2Decode(benchmark::State& state) {
    DecodeGcf(state, archive_writer::GcfKind::Gcf2);
}

void BM_Bzip2Decompress(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input(static_cast<int>(state.range(0)));
    std::vector<char> packed(input.size() * 2);
    unsigned int packedSize = static_cast<unsigned int>(packed.size());
    // packedSize holds the capacity on entry and the packed length on return. Level 9 selects 900k
    // blocks, and the final 0 selects the default work factor.
    BZ2_bzBuffToBuffCompress(packed.data(), &packedSize,
                             const_cast<char*>(reinterpret_cast<const char*>(input.data())),
                             static_cast<unsigned int>(input.size()), 9, 0, 0);
    std::vector<char> out(input.size());
    for (auto _ : state) {
        // The call overwrites outSize with the decoded length, so the capacity is set again for
        // each iteration.
        unsigned int outSize = static_cast<unsigned int>(out.size());
        benchmark::DoNotOptimize(
            BZ2_bzBuffToBuffDecompress(out.data(), &outSize, packed.data(), packedSize, 0, 0));
    }
    // The cast matters where char is signed: a byte of 0xFF would read as -1 and never equal 255.
    if (!std::equal(out.begin(), out.end(), input.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
        state.SkipWithError("decompressed bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(packedSize) + " bytes packed");
}

void BM_GceLzpDecode(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input(static_cast<int>(state.range(0)));
    // GCE blocks hold at most 256 KiB: four blocks per MiB.
    std::vector<std::vector<uint8_t>> blocks;
    size_t packedSize = 0;
    // For 1 MiB this steps through offsets 0, 256, 512 and 768 KiB; the min would shorten the last
    // block if the size were not a multiple of 256 KiB.
    for (size_t at = 0; at < input.size(); at += 256u << 10) {
        blocks.push_back(archive_writer::EncodeGceBlock(
            std::span<const uint8_t>(input).subspan(at, std::min<size_t>(256u << 10, input.size() - at)),
            true));
        packedSize += blocks.back().size();
    }
    std::vector<uint8_t> out(kOrbGceBufferSize);
    std::vector<int32_t> matches(65536);
    size_t at = 0;
    // The check runs before timing because every block decodes to the start of the same buffer;
    // after the timed loop only the last block would be left to compare.
    for (const std::vector<uint8_t>& block : blocks) {
        const uint32_t n =
            OrbGceDecodeLzp(block.data(), block.size(), out.data(), out.size(), matches.data());
        if (!std::equal(out.begin(), out.begin() + n, input.begin() + static_cast<ptrdiff_t>(at))) {
            state.SkipWithError("decoded bytes differ");
            return;
        }
        // The decoded length, not a fixed 256 KiB, moves the position in the input that the next
        // block is compared with.
        at += n;
    }
    for (auto _ : state) {
        // One iteration decodes all the blocks, which makes input.size() the right byte count per
        // iteration.
        for (const std::vector<uint8_t>& block : blocks) {
            benchmark::DoNotOptimize(
                OrbGceDecodeLzp(block.data(), block.size(), out.data(), out.size(), matches.data()));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(packedSize) + " bytes packed");
}

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input(static_cast<int>(state.range(0)));
    // The worst-case size, so compress2 cannot run out of room. It then replaces packedSize with
    // the real length, while the vector keeps its full size.
    uLongf packedSize = compressBound(static_cast<uLong>(input.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, input.data(), static_cast<uLong>(input.size()), 6);
    std::vector<Bytef> out(input.size());
    for (auto _ : state) {
        // As with bzip2, the capacity goes in and the decoded length comes out, so it is renewed
        // for each iteration.
        uLongf outSize = static_cast<uLongf>(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
    }
    if (out != input) state.SkipWithError("inflated bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(packedSize) + " bytes packed");
}

void BM_OrbCrc32(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input(0);
    OrbCrc32 crc;
    // zlib's crc32 takes 0 as the starting value of a new checksum, so both sides cover the same
    // bytes from a fresh state.
    if (crc.Compute(input.data(), input.size()) != crc32(0, input.data(), static_cast<uInt>(input.size())))
        state.SkipWithError("CRC differs from zlib's");
    for (auto _ : state) benchmark::DoNotOptimize(crc.Compute(input.data(), input.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const std::vector<uint8_t>& input = Input(0);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, input.data(), static_cast<uInt>(input.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// The argument reaches the benchmark as state.range(0): 0 selects the text input, 1 the picture.
// The CRC benchmarks take none, as they use the text input only.
BENCHMARK(BM_Gcf1Decode)->Arg(0)->Arg(1);
BENCHMARK(BM_Gcf2Decode)->Arg(0)->Arg(1);
BENCHMARK(BM_Bzip2Decompress)->Arg(0)->Arg(1);
BENCHMARK(BM_GceLzpDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);
BENCHMARK(BM_OrbCrc32);
BENCHMARK(BM_ZlibCrc32);

}  // namespace
