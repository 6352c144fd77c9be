#pragma once
// The engine's answers to the script's system variables: the game-state core's registers, random
// generator, clock and threads, the document manager's current window, the input manager's pad word
// and pointer, and the audio manager's channels. Every subsystem is looked up through the engine
// core on each read, so the source works before and after any of them exists (missing ones answer
// 0, false or empty).

#include <cstdint>
#include <string>

#include "script/vm/variable_memory.h"

class TEngineCore;

class TEngineSystemVariables : public TSystemVariableSource {
  public:
    explicit TEngineSystemVariables(TEngineCore& engine) : engine_(engine) {}

    int32_t Result() override;
    void SetResult(int32_t value) override;
    int32_t Select() override;
    void SetSelect(int32_t value) override;
    uint32_t NextRandom() override;
    uint32_t ClockMs() override;
    uint32_t PadState() override;
    int32_t MouseX() override;
    int32_t MouseY() override;
    int32_t ThreadCount() override;
    bool ThreadExists(int32_t slot) override;
    int32_t PenX() override;
    int32_t PenY() override;
    int32_t FontSize() override;
    int32_t FrameNo() override;
    bool MenuComplete() override;
    bool ImageShown(int32_t id) override;
    bool SePlaying(int32_t channel) override;
    bool VoicePlaying() override;
    bool BgmPlaying() override;
    std::u16string ScriptName() override;
    std::u16string SeName(int32_t channel) override;
    std::u16string VoiceName() override;
    std::u16string BgmName() override;

  private:
    TEngineCore& engine_;
};
