#pragma once
// TChannelBank: sound channels (sound_objects.h) by integer id with a common mute and volume. A
// bank's channels take the bank's effective mute and volume as their parent's; the bank's own come
// from the master, or, when the bank has a parent bank, are the parent's (its own fields are then
// not used: the game's system-sound bank follows the effects bank that way). A change of the bank's
// mute or volume gives every channel its own value again, which effect channels act on only at
// their next Play, and then passes down to the banks that took this one as their parent.
//
// The bank owns its channels; it makes them through CreateChannel, which a bank of the audio
// manager replaces to make its own kind. Operations over all channels follow the map's order; an
// operation on an id without a channel does nothing (false, 0 or null). Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "sound_input/sound/sound_objects.h"

class TChannelBank {
  public:
    // The first id Add tries.
    static constexpr int32_t kFirstAddedId = 1000;

    TChannelBank();
    virtual ~TChannelBank();
    TChannelBank(const TChannelBank&) = delete;
    TChannelBank& operator=(const TChannelBank&) = delete;

    // The channel's own or effective values.
    virtual bool IsMuted(int32_t id, bool effective) const;
    virtual int32_t GetVolume(int32_t id, bool effective) const;
    // The bank's: with a parent the parent's; else own mute or the master's, and the master's
    // volume × own volume ÷ 255 (own volume without a master). Effective false: the own field.
    virtual bool IsMuted(bool effective = true) const;
    virtual int32_t GetVolume(bool effective = true) const;
    // The channel's setters.
    virtual void SetMute(int32_t id, bool mute);
    virtual void SetVolume(int32_t id, int32_t volume);
    // With a parent the parent's; else store and ApplyMute / ApplyVolume.
    virtual void SetMute(bool mute);
    virtual void SetVolume(int32_t volume);
    // The first channel whose name equals `name` exactly, or null.
    virtual TSoundChannel* FindByName(std::u16string_view name);
    virtual const TSoundChannel* FindByName(std::u16string_view name) const;
    virtual TSoundChannel* GetChannel(int32_t id);
    virtual const TSoundChannel* GetChannel(int32_t id) const;
    // Takes the mute and volume of `parent` from now on (leaving an earlier parent); null leaves it.
    virtual void SetParent(TChannelBank* parent);
    // Whether any channel plays.
    virtual bool AnyPlaying() const;
    // A new channel named `name` (loaded with `load`) under the first free id from the next id
    // upward, which becomes the next id + 1; answers the id, or -1 when the channel could not be
    // made or loaded (then nothing changes).
    virtual int32_t Add(std::u16string_view name, bool load);
    // A new empty channel in place of any channel at `id`; answers id, or -1.
    virtual int32_t Set(int32_t id);
    // A new channel named `name` (loaded with `load`) in place of any channel at `id`; answers id,
    // or -1 when it could not be made or loaded (the old channel stays).
    virtual int32_t Load(int32_t id, std::u16string_view name, bool load);
    virtual void Release(int32_t id);
    // The channel's SetPan, then Play.
    virtual bool Play(int32_t id, int32_t pan, bool loop);
    virtual bool Play(int32_t id, bool loop);
    virtual void StopAll();
    virtual void Stop(int32_t id);
    // Leaves the parent and deletes every channel.
    virtual void Reset();
    // Deletes the channel and its entry.
    virtual void Delete(int32_t id);
    // Every channel is given its own mute (volume) again, then every child bank applies.
    virtual void ApplyMute();
    virtual void ApplyVolume();
    // A new channel of this bank's kind (its bank is this one), or null.
    virtual std::unique_ptr<TSoundChannel> CreateChannel();
    virtual void AddChild(TChannelBank* child);
    virtual void RemoveChild(TChannelBank* child);

    TChannelBank* GetParent() const { return parent_; }
    int32_t GetNextId() const { return nextId_; }
    size_t Size() const { return channels_.size(); }

  protected:
    std::unordered_map<int32_t, std::unique_ptr<TSoundChannel>> channels_;
    bool mute_ = false;
    int32_t volume_ = 255;
    int32_t nextId_ = kFirstAddedId;
    TChannelBank* parent_ = nullptr;
    std::set<TChannelBank*> children_;

  private:
    void LeaveParent();
};
