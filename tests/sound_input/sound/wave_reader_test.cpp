/*
 * Builds RIFF/WAVE images in memory and checks what the wave reader accepts, what it refuses and
 * how it moves through the sound data. Two tables drive the broad tests: layouts that must open,
 * each also run through the free-standing memory walk, and broken images that must leave the
 * reader closed. The remaining tests fix the stored size of the format block, the optional outputs
 * of the walk, byte-exact reads, skips and seeks, and the three ways of opening: memory, file name
 * and stream.
 */
#include "sound_input/sound/wave_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/core/stream.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using fixtures::FormatBytes;
using fixtures::WaveChunk;
using fixtures::WaveFile;

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}
uint32_t Size(const std::string& s) {
    return static_cast<uint32_t>(s.size());
}
// The 4-byte frame count of a "fact" chunk.
std::string Count(uint32_t frames) {
    std::string out;
    AppendLe32(out, frames);
    return out;
}

// Reads the whole data chunk through the reader.
std::string ReadAll(TWaveReader& reader) {
    // The string is shrunk to the count Read returns, so a short read shows up as a length
    // mismatch in the caller instead of as trailing zeros. It expects a reader still at the start
    // of its data, as just after an open.
    std::string out(reader.GetDataSize(), '\0');
    out.resize(reader.Read(out.data(), Size(out)));
    return out;
}

// The tables fill this by position, so the field order matters. formatBytes is the size of the
// format block as the reader stores it, which can exceed the size in the file: a 16-byte chunk
// counts as 18 here.
struct LayoutCase {
    const char* name;
    std::string file;
    std::string data;
    uint16_t channels;
    uint32_t rate;
    int32_t frames;
    size_t formatBytes;
};

std::vector<LayoutCase> LayoutCases() {
    const std::string pcm = fixtures::Pcm16(fixtures::Ramp(30, 2));
    const std::string odd = "abc";
    std::vector<LayoutCase> cases;
    // 30 stereo frames of 16 bits take 4 bytes each, so the data chunk has 120 bytes.
    cases.push_back({"plain", fixtures::PcmWave(fixtures::Ramp(30, 2), 2, 22050), pcm, 2, 22050, 30, 18});
    // Chunks before "fmt " and an odd-sized one before "data": the walk must step over the pad byte.
    cases.push_back({"chunks before fmt and an odd chunk before data",
                     WaveFile({{"LIST", std::string(10, 'L')},
                               {"fmt ", FormatBytes(1, 2, 22050, 16)},
                               {"junk", odd},
                               {"data", pcm}}),
                     pcm, 2, 22050, 30, 18});
    // An odd-sized data chunk at the very end of the file without its pad byte.
    {
        // Three 8-bit mono frames make an odd chunk. The byte dropped from the end is only the
        // pad, so all three frames are still expected.
        std::string file = WaveFile({{"fmt ", FormatBytes(1, 1, 11025, 8)}, {"data", "\x80\x81\x82"}});
        file.pop_back();
        cases.push_back({"odd last chunk without its pad byte", file, "\x80\x81\x82", 1, 11025, 3, 18});
    }
    cases.push_back(
        {"18-byte fmt with extra size 0",
         WaveFile({{"fmt ", FormatBytes(1, 1, 8000, 16, 18)}, {"data", fixtures::Pcm16({1, 2, 3})}}),
         fixtures::Pcm16({1, 2, 3}), 1, 8000, 3, 18});
    // The whole chunk size decides what is kept: 40 bytes stay 40, although the extra size read
    // from the format is still expected to be 0.
    cases.push_back({"40-byte fmt is kept whole",
                     WaveFile({{"fmt ", FormatBytes(1, 1, 8000, 16, 40)}, {"data", fixtures::Pcm16({1, 2})}}),
                     fixtures::Pcm16({1, 2}), 1, 8000, 2, 40});
    // A "fact" count smaller than the data is believed (the data may carry padding).
    cases.push_back({"fact before data",
                     WaveFile({{"fmt ", FormatBytes(1, 2, 22050, 16)}, {"fact", Count(20)}, {"data", pcm}}),
                     pcm, 2, 22050, 20, 18});
    // The second "fmt " and "data" chunks are ignored.
    cases.push_back({"first fmt and data win",
                     WaveFile({{"fmt ", FormatBytes(1, 2, 22050, 16)},
                               {"data", pcm},
                               {"fmt ", FormatBytes(1, 1, 8000, 8)},
                               {"data", "zz"}}),
                     pcm, 2, 22050, 30, 18});
    return cases;
}

TEST(WaveReader, ReadsEveryChunkLayout) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        TWaveReader reader;
        ASSERT_TRUE(reader.OpenMemory(Bytes(c.file), Size(c.file)));
        ASSERT_NE(reader.GetFormat(), nullptr);
        EXPECT_EQ(reader.GetFormat()->channels, c.channels);
        EXPECT_EQ(reader.GetFormat()->samplesPerSec, c.rate);
        EXPECT_EQ(reader.GetFormat()->extraSize, 0);
        EXPECT_EQ(reader.GetFormatBytes().size(), c.formatBytes);
        EXPECT_EQ(reader.GetFrames(), c.frames);
        EXPECT_EQ(reader.GetDataSize(), c.data.size());
        // Comparing the bytes, not just the size, catches a reader that starts at the wrong chunk
        // or runs on into the next one.
        EXPECT_EQ(ReadAll(reader), c.data);

        // The memory walk finds the same format and data.
        const uint8_t* format = nullptr;
        uint32_t formatSize = 0;
        const uint8_t* data = nullptr;
        uint32_t dataSize = 0;
        ASSERT_TRUE(WalkWaveImage(Bytes(c.file), Size(c.file), &format, &formatSize, &data, &dataSize));
        // The walk reports the format size as found, which varies between the cases, so it has to
        // be passed on together with the pointer.
        EXPECT_EQ(TWaveFormat::FromBytes(format, formatSize).samplesPerSec, c.rate);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), dataSize), c.data);
    }
}

TEST(WaveReader, SixteenByteFormatIsStoredInEighteenBytes) {
    const std::string file = fixtures::PcmWave({5, 6}, 1, 44100);
    TWaveReader reader;
    ASSERT_TRUE(reader.OpenMemory(Bytes(file), Size(file)));
    // The two added bytes, 16 and 17, are the extra-size field that a 16-byte chunk lacks. They
    // must be zero so that the block reads as a format with nothing after it.
    ASSERT_EQ(reader.GetFormatBytes().size(), 18u);
    EXPECT_EQ(reader.GetFormatBytes()[16], 0);
    EXPECT_EQ(reader.GetFormatBytes()[17], 0);
    EXPECT_EQ(reader.GetFormat()->bitsPerSample, 16);
}

TEST(WaveReader, WalkAnswersOnlyWhatIsAskedFor) {
    const std::string noData = WaveFile({{"fmt ", FormatBytes(1, 1, 8000, 16)}});
    const uint8_t* format = nullptr;
    // A null output means that part is not wanted: the missing data chunk does not matter here,
    // and the format pointer may be asked for without its size.
    EXPECT_TRUE(WalkWaveImage(Bytes(noData), Size(noData), &format, nullptr, nullptr, nullptr));
    EXPECT_NE(format, nullptr);
    const uint8_t* data = nullptr;
    EXPECT_FALSE(WalkWaveImage(Bytes(noData), Size(noData), nullptr, nullptr, &data, nullptr));
    // A format chunk of 12 bytes fails the walk even though only the data is asked for, so a null
    // format output does not switch off the check of its length.
    const std::string shortFormat = WaveFile({{"fmt ", std::string(12, '\1')}, {"data", "ab"}});
    EXPECT_FALSE(WalkWaveImage(Bytes(shortFormat), Size(shortFormat), nullptr, nullptr, &data, nullptr));
}

struct BadCase {
    const char* name;
    std::string file;
};

std::vector<BadCase> BadCases() {
    // 16 mono frames of 16 bits, 32 bytes in all; the sizes and counts that lie below are measured
    // against this.
    const std::string pcm = fixtures::Pcm16(fixtures::Ramp(16, 1));
    const std::string fmt = FormatBytes(1, 1, 22050, 16);
    std::vector<BadCase> cases;
    cases.push_back({"not RIFF", "RIFX" + WaveFile({{"fmt ", fmt}, {"data", pcm}}).substr(4)});
    {
        std::string file = WaveFile({{"fmt ", fmt}, {"data", pcm}});
        // The form type follows the 4-byte RIFF tag and the 4-byte size, hence offset 8.
        file.replace(8, 4, "AVI ");
        cases.push_back({"not WAVE", file});
    }
    cases.push_back({"too short for a header", "RIFF\4\0\0\0WAV"});
    cases.push_back({"no fmt", WaveFile({{"data", pcm}})});
    cases.push_back({"no data", WaveFile({{"fmt ", fmt}})});
    // Twelve bytes end just before the block align field, which occupies bytes 12 and 13.
    cases.push_back({"fmt shorter than 14 bytes", WaveFile({{"fmt ", fmt.substr(0, 12)}, {"data", pcm}})});
    // Truncated: the data chunk says more than the file holds.
    {
        std::string file = WaveFile({{"fmt ", fmt}, {"data", pcm}});
        // The chunk still declares 32 bytes while only 26 remain.
        file.resize(file.size() - 6);
        cases.push_back({"truncated data", file});
    }
    // With the RIFF size inflated too, a check of the chunk against the RIFF size alone would
    // pass; the real length of the image has to be the limit.
    cases.push_back({"data size lies beyond the file, RIFF size too",
                     WaveFile({{"fmt ", fmt}, {"data", pcm, 0x7FFFFFF0}}, 0x7FFFFFFF)});
    cases.push_back({"data size lies beyond the file", WaveFile({{"fmt ", fmt}, {"data", pcm, 4096}})});
    cases.push_back({"fmt size lies", WaveFile({{"fmt ", fmt, 0x10000}, {"data", pcm}}, 0x7FFFFFFF)});
    // The data holds 32 / 2 = 16 frames, so 17 is the smallest count that is too large.
    cases.push_back({"fact says more frames than the data holds",
                     WaveFile({{"fmt ", fmt}, {"fact", Count(17)}, {"data", pcm}})});
    cases.push_back(
        {"fact too short", WaveFile({{"fmt ", fmt}, {"fact", std::string(2, '\1')}, {"data", pcm}})});
    cases.push_back(
        {"compressed without fact",
         WaveFile({{"fmt ", FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01")}, {"data", pcm}})});
    // One channel of 16 bits needs a block align of 2, not 65535.
    cases.push_back({"block align not that of the samples",
                     WaveFile({{"fmt ", FormatBytes(1, 1, 22050, 16, 16, 0xFFFF)}, {"data", pcm}})});
    {
        std::string zeroAlign = fmt;
        zeroAlign[12] = zeroAlign[13] = '\0';
        cases.push_back({"block align 0", WaveFile({{"fmt ", zeroAlign}, {"data", pcm}})});
    }
    // Block align and byte rate are given explicitly, so neither of them is zero beside the zero
    // channel count.
    cases.push_back(
        {"channels 0", WaveFile({{"fmt ", FormatBytes(1, 0, 22050, 16, 16, 2, 44100)}, {"data", pcm}})});
    cases.push_back({"rate 0", WaveFile({{"fmt ", FormatBytes(1, 1, 0, 16, 16, 2, 2)}, {"data", pcm}})});
    // The rate fits the unsigned 32-bit field but exceeds the signed maximum of 2147483647, and
    // its byte rate at 2 bytes a frame, 6000000000, does not fit 32 bits at all.
    cases.push_back({"absurd rate", WaveFile({{"fmt ", FormatBytes(1, 1, 3000000000u, 16)}, {"data", pcm}})});
    {
        std::string noRate = fmt;
        // Bytes 8 to 11 hold the byte rate; the sample rate before them stays 22050.
        noRate[8] = noRate[9] = noRate[10] = noRate[11] = '\0';
        cases.push_back({"byte rate 0", WaveFile({{"fmt ", noRate}, {"data", pcm}})});
    }
    cases.push_back(
        {"PCM bits 12", WaveFile({{"fmt ", FormatBytes(1, 1, 22050, 12, 16, 2)}, {"data", pcm}})});
    // A compressed format whose extra size claims bytes the chunk does not hold.
    {
        std::string ima = FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01");
        // Byte 16 is the low byte of the extra size, which becomes 64, while a 20-byte chunk has
        // only 2 bytes after the 18-byte header. The fact count and the data are kept plausible.
        ima[16] = '\x40';
        cases.push_back({"extra size beyond the chunk",
                         WaveFile({{"fmt ", ima}, {"fact", Count(16)}, {"data", std::string(256, '\0')}})});
    }
    // One IMA block of 256 bytes holds 505 frames: a "fact" of 506 lies.
    cases.push_back({"ADPCM fact beyond its blocks",
                     WaveFile({{"fmt ", FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01")},
                               {"fact", Count(506)},
                               {"data", std::string(256, '\0')}})});
    return cases;
}

TEST(WaveReader, RejectsBrokenAndLyingFiles) {
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        TWaveReader reader;
        EXPECT_FALSE(reader.OpenMemory(Bytes(c.file), Size(c.file)));
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetFormat(), nullptr);
        // On an open reader a null buffer skips bytes and returns how many, so the 0 shows that
        // nothing is left to move through after a failed open.
        EXPECT_EQ(reader.Read(nullptr, 10), 0u);
    }
}

TEST(WaveReader, CompressedFormatWithFactOpens) {
    // The extra bytes F9 01 are 505 in little-endian order, the frames per block: a mono block of
    // 256 bytes has a 4-byte header carrying one sample, then 252 bytes with two samples each, 1 +
    // 504. The fact count is thus the largest that one block allows.
    const std::string file = WaveFile({{"fmt ", FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01")},
                                       {"fact", Count(505)},
                                       {"data", std::string(256, '\x11')}});
    TWaveReader reader;
    ASSERT_TRUE(reader.OpenMemory(Bytes(file), Size(file)));
    EXPECT_EQ(reader.GetFrames(), 505);
    EXPECT_EQ(reader.GetFormat()->formatTag, TWaveFormat::kImaAdpcm);
    ASSERT_EQ(reader.GetFormat()->extra.size(), 2u);
    // The 18-byte header plus the 2 extra bytes.
    EXPECT_EQ(reader.GetFormatBytes().size(), 20u);
}

TEST(WaveReader, ReadsAndSeeksWithinTheDataOnly) {
    const std::vector<int16_t> samples = fixtures::Ramp(100, 1);
    const std::string pcm = fixtures::Pcm16(samples);
    // A chunk after the data that must never be read as sound.
    const std::string file =
        WaveFile({{"fmt ", FormatBytes(1, 1, 8000, 16)}, {"data", pcm}, {"LIST", "tail"}});
    TWaveReader reader;
    ASSERT_TRUE(reader.OpenMemory(Bytes(file), Size(file)));

    std::string got(30, '\0');
    EXPECT_EQ(reader.Read(got.data(), 30), 30u);
    EXPECT_EQ(got, pcm.substr(0, 30));
    EXPECT_EQ(reader.Read(nullptr, 20), 20u);  // skipped
    EXPECT_EQ(reader.GetPosition(), 50u);
    std::string rest(1000, '\0');
    // 200 bytes of data less 30 read and 20 skipped leave 150; the request for 1000 stops there
    // and does not run into the LIST chunk.
    EXPECT_EQ(reader.Read(rest.data(), 1000), 150u);
    EXPECT_EQ(rest.substr(0, 150), pcm.substr(50));
    EXPECT_EQ(reader.Read(rest.data(), 1000), 0u);

    ASSERT_TRUE(reader.SeekData(198));
    EXPECT_EQ(reader.Read(rest.data(), 10), 2u);
    // Seeking exactly to the end is allowed and the next read returns 0; 201 is the first offset
    // refused.
    ASSERT_TRUE(reader.SeekData(200));
    EXPECT_EQ(reader.Read(rest.data(), 10), 0u);
    // Beyond the data: refused, the position stays.
    ASSERT_TRUE(reader.SeekData(4));
    EXPECT_FALSE(reader.SeekData(201));
    EXPECT_EQ(reader.GetPosition(), 4u);
    // Reading after the refused seek proves that the real read position stayed at 4 too, not just
    // the reported one.
    EXPECT_EQ(reader.Read(rest.data(), 2), 2u);
    EXPECT_EQ(rest.substr(0, 2), pcm.substr(4, 2));
}

TEST(WaveReader, OpensFilesByWindowsNameAndStreams) {
    TempFolder temp;
    const std::string file = fixtures::PcmWave(fixtures::Ramp(10, 2), 2, 44100);
    temp.WriteHost("se/Hit.wav", file);

    TWaveReader reader;
    ASSERT_TRUE(reader.OpenFile(temp.Win(u"se\\Hit.wav")));
    EXPECT_EQ(reader.GetName(), temp.Win(u"se\\Hit.wav"));
    EXPECT_EQ(ReadAll(reader), fixtures::Pcm16(fixtures::Ramp(10, 2)));
    reader.Close();
    // Closing twice must be harmless, and the same reader is used again for the opens that follow.
    reader.Close();
    EXPECT_FALSE(reader.OpenFile(temp.Win(u"se\\none.wav")));

    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(file.data(), Size(file));
    // Ownership of the stream moves to the reader. It is handed over straight after the write,
    // without a rewind by the caller, and must still be read from its beginning.
    ASSERT_TRUE(reader.OpenStream(std::move(stream)));
    EXPECT_EQ(reader.GetFrames(), 10);
}

}  // namespace
