#pragma once
// TSoundMaster: the root of the volume chain and the registry of every sound object (channels and
// music players, sound_objects.h). It keeps the master mute and volume (0-255) that every sound's
// effective mute and volume derive from; a change of either is given to every registered object by
// handing it its own stored value again through its setter, so music players re-apply it at once
// and effect channels (which act only on a change of their own value) at their next Play. One
// instance is the process's master: its constructor makes it the global one. The engine
// application embeds a subclass whose effective getters also take the player's options into account.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <set>

class TSoundObject;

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
    // Act only on a change: store it and pass it down to every registered object.
    virtual void SetMute(bool mute);
    // Clamped to 0-255, since the chain multiplies volumes.
    virtual void SetVolume(int32_t volume);
    // Sound objects register at construction and unregister at destruction.
    virtual void Register(TSoundObject* object);
    virtual void Unregister(TSoundObject* object);

    bool IsRegistered(const TSoundObject* object) const;
    size_t RegisteredCount() const { return registry_.size(); }

  private:
    std::set<TSoundObject*> registry_;
    bool mute_ = false;
    int32_t volume_ = 255;
};

// The process's sound master, or null.
TSoundMaster* GetSoundMaster();
