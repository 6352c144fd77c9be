/*
 * Encodes generated signals to Ogg in memory, decodes them with TOggDecoder and compares samples,
 * format and length with the source. A decoder is bound to a stream and initialised, then read
 * until it returns fewer bytes than asked for; DecodeAll does this for the tests. Other cases
 * cover junk before the first page, input without a page, chained streams and a file cut short.
 */
#include "sound_input/sound/ogg_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "foundation/core/stream.h"
#include "tests/support/ogg_fixtures.h"
#include "tests/support/sound_fixtures.h"

namespace {

// Decodes the whole image, asking for `piece` bytes at a time.
std::vector<int16_t> DecodeAll(const std::string& image, uint32_t piece, TWaveFormat* format = nullptr) {
    TMemoryStream stream(image.data(), static_cast<uint32_t>(image.size()));
    TOggDecoder decoder;
    decoder.Bind(&stream);
    // Init answers true even when the stream holds no page; HasFormat is what tells the two apart.
    EXPECT_TRUE(decoder.Init());
    std::vector<int16_t> samples;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        const uint32_t got = decoder.Read(buffer.data(), piece);
        for (uint32_t i = 0; i + 1 < got; i += 2)
            samples.push_back(static_cast<int16_t>(LoadLe16(&buffer[i])));
        // The end is a short read, so piece must be even and above zero: an odd one would split a
        // sample, and zero would never be short. With 40000 bytes in pieces of 2, the last read
        // returns 0.
        if (got < piece) break;
    }
    if (format != nullptr) *format = decoder.HasFormat() ? decoder.GetFormat() : TWaveFormat{};
    return samples;
}

// decoded must not be empty, which would divide by zero, nor longer than original, which is
// indexed by the same i.
double RmsDifference(const std::vector<int16_t>& decoded, const std::vector<float>& original) {
    double sum = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double d = decoded[i] - original[i] * 32767.0;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(decoded.size()));
}

struct ToneCase {
    uint16_t channels;
    long rate;
    uint32_t frames;
};

TEST(OggSource, DecodesTonesToTheirFormatAndLength) {
    for (const ToneCase& c : {ToneCase{1, 22050, 22050}, ToneCase{2, 44100, 30000}, ToneCase{2, 8000, 777}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> tone =
            fixtures::SineFloats(c.frames, c.channels, static_cast<uint32_t>(c.rate), 440, 0.5);
        const std::string ogg = fixtures::EncodeOgg(tone, c.channels, c.rate);
        ASSERT_FALSE(ogg.empty());
        TWaveFormat format;
        const std::vector<int16_t> samples = DecodeAll(ogg, 16384, &format);
        EXPECT_EQ(format.formatTag, TWaveFormat::kPcm);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(format.blockAlign, 2 * c.channels);
        EXPECT_EQ(format.avgBytesPerSec, static_cast<uint32_t>(c.rate) * 2 * c.channels);
        // A frame holds one sample per channel: 30000 stereo frames are 60000 samples. The sizes
        // have to match before RmsDifference may index both.
        ASSERT_EQ(samples.size(), tone.size());
        // Lossy, but close to the tone (a half-scale tone has an RMS of about 11600).
        EXPECT_LT(RmsDifference(samples, tone), 600.0);
    }
}

TEST(OggSource, PiecesOfAnySizeGiveTheSameSamples) {
    const std::string ogg = fixtures::EncodeOgg(fixtures::SineFloats(10000, 2, 44100, 1000, 0.3), 2, 44100);
    const std::vector<int16_t> whole = DecodeAll(ogg, 1 << 20);
    ASSERT_EQ(whole.size(), 20000u);
    EXPECT_EQ(DecodeAll(ogg, 2), whole);
    // 8190 is no multiple of the 4-byte stereo frame, so reads end between left and right.
    EXPECT_EQ(DecodeAll(ogg, 8190), whole);

    // A null buffer skips; Init starts over from the beginning of the stream.
    TMemoryStream stream(ogg.data(), static_cast<uint32_t>(ogg.size()));
    TOggDecoder decoder;
    decoder.Bind(&stream);
    ASSERT_TRUE(decoder.Init());
    // 4000 bytes are 2000 samples, or 1000 stereo frames, so the next sample is whole[2000].
    EXPECT_EQ(decoder.Read(nullptr, 4000), 4000u);
    int16_t next[2];
    ASSERT_EQ(decoder.Read(next, 4), 4u);
    EXPECT_EQ(next[0], whole[2000]);
    ASSERT_TRUE(decoder.Init());
    ASSERT_EQ(decoder.Read(next, 4), 4u);
    EXPECT_EQ(next[0], whole[0]);
}

TEST(OggSource, FullScaleSamplesClip) {
    // A full-scale square wave overshoots after lossy coding: the peaks clip to the 16-bit limits.
    std::vector<float> square;
    for (int i = 0; i < 20000; ++i) square.push_back((i / 50) % 2 == 0 ? 1.0f : -1.0f);
    const std::vector<int16_t> samples = DecodeAll(fixtures::EncodeOgg(square, 1, 44100), 16384);
    ASSERT_EQ(samples.size(), square.size());
    // Without the clipping a value such as 33000 would wrap to -32536.
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
}

TEST(OggSource, FindsTheFirstPageAfterMoreThanAReadOfJunk) {
    const std::string ogg = fixtures::EncodeOgg(fixtures::SineFloats(5000, 1, 22050, 300, 0.5), 1, 22050);
    const std::vector<int16_t> plain = DecodeAll(ogg, 16384);
    ASSERT_EQ(plain.size(), 5000u);
    // 6000 bytes without a page: the first 4096-byte read holds none.
    std::string junk(6000, '\0');
    // Neighbouring bytes here differ, so the double g of a page's pattern cannot occur by chance.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7 + 3) % 251);
    EXPECT_EQ(DecodeAll(junk + ogg, 16384), plain);
    // Far more junk than a decoder library searches on its own, with a false start in it.
    std::string far(200000, 'O');
    // Three letters of the pattern and then another O, lying across the 4096 boundary: the search
    // must drop the partial match and go on.
    far.replace(4094, 3, "Ogg");
    EXPECT_EQ(DecodeAll(far + ogg, 16384), plain);
    // The first page's pattern split between two reads of the search.
    EXPECT_EQ(DecodeAll(std::string(4094, 'x') + ogg, 16384), plain);
}

TEST(OggSource, WithoutAPageThereIsNoSound) {
    // The last image has the pattern but stops after 7 bytes, inside the page header. Its length
    // is passed because the literal holds zero bytes.
    for (const std::string& image :
         {std::string(), std::string(10000, 'x'), fixtures::PcmWave({1, 2, 3, 4}, 2, 44100),
          std::string("OggS\0\0\0", 7)}) {
        TWaveFormat format;
        EXPECT_TRUE(DecodeAll(image, 16384, &format).empty());
        EXPECT_EQ(format.channels, 0);
    }
    // Unbound, nothing is read at all.
    TOggDecoder decoder;
    EXPECT_FALSE(decoder.Init());
    EXPECT_EQ(decoder.Read(nullptr, 100), 0u);
}

TEST(OggSource, OnlyTheFirstStreamOfAChainIsDecoded) {
    const std::string first =
        fixtures::EncodeOgg(fixtures::SineFloats(3000, 1, 22050, 440, 0.5), 1, 22050, 0.4f, 1);
    const std::string second =
        fixtures::EncodeOgg(fixtures::SineFloats(9000, 2, 44100, 880, 0.5), 2, 44100, 0.4f, 2);
    TWaveFormat format;
    // Decoding on into the second stream would give 3000 + 18000 samples and a change from mono to
    // stereo.
    EXPECT_EQ(DecodeAll(first + second, 16384, &format).size(), 3000u);
    EXPECT_EQ(format.channels, 1);
}

TEST(OggSource, TruncatedFileEndsEarlyWithoutFailing) {
    const std::string ogg = fixtures::EncodeOgg(fixtures::NoiseFloats(40000, 2, 0.5), 2, 44100);
    const std::vector<int16_t> whole = DecodeAll(ogg, 16384);
    ASSERT_EQ(whole.size(), 80000u);
    const std::vector<int16_t> samples = DecodeAll(ogg.substr(0, ogg.size() / 2), 16384);
    ASSERT_GT(samples.size(), 0u);
    // The size checks come first, so the comparison stays within whole. What was decoded must be
    // its exact beginning, not just shorter.
    ASSERT_LT(samples.size(), 80000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), whole.begin()));
}

}  // namespace
