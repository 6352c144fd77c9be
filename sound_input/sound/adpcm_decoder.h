#pragma once
// Block decoders of the two ADPCM wave formats that games ship: IMA ADPCM (format 0x11) and
// Microsoft ADPCM (format 2), both 4 bits per sample, mono or stereo. A block starts with a header
// per channel and decodes on its own; the last block of a file may be shorter than the block align.

#include <cstdint>

#include "sound_input/sound/wave_reader.h"

// Whether the format is an ADPCM format these decoders read: 4 bits, 1 or 2 channels, a block
// large enough for its headers and, for Microsoft ADPCM, the coefficient table in the extra bytes.
bool IsDecodableAdpcm(const TWaveFormat& format);
// Sample frames a block of `size` bytes holds (the block align for a whole block); 0 when the bytes
// do not even hold the headers.
uint32_t AdpcmFramesInBlock(const TWaveFormat& format, uint32_t size);
// Decodes one block of `size` bytes into interleaved 16-bit samples (room for
// AdpcmFramesInBlock(format, size) frames). Answers the frames decoded.
uint32_t DecodeAdpcmBlock(const TWaveFormat& format, const uint8_t* block, uint32_t size, int16_t* out);
