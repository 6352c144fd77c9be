// Writes the seed corpus of sound_data_fuzz: wave files of each PCM layout (8 and 16 bits, mono and
// stereo, several rates, extra chunks, odd sizes, a "fact" chunk, an ADPCM header) and small Ogg
// Vorbis files (mono and stereo, one with junk before its first page).
//
//   sound_fuzz_seeds <folder>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ogg_fixtures.h"
#include "tests/support/sound_fixtures.h"

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    using fixtures::FormatBytes;
    using fixtures::WaveFile;
    Write(folder, "stereo16.wav", fixtures::PcmWave(fixtures::Ramp(300, 2), 2, 44100));
    Write(folder, "mono16_22k.wav", fixtures::PcmWave(fixtures::Ramp(200, 1), 1, 22050));
    Write(folder, "mono8_11k.wav",
          WaveFile({{"fmt ", FormatBytes(1, 1, 11025, 8, 18)}, {"data", std::string(101, '\x90')}}));
    Write(folder, "chunks.wav",
          WaveFile({{"LIST", "INFOabc"},
                    {"fmt ", FormatBytes(1, 2, 48000, 16)},
                    {"fact", std::string("\x40\0\0\0", 4)},
                    {"junk", "x"},
                    {"data", fixtures::Pcm16(fixtures::Ramp(64, 2))}}));
    Write(folder, "ima.wav",
          WaveFile({{"fmt ", FormatBytes(0x11, 1, 22050, 4, 20, 256, 11100, "\xf9\x01")},
                    {"fact", std::string("\xf9\x01\0\0", 4)},
                    {"data", std::string(256, '\x21')}}));
    {
        // Microsoft ADPCM, stereo, with the seven standard coefficient pairs.
        std::string extra;
        AppendLe16(extra, 52);
        AppendLe16(extra, 7);
        for (int16_t c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) {
            AppendLe16(extra, static_cast<uint16_t>(c));
        }
        std::string block =
            std::string("\0\1\x20\0\x10\0\x64\0\xc8\0\x32\0\x96\0", 14) + std::string(50, '\x3c');
        Write(folder, "msadpcm.wav",
              WaveFile({{"fmt ", FormatBytes(2, 2, 22050, 4, 18 + static_cast<uint32_t>(extra.size()), 64,
                                             27000, extra)},
                        {"fact", std::string("\x68\0\0\0", 4)},
                        {"data", block + block}}));
    }
    Write(folder, "mono.ogg",
          fixtures::EncodeOgg(fixtures::SineFloats(3000, 1, 22050, 440, 0.5), 1, 22050, 0.0f));
    Write(folder, "stereo.ogg", fixtures::EncodeOgg(fixtures::NoiseFloats(2000, 2, 0.3), 2, 44100, 0.0f));
    Write(folder, "junk_first.ogg",
          std::string(5000, '\x5a') +
              fixtures::EncodeOgg(fixtures::SineFloats(1000, 1, 8000, 300, 0.9), 1, 8000, 0.0f));
    return 0;
}
