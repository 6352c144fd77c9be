/*
 * Works out where each bytecode instruction ends without running it. A lookup built at compile
 * time from the opcode list gives the kind of operand, and OperandEnd turns that kind and the
 * bytes at hand into the next position. SkipOperand and CodeEndsOnInstructionBoundary both rest on
 * it and differ over a block of negative length: the first refuses it, the second steps over its
 * two int32s and goes on.
 */
#include "script/vm/instruction_scan.h"

#include <array>
#include <iterator>

#include "foundation/core/byte_order.h"

namespace {

struct OperandLength {
    // 16 bits wide because the closing entry, 0x100, does not fit in a byte.
    uint16_t opcode;
    uint8_t scan;
};

// The instruction set as the compiler lists it, closed by the pair (256, 0). 80, 81 and FF are
// listed but not executable.
constexpr OperandLength kOperandLengths[] = {
    {0x01, kScanString}, {0x02, kScanString}, {0x03, kScanInt},  {0x04, kScanNone}, {0x05, kScanInt},
    {0x06, kScanNone},   {0x07, kScanInt},    {0x08, kScanInt},  {0x09, kScanInt},  {0x0A, kScanInt},
    {0x0B, kScanInt},    {0x0C, kScanBlock},  {0x0D, kScanNone}, {0x0E, kScanNone}, {0x0F, kScanString},
    {0x10, kScanNone},   {0x11, kScanNone},   {0x13, kScanInt},  {0x20, kScanInt},  {0x21, kScanInt},
    {0x22, kScanInt},    {0x14, kScanInt},    {0x15, kScanNone}, {0x16, kScanNone}, {0x40, kScanInt},
    {0x41, kScanInt},    {0x42, kScanInt},    {0x44, kScanInt},  {0x45, kScanInt},  {0x46, kScanInt},
    {0x51, kScanInt},    {0x52, kScanInt},    {0x53, kScanInt},  {0x80, kScanNone}, {0x81, kScanNone},
    {0x82, kScanNone},   {0x97, kScanNone},   {0x98, kScanNone}, {0x83, kScanNone}, {0x84, kScanNone},
    {0x85, kScanNone},   {0x86, kScanNone},   {0x87, kScanNone}, {0x88, kScanNone}, {0x89, kScanNone},
    {0x8A, kScanNone},   {0x8B, kScanNone},   {0x8C, kScanNone}, {0x8D, kScanNone}, {0x8E, kScanNone},
    {0x8F, kScanNone},   {0x90, kScanNone},   {0x91, kScanNone}, {0x92, kScanNone}, {0x93, kScanNone},
    {0x94, kScanNone},   {0x95, kScanNone},   {0x96, kScanNone}, {0x9A, kScanNone}, {0x9B, kScanNone},
    {0x9C, kScanNone},   {0x9D, kScanNone},   {0x9E, kScanNone}, {0x9F, kScanNone}, {0xA0, kScanNone},
    {0xA1, kScanNone},   {0xA2, kScanNone},   {0xA3, kScanNone}, {0xA4, kScanNone}, {0xF0, kScanNone},
    {0xFF, kScanNone},   {0x100, kScanNone},
};
// Counts the closing pair too; adding or removing an entry means changing this number.
static_assert(std::size(kOperandLengths) == 72);

// The pairs as a lookup by opcode; opcodes the list does not name have no operand.
constexpr std::array<uint8_t, 256> kScanOf = [] {
    // Zero-filled, and zero is kScanNone, which is what gives unlisted opcodes no operand.
    std::array<uint8_t, 256> scan{};
    for (const OperandLength& entry : kOperandLengths) {
        // The closing pair's 256 would index one past the end of the array.
        if (entry.opcode < 256) scan[entry.opcode] = entry.scan;
    }
    return scan;
}();

// The position after the operand of the opcode just read, or -1 when the code ends inside it. A
// negative block length counts as no bytes after its two int32s; `negativeBlock` says it was one.
int64_t OperandEnd(uint8_t opcode, const uint8_t* data, uint32_t size, uint32_t pos, bool& negativeBlock) {
    negativeBlock = false;
    // Summed in 64 bits: a string count of 0x7FFFFFFF adds 4294967294 bytes, which could wrap a
    // 32-bit position back below size.
    uint64_t next = pos;
    switch (kScanOf[opcode]) {
        case kScanInt:
            next += 4;
            break;
        case kScanString: {
            // Needs pos <= size, or the unsigned difference wraps and the load reads outside the
            // code.
            if (size - pos < 4) return -1;
            const int32_t count = LoadLeS32(data + pos);
            next += 4;
            // Three units make an operand of 4 + 6 = 10 bytes; a zero or negative count leaves the
            // count alone.
            if (count > 0) next += uint64_t{2} * static_cast<uint32_t>(count);
            break;
        }
        case kScanBlock: {
            if (size - pos < 8) return -1;
            // The length is the second int32; the first is stepped over unread.
            const int32_t n = LoadLeS32(data + pos + 4);
            negativeBlock = n < 0;
            next += 8 + (negativeBlock ? 0 : static_cast<uint64_t>(n));
            break;
        }
        default:
            break;
    }
    // Ending exactly at size is allowed, so a last operand may fill the code to its final byte.
    return next > size ? -1 : static_cast<int64_t>(next);
}

}  // namespace

uint8_t OperandScan(uint8_t opcode) {
    return kScanOf[opcode];
}

bool SkipOperand(uint8_t opcode, const uint8_t* data, uint32_t size, uint32_t& pos) {
    bool negativeBlock = false;
    const int64_t next = OperandEnd(opcode, data, size, pos, negativeBlock);
    // On failure pos keeps its old value, just after the opcode.
    if (next < 0 || negativeBlock) return false;
    pos = static_cast<uint32_t>(next);
    return true;
}

bool CodeEndsOnInstructionBoundary(const uint8_t* data, uint32_t size) {
    uint32_t pos = 0;
    while (pos < size) {
        // Taking the opcode byte moves pos forward on every turn, so the loop ends even on
        // negative blocks; empty code never enters it and passes.
        const uint8_t opcode = data[pos++];
        bool negativeBlock = false;
        const int64_t next = OperandEnd(opcode, data, size, pos, negativeBlock);
        if (next < 0) return false;
        pos = static_cast<uint32_t>(next);
    }
    return true;
}
