#include "foundation/archive/orb_crc32.h"

#include <mutex>

#include "foundation/core/byte_order.h"
#include "foundation/core/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORB_CRC32_FOLDING 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

struct CrcTables {
    // bytes[0] is the byte table; bytes[k] advances a CRC over one byte followed by k zero bytes,
    // which lets Update take sixteen bytes per step with the same results as the byte loop.
    uint32_t bytes[16][256];
    // zeros[k] advances a CRC over 2^k zero bytes (a 32x32 matrix over GF(2), one word per column).
    uint32_t zeros[64][32];
};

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

// `c` is the running register (the CRC inverted).
uint32_t TableSteps(const CrcTables& t, const uint8_t* p, size_t length, uint32_t c) {
    while (length >= 16) {
        const uint32_t w = c ^ LoadLe32(p);
        c = t.bytes[15][w & 0xFF] ^ t.bytes[14][(w >> 8) & 0xFF] ^ t.bytes[13][(w >> 16) & 0xFF] ^
            t.bytes[12][w >> 24] ^ t.bytes[11][p[4]] ^ t.bytes[10][p[5]] ^ t.bytes[9][p[6]] ^
            t.bytes[8][p[7]] ^ t.bytes[7][p[8]] ^ t.bytes[6][p[9]] ^ t.bytes[5][p[10]] ^ t.bytes[4][p[11]] ^
            t.bytes[3][p[12]] ^ t.bytes[2][p[13]] ^ t.bytes[1][p[14]] ^ t.bytes[0][p[15]];
        p += 16;
        length -= 16;
    }
    while (length-- > 0) c = t.bytes[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c;
}

#ifdef ORB_CRC32_FOLDING

// Folding keeps 512 bits of message in four 128-bit lanes and carries each lane forward over the
// next 64 bytes by carry-less multiplication with x^(512+32) and x^(512-32) mod P (bit-reflected);
// x^(128+32) and x^(128-32) then merge the lanes into one. The register enters by XOR into the first
// four bytes, so the folded 16 bytes, run through the table from a zero register, end where the
// byte loop would.
constexpr int64_t kFold512Low = 0x154442BD4;
constexpr int64_t kFold512High = 0x1C6E41596;
constexpr int64_t kFold128Low = 0x1751997D0;
constexpr int64_t kFold128High = 0x0CCAA009E;
// Below this many bytes the table form is as fast.
constexpr size_t kFoldingThreshold = 64;

__attribute__((target("sse2,pclmul"))) inline __m128i Fold(__m128i lane, __m128i next, __m128i k) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("sse2,pclmul"))) uint32_t FoldingSteps(const CrcTables& t, const uint8_t* p,
                                                             size_t length, uint32_t c) {
    if (length < kFoldingThreshold) return TableSteps(t, p, length, c);
    const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(kFold512High, kFold512Low);
    while (length >= 64) {
        x0 = Fold(x0, load(p), k512);
        x1 = Fold(x1, load(p + 16), k512);
        x2 = Fold(x2, load(p + 32), k512);
        x3 = Fold(x3, load(p + 48), k512);
        p += 64;
        length -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(kFold128High, kFold128Low);
    x0 = Fold(x0, x1, k128);
    x0 = Fold(x0, x2, k128);
    x0 = Fold(x0, x3, k128);
    while (length >= 16) {
        x0 = Fold(x0, load(p), k128);
        p += 16;
        length -= 16;
    }
    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x0);
    return TableSteps(t, p, length, TableSteps(t, folded, 16, 0));
}

#endif

}  // namespace

OrbCrc32::OrbCrc32() {
    Tables();
}

uint32_t OrbCrc32::Update(const void* data, size_t length, uint32_t crc) const {
#ifdef ORB_CRC32_FOLDING
    if (length >= kFoldingThreshold && cpu::HasPclmul())
        return ~FoldingSteps(Tables(), static_cast<const uint8_t*>(data), length, ~crc);
#endif
    return ~TableSteps(Tables(), static_cast<const uint8_t*>(data), length, ~crc);
}

uint32_t OrbCrc32UpdateByTable(const void* data, size_t length, uint32_t crc) {
    return ~TableSteps(Tables(), static_cast<const uint8_t*>(data), length, ~crc);
}

bool OrbCrc32CanFold() {
#ifdef ORB_CRC32_FOLDING
    return cpu::HasPclmul();
#else
    return false;
#endif
}

uint32_t OrbCrc32UpdateByFolding(const void* data, size_t length, uint32_t crc) {
#ifdef ORB_CRC32_FOLDING
    if (cpu::HasPclmul()) return ~FoldingSteps(Tables(), static_cast<const uint8_t*>(data), length, ~crc);
#endif
    return OrbCrc32UpdateByTable(data, length, crc);
}

uint32_t OrbCrc32::Combine(uint32_t crc1, uint32_t crc2, uint64_t length2) const {
    const CrcTables& t = Tables();
    for (int k = 0; k < 64 && length2 != 0; ++k, length2 >>= 1) {
        if (length2 & 1) crc1 = MatrixTimes(t.zeros[k], crc1);
    }
    return crc1 ^ crc2;
}
