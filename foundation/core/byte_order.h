#pragma once
// Little-endian loads and stores on byte buffers, the one set every file format of the engine reads
// and writes through. The caller has checked that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}
inline uint64_t LoadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}
inline int32_t LoadLeS32(const uint8_t* p) {
    return static_cast<int32_t>(LoadLe32(p));
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, sizeof v);
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, sizeof v);
}

// Appends a little-endian value to a growing byte buffer (a std::vector<uint8_t> or a std::string),
// one byte at a time: storing through a resize instead misleads GCC's buffer-bounds warnings.
template <typename Bytes>
void AppendLeBytes(Bytes& out, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<typename Bytes::value_type>(v >> (8 * i)));
}
template <typename Bytes>
void AppendLe16(Bytes& out, uint16_t v) {
    AppendLeBytes(out, v, 2);
}
template <typename Bytes>
void AppendLe32(Bytes& out, uint32_t v) {
    AppendLeBytes(out, v, 4);
}
template <typename Bytes>
void AppendLe64(Bytes& out, uint64_t v) {
    AppendLeBytes(out, v, 8);
}
