#pragma once
// Sound files made by the tests: a RIFF/WAVE writer of our own (chunks in any order, odd sizes,
// short "fmt " chunks, "fact" chunks, lying sizes) and sample generators. Header-only.
// Ogg Vorbis files come from tests/support/ogg_fixtures.h (it needs libvorbisenc).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/byte_order.h"

namespace fixtures {

struct WaveChunk {
    std::string id;  // four characters
    std::string bytes;
    // When set, the size field says this instead of the real size (lying or truncated files).
    int64_t statedSize = -1;
};

// The bytes of a "fmt " chunk: the 16-byte PCM record, with the 2-byte extra size (and the extra
// bytes) when `recordBytes` is 18 or more.
inline std::string FormatBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                               uint32_t recordBytes = 16, uint16_t blockAlign = 0, uint32_t avgBytes = 0,
                               const std::string& extra = {}) {
    if (blockAlign == 0) blockAlign = static_cast<uint16_t>(channels * bits / 8);
    if (avgBytes == 0) avgBytes = rate * blockAlign;
    std::string out;
    AppendLe16(out, tag);
    AppendLe16(out, channels);
    AppendLe32(out, rate);
    AppendLe32(out, avgBytes);
    AppendLe16(out, blockAlign);
    AppendLe16(out, bits);
    if (recordBytes >= 18) {
        AppendLe16(out, static_cast<uint16_t>(extra.size()));
        out += extra;
    }
    // A 14- or 16-byte chunk stops early; a longer one is padded with zeros.
    if (recordBytes < 18) out.resize(recordBytes);
    if (out.size() < recordBytes) out.resize(recordBytes, '\0');
    return out;
}

// "RIFF" size "WAVE" and the chunks, each padded to an even length. `riffSize` < 0: the true size.
inline std::string WaveFile(const std::vector<WaveChunk>& chunks, int64_t riffSize = -1) {
    std::string body = "WAVE";
    for (const WaveChunk& chunk : chunks) {
        body += chunk.id;
        const uint32_t stated = chunk.statedSize >= 0 ? static_cast<uint32_t>(chunk.statedSize)
                                                      : static_cast<uint32_t>(chunk.bytes.size());
        AppendLe32(body, stated);
        body += chunk.bytes;
        if (chunk.bytes.size() % 2 != 0) body += '\0';
    }
    std::string out = "RIFF";
    AppendLe32(out, riffSize >= 0 ? static_cast<uint32_t>(riffSize) : static_cast<uint32_t>(body.size()));
    return out + body;
}

// 16-bit little-endian sample bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples) AppendLe16(out, static_cast<uint16_t>(s));
    return out;
}

// A plain 16-bit PCM wave file.
inline std::string PcmWave(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    return WaveFile({{"fmt ", FormatBytes(1, channels, rate, 16)}, {"data", Pcm16(samples)}});
}

// Distinct, easily recognised samples: frame i of channel c is (i * 37 + c * 1000) % 20000 - 10000.
inline std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels) {
    std::vector<int16_t> out;
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>((i * 37 + c * 1000) % 20000 - 10000));
    }
    return out;
}

// A sine tone as floats in [-amplitude, amplitude], interleaved (the same on every channel).
inline std::vector<float> SineFloats(uint32_t frames, uint16_t channels, uint32_t rate, double hz,
                                     double amplitude) {
    std::vector<float> out;
    out.reserve(size_t{frames} * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
        for (uint16_t c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

// Pseudo-random noise in [-amplitude, amplitude], interleaved: it compresses badly, so an Ogg file of
// it spreads over many pages.
inline std::vector<float> NoiseFloats(uint32_t frames, uint16_t channels, double amplitude,
                                      uint32_t seed = 1) {
    std::vector<float> out;
    out.reserve(size_t{frames} * channels);
    for (size_t i = 0; i < size_t{frames} * channels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out.push_back(static_cast<float>(amplitude * ((seed >> 8) / 8388608.0 - 1.0)));
    }
    return out;
}

}  // namespace fixtures
