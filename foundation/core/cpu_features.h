#pragma once
// What the processor offers beyond the x86-64 baseline, probed once. The archive library and the
// pixel routines choose their fast forms from these answers.

namespace cpu {

// MMX (always present on x86-64; false on other processors).
bool HasMmx();
// SSE4.2 with its CRC32 instruction.
bool HasSse42();
// Carry-less multiplication (PCLMULQDQ).
bool HasPclmul();
// AVX2.
bool HasAvx2();

}  // namespace cpu
