#pragma once
// TOggStaticSound: a static sound read from an Ogg Vorbis file, decoded whole into PCM before its
// buffers are made. Everything else (voices, play, fades) is TStaticSound's.

#include "sound_input/sound/static_sound.h"

class TOggStaticSound : public TStaticSound {
  public:
    // The largest decoded sound: what one output buffer can hold. A file that decodes to more is
    // refused rather than filling memory.
    static constexpr uint32_t kMaximumPcmBytes = 0x0FFFFFFF;

  protected:
    // Any data may be Ogg: the decoder finds out.
    bool CheckFormat(TStream& stream) override;
    // Decode.
    int32_t Parse() override;
    // Decodes the file image into PCM, which replaces it, and makes the buffers.
    virtual int32_t Decode();
};
