#pragma once
// The demo's sounds, generated from tones: the fifteen system sounds "sound/sys_se/SE_00.ogg" to
// "SE_14.ogg" that the game loads into its system sound bank (SE_01 sounds when the pointer enters
// a menu item, SE_02 when one is chosen), the voices "sound/voice/kirra_01.wav" and
// "kirra_02.wav" (16-bit mono WAVE), and the music piece "sound/bgm/demo.ogg": a two-second
// opening, then a four-second phrase that the script loops through the name option ";it2000".
// The Ogg files are Vorbis at a fixed quality with a fixed stream serial number (encoded by the
// tests' own Ogg writer), so that the same samples give the same bytes on every run.

#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo {

class TDemoFolder;

constexpr int kSoundRate = 22050;
// Where the music's loop starts, in milliseconds (the script plays "sound\bgm\demo.ogg;it2000").
constexpr int kMusicLoopStartMs = 2000;

// Mono 16-bit samples as Ogg Vorbis bytes; empty when the encoder refuses.
std::string EncodeOggVorbis(const std::vector<int16_t>& samples, int rate, int serial);
// Mono 16-bit samples as a PCM WAVE file's bytes.
std::string EncodeWave(const std::vector<int16_t>& samples, int rate);

bool WriteSounds(TDemoFolder& folder);

}  // namespace mkdemo
