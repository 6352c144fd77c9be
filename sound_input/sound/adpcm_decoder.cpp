/*
 * Turns one block of 4-bit ADPCM into interleaved 16-bit samples. DecodeAdpcmBlock checks the
 * format, cuts the size to the block align and picks the decoder for the tag, which seeds one
 * state per channel from the block header and then feeds it nibble by nibble. No state outlives a
 * block. The output buffer comes without a size: the caller sizes it with AdpcmFramesInBlock,
 * which the decoders use too, so both sides agree on the length.
 */
#include "sound_input/sound/adpcm_decoder.h"

#include <algorithm>
#include <climits>

#include "foundation/core/byte_order.h"

namespace {

constexpr int16_t kImaSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kImaIndexSteps[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Factors in 256ths: 230 shrinks delta to about 0.9 of itself, 768 triples it. The raw nibble is
// the index, so entries 8 to 15 belong to the values -8 to -1.
constexpr int32_t kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                       768, 614, 512, 409, 307, 230, 230, 230};

int16_t Clip16(int32_t value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

uint32_t ImaHeaderBytes(const TWaveFormat& format) {
    return 4u * format.channels;
}
uint32_t MsHeaderBytes(const TWaveFormat& format) {
    return 7u * format.channels;
}

struct ImaChannel {
    int32_t predictor = 0;
    int32_t index = 0;

    // Each set bit adds its own truncated shift of the step, so one multiplication would give
    // other results. From predictor 0 and index 0, nibble 7 has step 7: 0 + 1 + 3 + 7 = 11, and
    // the index rises to 8 (step 16). Nibble 15 gives -11.
    int16_t Next(uint8_t nibble) {
        const int32_t step = kImaSteps[index];
        int32_t diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = std::clamp(nibble & 8 ? predictor - diff : predictor + diff, -32768, 32767);
        index = std::clamp(index + kImaIndexSteps[nibble], 0, 88);
        return static_cast<int16_t>(predictor);
    }
};

uint32_t DecodeIma(const TWaveFormat& format, const uint8_t* block, uint32_t size, int16_t* out) {
    const uint32_t channels = format.channels;
    const uint32_t frames = AdpcmFramesInBlock(format, size);
    if (frames == 0) return 0;
    ImaChannel state[2];
    for (uint32_t c = 0; c < channels; ++c) {
        state[c].predictor = static_cast<int16_t>(LoadLe16(block + 4 * c));
        // The index comes from the file; the cap keeps the first lookup in Next inside kImaSteps,
        // as the clamp there does for later ones.
        state[c].index = std::min<int32_t>(block[4 * c + 2], 88);
        out[c] = static_cast<int16_t>(state[c].predictor);
    }
    // After the headers: per channel in turn, 4 bytes of 8 samples, low nibble first.
    const uint8_t* data = block + ImaHeaderBytes(format);
    const uint32_t groups = (frames - 1) / 8;
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* bytes = data + (g * channels + c) * 4;
            for (uint32_t b = 0; b < 4; ++b) {
                // Frame 0 is the header's sample, so the data starts at frame 1: group 1, byte 2
                // gives frames 13 and 14.
                const uint32_t frame = 1 + g * 8 + b * 2;
                out[frame * channels + c] = state[c].Next(bytes[b] & 0x0F);
                out[(frame + 1) * channels + c] = state[c].Next(bytes[b] >> 4);
            }
        }
    }
    return frames;
}

struct MsChannel {
    int32_t coefficient1 = 0;
    int32_t coefficient2 = 0;
    int32_t delta = 0;
    int32_t sample1 = 0;
    int32_t sample2 = 0;

    // Predicts from the two previous samples with coefficients in 256ths, then adds the signed
    // nibble times delta. With samples 100 and 50, coefficients 256 and 0, delta 16 and nibble 3
    // the result is 100 + 48 = 148; delta becomes 230 * 16 >> 8 = 14 and is lifted back to 16.
    int16_t Next(uint8_t nibble) {
        const auto predictor =
            static_cast<int32_t>((int64_t{sample1} * coefficient1 + int64_t{sample2} * coefficient2) / 256);
        const int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        const int16_t sample = Clip16(predictor + signedNibble * delta);
        sample2 = sample1;
        sample1 = sample;
        // Bounded so that the next products stay within 32 bits whatever the file says.
        delta = std::clamp((kMsAdaptation[nibble] * delta) >> 8, 16, INT_MAX / 768);
        return sample;
    }
};

uint32_t DecodeMs(const TWaveFormat& format, const uint8_t* block, uint32_t size, int16_t* out) {
    const uint32_t channels = format.channels;
    const uint32_t frames = AdpcmFramesInBlock(format, size);
    if (frames == 0) return 0;
    // IsDecodableAdpcm has made sure the count is at least 1; with 0, the subtraction below would
    // wrap to a huge index.
    const uint32_t coefficients = LoadLe16(format.extra.data() + 2);
    MsChannel state[2];
    for (uint32_t c = 0; c < channels; ++c) {
        // An index beyond the table takes its last pair rather than reading past it.
        const uint32_t index = std::min<uint32_t>(block[c], coefficients - 1);
        const uint8_t* pair = format.extra.data() + 4 + 4 * index;
        state[c].coefficient1 = static_cast<int16_t>(LoadLe16(pair));
        state[c].coefficient2 = static_cast<int16_t>(LoadLe16(pair + 2));
        // Header fields are grouped by kind, not by channel. In stereo the indices are at bytes
        // 0-1, the deltas at 2-5, sample1 at 6-9 and sample2 at 10-13.
        state[c].delta = static_cast<int16_t>(LoadLe16(block + channels + 2 * c));
        state[c].sample1 = static_cast<int16_t>(LoadLe16(block + 3 * channels + 2 * c));
        state[c].sample2 = static_cast<int16_t>(LoadLe16(block + 5 * channels + 2 * c));
        // The older sample comes first.
        out[c] = static_cast<int16_t>(state[c].sample2);
        out[channels + c] = static_cast<int16_t>(state[c].sample1);
    }
    // Then one nibble per sample, high nibble first, the channels alternating.
    const uint8_t* data = block + MsHeaderBytes(format);
    // The header has already supplied two frames. A stereo block of 16 bytes has 2 left after its
    // 14-byte header: 4 nibbles, so 4 frames in all.
    const uint32_t samples = (frames - 2) * channels;
    for (uint32_t i = 0; i < samples; ++i) {
        const uint8_t byte = data[i / 2];
        const uint8_t nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        out[2 * channels + i] = state[i % channels].Next(nibble);
    }
    return frames;
}

}  // namespace

bool IsDecodableAdpcm(const TWaveFormat& format) {
    if (format.formatTag != TWaveFormat::kImaAdpcm && format.formatTag != TWaveFormat::kMsAdpcm) return false;
    if (format.bitsPerSample != 4 || (format.channels != 1 && format.channels != 2)) return false;
    if (format.formatTag == TWaveFormat::kImaAdpcm) {
        // Whole 4-byte groups per channel after the headers.
        const uint32_t header = ImaHeaderBytes(format);
        return format.blockAlign > header && (format.blockAlign - header) % (4u * format.channels) == 0;
    }
    // The extra bytes must reach 4 before the count at offset 2 can be read.
    if (format.blockAlign <= MsHeaderBytes(format) || format.extra.size() < 4) return false;
    const uint32_t coefficients = LoadLe16(format.extra.data() + 2);
    return coefficients > 0 && format.extra.size() >= 4 + 4 * size_t{coefficients};
}

uint32_t AdpcmFramesInBlock(const TWaveFormat& format, uint32_t size) {
    size = std::min<uint32_t>(size, format.blockAlign);
    const uint32_t channels = format.channels;
    if (format.formatTag == TWaveFormat::kImaAdpcm) {
        if (size < ImaHeaderBytes(format)) return 0;
        // A trailing partial group is dropped: 38 mono bytes have 34 after the header, 8 whole
        // groups, so 8 * 8 + 1 = 65 frames.
        return (size - ImaHeaderBytes(format)) / (4 * channels) * 8 + 1;
    }
    if (size < MsHeaderBytes(format)) return 0;
    return (size - MsHeaderBytes(format)) * 2 / channels + 2;
}

uint32_t DecodeAdpcmBlock(const TWaveFormat& format, const uint8_t* block, uint32_t size, int16_t* out) {
    if (!IsDecodableAdpcm(format)) return 0;
    size = std::min<uint32_t>(size, format.blockAlign);
    if (format.formatTag == TWaveFormat::kImaAdpcm) return DecodeIma(format, block, size, out);
    return DecodeMs(format, block, size, out);
}
