#pragma once
// The volume law: volumes are 0-255 (255 full) and chain down by multiplication; the effective
// volume reaches the sound output as an attenuation in hundredths of a decibel taken from a
// 256-entry table, entry v = floor(3000 × log10(v / 255)) for v = 1 ... 255 and -10000 (silence)
// for 0. 128 gives -898, 64 gives -1802.

#include <cstdint>

// The table entry of a volume; a volume outside 0-255 is first brought to the nearest end.
int32_t AttenuationOfVolume(int32_t volume);

// A volume scaled by its parent's: volume × parent ÷ 255, without overflow for any pair of values.
int32_t ChainVolume(int32_t parent, int32_t volume);
