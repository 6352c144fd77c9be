#include "sound_input/sound/pcm_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/byte_order.h"
#include "sound_input/sound/adpcm_decoder.h"
#include "tests/support/sound_fixtures.h"

namespace {

const TWaveFormat kOutput = TWaveFormat::Pcm(44100, 16, 2);

TWaveFormat ImaFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign) {
    TWaveFormat format;
    format.formatTag = TWaveFormat::kImaAdpcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = blockAlign;
    format.avgBytesPerSec = rate * blockAlign / 505;
    format.bitsPerSample = 4;
    format.extraSize = 2;
    const uint32_t frames = (blockAlign - 4u * channels) / (4u * channels) * 8 + 1;
    format.extra = {static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8)};
    return format;
}

// Microsoft ADPCM with the seven standard coefficient pairs.
TWaveFormat MsFormat(uint16_t channels, uint32_t rate, uint16_t blockAlign) {
    TWaveFormat format;
    format.formatTag = TWaveFormat::kMsAdpcm;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.blockAlign = blockAlign;
    format.avgBytesPerSec = rate * blockAlign / 500;
    format.bitsPerSample = 4;
    const uint32_t frames = (blockAlign - 7u * channels) * 2 / channels + 2;
    std::string extra;
    AppendLe16(extra, static_cast<uint16_t>(frames));
    AppendLe16(extra, 7);
    for (int16_t c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) {
        AppendLe16(extra, static_cast<uint16_t>(c));
    }
    format.extra.assign(extra.begin(), extra.end());
    format.extraSize = static_cast<uint16_t>(extra.size());
    return format;
}

// The "fmt " chunk bytes of a format with extra bytes.
std::string FormatChunk(const TWaveFormat& format) {
    std::string out;
    AppendLe16(out, format.formatTag);
    AppendLe16(out, format.channels);
    AppendLe32(out, format.samplesPerSec);
    AppendLe32(out, format.avgBytesPerSec);
    AppendLe16(out, format.blockAlign);
    AppendLe16(out, format.bitsPerSample);
    AppendLe16(out, format.extraSize);
    return out + std::string(format.extra.begin(), format.extra.end());
}

std::string Count(uint32_t frames) {
    std::string out;
    AppendLe32(out, frames);
    return out;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// One IMA block per channel layout: predictor 0, step index 0 on each channel. Nibbles 4, 4, ...
// step up by 7, 10, 12, 14, 18, 21, 25, 31; nibbles 7, 0, 0, ... (low nibble first) give 11, 2, 1,
// 1, ... as the step index falls back.
const std::vector<int16_t> kImaRising = {0, 7, 17, 29, 43, 61, 82, 107, 138};
const std::vector<int16_t> kImaLowFirst = {0, 11, 13, 14, 15, 16, 17, 18, 19};

// Opens a reader on a wave image and a converter to the output format on it.
struct Conversion {
    explicit Conversion(const std::string& file, uint32_t destinationBytes = 0) : image(file) {
        opened = reader.OpenMemory(reinterpret_cast<const uint8_t*>(image.data()),
                                   static_cast<uint32_t>(image.size()));
        converter.SetReader(&reader);
        converter.SetDestinationFormat(kOutput);
        converter.SetDestinationBufferSize(destinationBytes);
        opened = opened && converter.Open(0);
    }
    // Converts everything, asking for `piece` bytes at a time.
    std::vector<int16_t> All(uint32_t piece) {
        std::vector<int16_t> samples;
        std::vector<uint8_t> buffer(piece);
        for (int guard = 0; guard < 100000; ++guard) {
            const uint32_t got = converter.Convert(buffer.data(), piece);
            for (uint32_t i = 0; i + 1 < got; i += 2)
                samples.push_back(static_cast<int16_t>(LoadLe16(&buffer[i])));
            if (got < piece) break;
        }
        return samples;
    }
    std::string image;
    TWaveReader reader;
    TAcmReaderConverter converter;
    bool opened = false;
};

TEST(PcmConverter, SameRateStereoPassesThroughInAnyPieces) {
    const std::vector<int16_t> samples = fixtures::Ramp(20000, 2);
    for (uint32_t piece : {4u, 1000u, 33076u, 100000u}) {
        SCOPED_TRACE(piece);
        Conversion c(fixtures::PcmWave(samples, 2, 44100));
        ASSERT_TRUE(c.opened);
        EXPECT_EQ(c.converter.GetDestinationBufferSize(), 33076u);
        EXPECT_EQ(c.All(piece), samples);
        EXPECT_EQ(c.converter.GetConsumed(), samples.size() * 2);
        EXPECT_EQ(c.converter.GetPending(), 0u);
        EXPECT_EQ(c.converter.Convert(nullptr, 4), 0u);
    }
}

TEST(PcmConverter, EightBitMonoBecomesSixteenBitStereo) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 2 == 0 ? 0xC0 : 0x40);
    Conversion c(fixtures::WaveFile({{"fmt ", fixtures::FormatBytes(1, 1, 44100, 8)}, {"data", bytes}}));
    ASSERT_TRUE(c.opened);
    const std::vector<int16_t> out = c.All(512);
    ASSERT_EQ(out.size(), 2000u);
    for (size_t i = 0; i < out.size(); i += 2) {
        const int16_t expected = (i / 2) % 2 == 0 ? 16384 : -16384;
        ASSERT_EQ(out[i], expected) << i;
        ASSERT_EQ(out[i + 1], expected) << i;
    }
}

TEST(PcmConverter, UpsamplingInterpolatesBetweenFrames) {
    // 22050 Hz to 44100 Hz: every second output frame lies halfway between two input frames.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 5000; ++i) {
        ramp.push_back(static_cast<int16_t>(i * 4));
        ramp.push_back(static_cast<int16_t>(-i * 4));
    }
    // A small destination buffer makes frames wait as leftover between conversions.
    Conversion c(fixtures::PcmWave(ramp, 2, 22050), 4000);
    ASSERT_TRUE(c.opened);
    const std::vector<int16_t> out = c.All(1234);
    // Every input frame but the last yields two output frames.
    ASSERT_EQ(out.size(), 2u * 2 * 4999);
    for (size_t frame = 0; frame < out.size() / 2; ++frame) {
        const int expected = static_cast<int>(frame) * 2;
        ASSERT_EQ(out[2 * frame], expected) << frame;
        ASSERT_EQ(out[2 * frame + 1], -expected) << frame;
    }
    EXPECT_EQ(c.converter.GetConsumed(), ramp.size() * 2);
}

TEST(PcmConverter, DownsamplingKeepsTheLength) {
    Conversion c(fixtures::PcmWave(std::vector<int16_t>(96000, 1000), 1, 48000));
    ASSERT_TRUE(c.opened);
    const std::vector<int16_t> out = c.All(4096);
    // Two seconds at 48 kHz are two seconds at 44.1 kHz, give or take the held-back frame.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 88200.0, 2.0);
    for (int16_t sample : out) ASSERT_EQ(sample, 1000);
}

TEST(PcmConverter, RefusesWhatItCannotConvert) {
    TAcmConverter converter;
    converter.SetDestinationFormat(kOutput);
    TWaveFormat mp3;
    mp3.formatTag = 0x55;
    mp3.channels = 2;
    mp3.samplesPerSec = 44100;
    mp3.avgBytesPerSec = 16000;
    mp3.blockAlign = 1;
    TWaveFormat ima3 = ImaFormat(1, 22050, 256);
    ima3.bitsPerSample = 3;
    TWaveFormat imaOddBlock = ImaFormat(2, 22050, 258);
    TWaveFormat msNoTable = MsFormat(1, 22050, 64);
    msNoTable.extra.resize(10);
    for (const TWaveFormat& source :
         {mp3, ima3, imaOddBlock, msNoTable, TWaveFormat::Pcm(22050, 24, 2), TWaveFormat::Pcm(22050, 16, 3),
          TWaveFormat::Pcm(22050, 16, 0), TWaveFormat::Pcm(0, 16, 2)}) {
        converter.SetSourceFormat(source);
        EXPECT_FALSE(converter.Open(0));
        EXPECT_FALSE(converter.IsOpen());
        EXPECT_EQ(converter.Convert(nullptr, 100), 0u);
    }
    // The base class has no source: it opens but delivers nothing.
    converter.SetSourceFormat(TWaveFormat::Pcm(22050, 16, 1));
    converter.SetSourceTotal(1000);
    ASSERT_TRUE(converter.Open(0));
    EXPECT_EQ(converter.Convert(nullptr, 100), 0u);
    converter.Close();
    converter.Close();
}

TEST(PcmConverter, DecodesImaAdpcmBlocks) {
    // Mono: 4 header bytes and 4 data bytes, nine frames a block.
    const TWaveFormat mono = ImaFormat(1, 44100, 8);
    std::vector<int16_t> out(9);
    ASSERT_EQ(DecodeAdpcmBlock(
                  mono, reinterpret_cast<const uint8_t*>(Bytes({0, 0, 0, 0, 0x44, 0x44, 0x44, 0x44}).data()),
                  8, out.data()),
              9u);
    EXPECT_EQ(out, kImaRising);
    ASSERT_EQ(
        DecodeAdpcmBlock(mono, reinterpret_cast<const uint8_t*>(Bytes({0, 0, 0, 0, 0x07, 0, 0, 0}).data()), 8,
                         out.data()),
        9u);
    EXPECT_EQ(out, kImaLowFirst);

    // Stereo: both headers, then 4 bytes of the left channel and 4 of the right.
    const TWaveFormat stereo = ImaFormat(2, 44100, 16);
    const std::string block = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x44, 0x44, 0x44, 0x07, 0, 0, 0});
    std::vector<int16_t> both(18);
    ASSERT_EQ(DecodeAdpcmBlock(stereo, reinterpret_cast<const uint8_t*>(block.data()), 16, both.data()), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(both[2 * i], kImaRising[i]);
        EXPECT_EQ(both[2 * i + 1], kImaLowFirst[i]);
    }
    // Too short for the headers: nothing.
    EXPECT_EQ(DecodeAdpcmBlock(stereo, reinterpret_cast<const uint8_t*>(block.data()), 7, both.data()), 0u);
}

TEST(PcmConverter, DecodesMicrosoftAdpcmBlocks) {
    // Mono, one data byte: the older sample, the newer one, then the high nibble first.
    const TWaveFormat mono = MsFormat(1, 44100, 8);
    std::vector<int16_t> out(4);
    // Coefficients (256, 0) repeat the last sample: 100 + 1 * 16, then 116 + 2 * 16.
    std::string block = Bytes({0, 16, 0, 100, 0, 50, 0, 0x12});
    ASSERT_EQ(DecodeAdpcmBlock(mono, reinterpret_cast<const uint8_t*>(block.data()), 8, out.data()), 4u);
    EXPECT_EQ(out, (std::vector<int16_t>{50, 100, 116, 148}));
    // Coefficients (512, -256) extrapolate: 2 * 100 - 50 - 16 = 134, then 2 * 134 - 100 + 0.
    block = Bytes({1, 16, 0, 100, 0, 50, 0, 0xF0});
    ASSERT_EQ(DecodeAdpcmBlock(mono, reinterpret_cast<const uint8_t*>(block.data()), 8, out.data()), 4u);
    EXPECT_EQ(out, (std::vector<int16_t>{50, 100, 134, 168}));
    // A coefficient index beyond the table takes its last pair instead of reading past it.
    block[0] = static_cast<char>(200);
    EXPECT_EQ(DecodeAdpcmBlock(mono, reinterpret_cast<const uint8_t*>(block.data()), 8, out.data()), 4u);

    // Stereo: the nibbles alternate between the channels.
    const TWaveFormat stereo = MsFormat(2, 44100, 15);
    const std::string both = Bytes({0, 0, 16, 0, 16, 0, 100, 0, 200, 0, 50, 0, 150, 0, 0x12});
    std::vector<int16_t> frames(6);
    ASSERT_EQ(DecodeAdpcmBlock(stereo, reinterpret_cast<const uint8_t*>(both.data()), 15, frames.data()), 3u);
    EXPECT_EQ(frames, (std::vector<int16_t>{50, 150, 100, 200, 116, 232}));
}

TEST(PcmConverter, ConvertsAdpcmFilesToTheirFactLength) {
    // Three IMA blocks, the last one short (a header and one group: nine frames), and a "fact" count
    // that leaves out the padding of the last block.
    const TWaveFormat ima = ImaFormat(1, 44100, 12);
    std::string data;
    for (int i = 0; i < 2; ++i) data += Bytes({0, 0, 0, 0, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44});
    data += Bytes({0, 0, 0, 0, 0x44, 0x44, 0x44, 0x44});
    Conversion c(
        fixtures::WaveFile({{"fmt ", FormatChunk(ima)}, {"fact", Count(17 + 17 + 5)}, {"data", data}}));
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(c.reader.GetFrames(), 39);
    const std::vector<int16_t> out = c.All(100);
    ASSERT_EQ(out.size(), 39u * 2);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(out[2 * i], kImaRising[i]);
        EXPECT_EQ(out[2 * i + 1], kImaRising[i]);
        EXPECT_EQ(out[2 * (17 + i)], kImaRising[i]);
    }
    EXPECT_EQ(out[2 * 38], kImaRising[4]);

    // Microsoft ADPCM at half the rate: twice as many output frames, less the held-back one.
    const TWaveFormat ms = MsFormat(2, 22050, 64);
    std::string msData;
    for (int i = 0; i < 10; ++i)
        msData += Bytes({0, 0, 16, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + std::string(50, '\x11');
    Conversion m(fixtures::WaveFile({{"fmt ", FormatChunk(ms)}, {"fact", Count(10 * 52)}, {"data", msData}}));
    ASSERT_TRUE(m.opened);
    EXPECT_EQ(m.All(4096).size(), 2u * (2 * 520 - 2));
}

}  // namespace
