// libFuzzer harness for the sound decoders: every input is taken as a whole file image by
//   - the RIFF/WAVE chunk walk of the static sounds; a format and data it finds are checked to lie
//     inside the input;
//   - TWaveReader (from memory), which reads the data chunk in pieces, skips and seeks; a readable
//     PCM format is then converted to 44.1 kHz 16-bit stereo by TAcmReaderConverter;
//   - TOggDecoder over a memory stream, decoding a bounded number of bytes;
//   - TStaticSound opened from memory on the headless sound device (pulled by the harness only),
//     played on two voices and mixed for a few frames.
// Nothing touches a file or a real sound device.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/core/stream.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "sound_input/sound/ogg_source.h"
#include "sound_input/sound/pcm_converter.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/static_sound.h"
#include "sound_input/sound/wave_reader.h"

namespace {

// Decoded or converted bytes per input at most: enough to run through many packets and
// conversions, little enough to keep the runs fast.
constexpr uint32_t kMaxOutputBytes = 1u << 20;
constexpr uint32_t kPieceBytes = 16384;

volatile uint32_t sink = 0;

void Consume(const std::vector<uint8_t>& bytes, uint32_t count) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += bytes[i];
    sink = sum;
}

void WalkImage(const uint8_t* data, uint32_t size) {
    const uint8_t* format = nullptr;
    uint32_t formatSize = 0;
    const uint8_t* pcm = nullptr;
    uint32_t pcmSize = 0;
    if (!WalkWaveImage(data, size, &format, &formatSize, &pcm, &pcmSize)) return;
    if (format < data || format + formatSize > data + size) __builtin_trap();
    if (pcm < data || pcm + pcmSize > data + size) __builtin_trap();
    const TWaveFormat parsed = TWaveFormat::FromBytes(format, formatSize);
    sink = parsed.IsPlausible() ? pcmSize : 0;
}

void ReadWave(const uint8_t* data, uint32_t size) {
    TWaveReader reader;
    if (!reader.OpenMemory(data, size)) return;
    const uint32_t dataSize = reader.GetDataSize();
    if (uint64_t{reader.GetDataOffset()} + dataSize > size) __builtin_trap();
    std::vector<uint8_t> buffer(kPieceBytes);
    uint32_t total = 0;
    for (uint32_t got; (got = reader.Read(buffer.data(), 1000)) > 0;) {
        Consume(buffer, got);
        total += got;
    }
    if (total != dataSize) __builtin_trap();
    reader.SeekData(dataSize / 2);
    reader.Read(nullptr, 7);
    if (reader.SeekData(dataSize + 1)) __builtin_trap();

    TAcmReaderConverter converter;
    reader.SeekData(0);
    converter.SetReader(&reader);
    converter.SetDestinationFormat(TWaveFormat::Pcm(44100, 16, 2));
    if (!converter.Open(0)) return;
    uint32_t converted = 0;
    while (converted < kMaxOutputBytes) {
        const uint32_t got = converter.Convert(buffer.data(), 3001);
        if (got > 3001) __builtin_trap();
        Consume(buffer, got);
        converted += got;
        if (got < 3001) break;
    }
}

void DecodeOgg(const uint8_t* data, uint32_t size) {
    TMemoryStream stream(data, size);
    TOggDecoder decoder;
    decoder.Bind(&stream);
    if (!decoder.Init()) return;
    std::vector<uint8_t> buffer(kPieceBytes);
    uint32_t decoded = 0;
    while (decoded < kMaxOutputBytes) {
        const uint32_t got = decoder.Read(buffer.data(), kPieceBytes);
        if (got > kPieceBytes) __builtin_trap();
        Consume(buffer, got);
        decoded += got;
        if (got < kPieceBytes) break;
    }
}

void PlayStatic(const uint8_t* data, uint32_t size) {
    static const bool deviceMade = [] {
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        return TSoundDevice::Create(nullptr, nullptr, 44100, 16, true) == 0;
    }();
    if (!deviceMade) __builtin_trap();
    TStaticSound sound;
    if (!sound.OpenMemory(data, size, 2)) return;
    sound.SetFrequency(size % 50000);
    sound.Play(true);
    sound.Play(false);
    platform::headless::Audio().Render(512);
    platform::headless::Audio().ClearCapture();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 20)) return 0;
    const auto bytes = static_cast<uint32_t>(size);
    WalkImage(data, bytes);
    ReadWave(data, bytes);
    DecodeOgg(data, bytes);
    PlayStatic(data, bytes);
    return 0;
}
