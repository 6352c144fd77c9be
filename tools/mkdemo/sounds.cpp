#include "tools/mkdemo/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tests/support/ogg_fixtures.h"
#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

namespace {

// A tone that glides from one frequency to another, with a short attack and a linear fade out.
struct Tone {
    double startHz, endHz;
    int milliseconds;
    double level;  // peak, 0-1
};

void AddTone(std::vector<int16_t>& samples, const Tone& tone) {
    const int count = kSoundRate * tone.milliseconds / 1000;
    const int attack = kSoundRate / 200;  // 5 ms
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        const double hz = tone.startHz + (tone.endHz - tone.startHz) * t;
        phase += 2 * std::numbers::pi * hz / kSoundRate;
        const double envelope = std::min(1.0, static_cast<double>(i) / attack) * (1.0 - t);
        samples.push_back(static_cast<int16_t>(std::lround(std::sin(phase) * envelope * tone.level * 32767)));
    }
}

std::vector<int16_t> Tones(std::initializer_list<Tone> tones) {
    std::vector<int16_t> samples;
    for (const Tone& tone : tones) AddTone(samples, tone);
    return samples;
}

// The fifteen system sounds, told apart by pitch, glide and length.
std::vector<int16_t> SystemSound(int index) {
    switch (index) {
        case 1:  // pointer over a menu item: a short tick
            return Tones({{1760, 1760, 40, 0.4}});
        case 2:  // a choice made: two rising notes
            return Tones({{880, 880, 70, 0.5}, {1320, 1320, 120, 0.5}});
        case 3:  // cancel: a falling glide
            return Tones({{880, 440, 150, 0.5}});
        case 4:  // refused: a low buzz
            return Tones({{220, 200, 200, 0.5}});
        default: {
            const double base = 330.0 * std::pow(2.0, index / 12.0);
            return Tones({{base, base * 1.5, 80 + 10 * index, 0.45}, {base * 2, base * 2, 60, 0.3}});
        }
    }
}

// A voice stands for speech: a warbling tone of a few syllables.
std::vector<int16_t> Voice(int index) {
    std::vector<int16_t> samples;
    const double pitches[] = {300, 360, 270, 330, 390, 300};
    for (int syllable = 0; syllable < 4 + index; ++syllable) {
        const double hz = pitches[(syllable + index) % 6];
        AddTone(samples, {hz, hz * 0.9, 140, 0.6});
        samples.insert(samples.end(), kSoundRate / 40, 0);
    }
    return samples;
}

// The music: an opening of four rising notes (two seconds), then a phrase of eight notes (four
// seconds) that loops.
std::vector<int16_t> Music() {
    std::vector<int16_t> samples;
    for (double hz : {262.0, 330.0, 392.0, 523.0}) AddTone(samples, {hz, hz, 500, 0.4});
    for (double hz : {440.0, 392.0, 349.0, 392.0, 440.0, 523.0, 440.0, 392.0})
        AddTone(samples, {hz, hz, 500, 0.4});
    return samples;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<int16_t>& samples, int rate, int serial) {
    std::vector<float> levels(samples.size());
    std::transform(samples.begin(), samples.end(), levels.begin(),
                   [](int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
    return fixtures::EncodeOgg(levels, 1, rate, 0.3f, serial);
}

std::string EncodeWave(const std::vector<int16_t>& samples, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);  // mono
    PutLe(out, static_cast<uint32_t>(rate), 4);
    PutLe(out, static_cast<uint32_t>(rate * 2), 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    for (int16_t sample : samples) PutLe(out, static_cast<uint16_t>(sample), 2);
    return out;
}

bool WriteSounds(TDemoFolder& folder) {
    bool ok = true;
    for (int i = 0; i < 15 && ok; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "sound/sys_se/SE_%02d.ogg", i);
        const std::string bytes = EncodeOggVorbis(SystemSound(i), kSoundRate, 0x5E00 + i);
        ok = !bytes.empty() ? folder.Write(name, bytes) : folder.Fail(name);
    }
    for (int i = 1; i <= 2 && ok; ++i) {
        const std::string name = "sound/voice/kirra_0" + std::to_string(i) + ".wav";
        ok = folder.Write(name, EncodeWave(Voice(i), kSoundRate));
    }
    if (ok) {
        const std::string bytes = EncodeOggVorbis(Music(), kSoundRate, 0xB600);
        ok = !bytes.empty() ? folder.Write("sound/bgm/demo.ogg", bytes) : folder.Fail("sound/bgm/demo.ogg");
    }
    return ok;
}

}  // namespace mkdemo
