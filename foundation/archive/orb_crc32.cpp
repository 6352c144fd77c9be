#include "foundation/archive/orb_crc32.h"

#include <mutex>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

struct CrcTables {
    // bytes[0] is the byte table; bytes[k] advances a CRC over one byte followed by k zero bytes,
    // which lets Update take sixteen bytes per step with the same results as the byte loop.
    uint32_t bytes[16][256];
    // zeros[k] advances a CRC over 2^k zero bytes (a 32x32 matrix over GF(2), one word per column).
    uint32_t zeros[64][32];
};

uint32_t Load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t MatrixTimes(const uint32_t* matrix, uint32_t vector) {
    uint32_t sum = 0;
    for (int column = 0; vector != 0; ++column, vector >>= 1) {
        if (vector & 1) sum ^= matrix[column];
    }
    return sum;
}

void MatrixSquare(uint32_t* square, const uint32_t* matrix) {
    for (int column = 0; column < 32; ++column) square[column] = MatrixTimes(matrix, matrix[column]);
}

const CrcTables& Tables() {
    static CrcTables tables;
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
            tables.bytes[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (int k = 1; k < 16; ++k) {
                const uint32_t previous = tables.bytes[k - 1][i];
                tables.bytes[k][i] = tables.bytes[0][previous & 0xFF] ^ (previous >> 8);
            }
        }
        uint32_t oneBit[32];
        oneBit[0] = kPolynomial;
        for (int n = 1; n < 32; ++n) oneBit[n] = 1u << (n - 1);
        uint32_t twoBits[32], fourBits[32];
        MatrixSquare(twoBits, oneBit);
        MatrixSquare(fourBits, twoBits);
        MatrixSquare(tables.zeros[0], fourBits);
        for (int k = 1; k < 64; ++k) MatrixSquare(tables.zeros[k], tables.zeros[k - 1]);
    });
    return tables;
}

}  // namespace

OrbCrc32::OrbCrc32() {
    Tables();
}

uint32_t OrbCrc32::Update(const void* data, size_t length, uint32_t crc) const {
    const CrcTables& t = Tables();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~crc;
    while (length >= 16) {
        const uint32_t w = c ^ Load32(p);
        c = t.bytes[15][w & 0xFF] ^ t.bytes[14][(w >> 8) & 0xFF] ^ t.bytes[13][(w >> 16) & 0xFF] ^
            t.bytes[12][w >> 24] ^ t.bytes[11][p[4]] ^ t.bytes[10][p[5]] ^ t.bytes[9][p[6]] ^
            t.bytes[8][p[7]] ^ t.bytes[7][p[8]] ^ t.bytes[6][p[9]] ^ t.bytes[5][p[10]] ^ t.bytes[4][p[11]] ^
            t.bytes[3][p[12]] ^ t.bytes[2][p[13]] ^ t.bytes[1][p[14]] ^ t.bytes[0][p[15]];
        p += 16;
        length -= 16;
    }
    while (length-- > 0) c = t.bytes[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t OrbCrc32::Combine(uint32_t crc1, uint32_t crc2, uint64_t length2) const {
    const CrcTables& t = Tables();
    for (int k = 0; k < 64 && length2 != 0; ++k, length2 >>= 1) {
        if (length2 & 1) crc1 = MatrixTimes(t.zeros[k], crc1);
    }
    return crc1 ^ crc2;
}
