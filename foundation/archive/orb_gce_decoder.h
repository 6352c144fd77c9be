#pragma once
// Decoder of GCE blocks: "GCE0" holds its bytes as they are; "GCE1" is LZP with an order-2 context
// over a literal area and a control stream of plain bit codes (shortest match 1 byte). Every size
// is checked against its buffer; a violation throws OrbException 5.

#include <cstddef>
#include <cstdint>

#include "foundation/archive/orb_stream.h"

constexpr uint32_t kOrbGceStoredBlock = OrbMagic("GCE0");
constexpr uint32_t kOrbGceLzpBlock = OrbMagic("GCE1");
// A GCE block decodes to at most 256 KiB + 32 bytes, and a raw block (header and data) fits in a
// buffer of the same size.
constexpr size_t kOrbGceBufferSize = (256u << 10) + 32;
constexpr size_t kOrbGceLzpHeaderSize = 24;

struct OrbGceBlockHeader {
    uint32_t magic = 0;
    uint32_t decodedSize = 0;    // L
    uint32_t controlOffset = 0;  // +12: where the control stream starts in the data
    uint32_t literalSize = 0;    // S1
    uint32_t controlSize = 0;    // S2

    // Parses 8 (GCE0) or 24 (GCE1) bytes; unknown magics and sizes past the buffers throw.
    static OrbGceBlockHeader Parse(const uint8_t* bytes, size_t available);
    static size_t HeaderSizeOf(uint32_t magic);
    uint64_t PayloadSize() const {
        return magic == kOrbGceStoredBlock ? decodedSize : uint64_t{literalSize} + controlSize;
    }
};

// Decodes a GCE1 block whose header and data are block[0, size) into out (capacity bytes), using
// `matches` (65,536 entries) as the context table. Returns L.
uint32_t OrbGceDecodeLzp(const uint8_t* block, size_t size, uint8_t* out, size_t capacity, int32_t* matches);
