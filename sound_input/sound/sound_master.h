#pragma once
// TSoundMaster: the root of the volume chain. It keeps the master mute and volume (0-255) that
// every sound's effective mute and volume derive from. One instance is the process's master: its
// constructor makes it the global one. The engine application embeds a subclass whose effective
// getters also take the player's options into account.

#include <cstdint>

class TSoundMaster {
  public:
    TSoundMaster();
    virtual ~TSoundMaster();
    TSoundMaster(const TSoundMaster&) = delete;
    TSoundMaster& operator=(const TSoundMaster&) = delete;

    // With effective false the master's own value; here both forms answer it, a subclass may add
    // further conditions to the effective form.
    virtual bool IsMuted(bool effective = true) const;
    virtual int32_t GetVolume(bool effective = true) const;
    // Store only a change.
    virtual void SetMute(bool mute);
    // Clamped to 0-255, since the chain multiplies volumes.
    virtual void SetVolume(int32_t volume);

  private:
    bool mute_ = false;
    int32_t volume_ = 255;
};

// The process's sound master, or null.
TSoundMaster* GetSoundMaster();
