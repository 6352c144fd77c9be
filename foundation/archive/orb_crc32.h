#pragma once
// CRC-32 of the archive library (the reflected 0xEDB88320 polynomial of zlib and ISO-HDLC) with
// the combination of two parts' CRCs. The tables are shared by the whole process and built once.

#include <cstddef>
#include <cstdint>

class OrbCrc32 {
  public:
    OrbCrc32();
    virtual ~OrbCrc32() = default;

    // Continues `crc` over the data; Update over two pieces in turn equals Update over the whole.
    virtual uint32_t Update(const void* data, size_t length, uint32_t crc) const;
    virtual uint32_t Compute(const void* data, size_t length) const { return Update(data, length, 0); }
    // The CRC of the concatenation of two parts, from each part's CRC and the second part's length.
    virtual uint32_t Combine(uint32_t crc1, uint32_t crc2, uint64_t length2) const;
};

// The two ways Update computes, open to the tests so they can be held against each other: the
// table form (any processor, sixteen bytes per step) and folding by carry-less multiplication
// (processors with PCLMULQDQ; Update takes it for longer data when the processor has it).
uint32_t OrbCrc32UpdateByTable(const void* data, size_t length, uint32_t crc);
bool OrbCrc32CanFold();
// Only when OrbCrc32CanFold() is true.
uint32_t OrbCrc32UpdateByFolding(const void* data, size_t length, uint32_t crc);
