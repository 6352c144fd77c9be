#pragma once
// Sound objects: sounds with a name, a volume 0-255, a mute and a play state, whose effective mute
// and volume chain down from the sound master (sound_master.h) through their parents. TSoundChannel
// is a named slot that loads and plays one static sound, for effects and voices; its parent is its
// channel bank (channel_bank.h) or, without one, the master. TStreamPlayer plays one streaming sound
// by name, for music; its parent is its group (another player, or its own group values under the
// master).
//
// The volume law (volume_table.h): an effective volume is the object's own volume × its parent's
// effective volume ÷ 255, an effective mute the object's own mute or its parent's; the effective
// volume becomes the attenuation every play is given. A change of a master, bank or group value
// reaches music players at once; effect channels take it at their next Play.
//
// Every object registers with the process's sound master at construction and unregisters at
// destruction. Main thread only; the sounds underneath take the sound device's lock themselves.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "sound_input/sound/static_sound.h"
#include "sound_input/sound/stream_sound.h"

class TChannelBank;

class TSoundObject {
  public:
    TSoundObject();
    virtual ~TSoundObject();
    TSoundObject(const TSoundObject&) = delete;
    TSoundObject& operator=(const TSoundObject&) = delete;

    // With effective false the object's own value, else the value chained through its parents.
    virtual bool IsMuted(bool effective = true) const = 0;
    virtual int32_t GetVolume(bool effective = true) const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetMute(bool mute) = 0;
    virtual void SetVolume(int32_t volume) = 0;
    // The attenuation (hundredths of a decibel) of GetVolume(effective).
    virtual int32_t GetAttenuation(bool effective = true) const;
};

// The play states of channels and players.
inline constexpr int32_t kSoundStopped = 1;
inline constexpr int32_t kSoundPlaying = 2;

class TSoundChannel : public TSoundObject {
  public:
    // Voices asked of the sound opener (which opens every static sound with its own count).
    static constexpr int32_t kVoices = 16;

    explicit TSoundChannel(TChannelBank* bank = nullptr);
    ~TSoundChannel() override;

    // Effective: own mute or the bank's effective mute (the master's without a bank); own volume
    // × the bank's (or master's) effective volume ÷ 255.
    bool IsMuted(bool effective = true) const override;
    int32_t GetVolume(bool effective = true) const override;
    // Whether any voice of the sound plays.
    bool IsPlaying() const override;
    // Act only on a change of the own value. Mute: when now effectively muted the sound fades out
    // on every voice, else a channel in the playing state plays again. Volume: every voice of the
    // sound takes the new attenuation; without a sound a channel in the playing state plays again.
    void SetMute(bool mute) override;
    void SetVolume(int32_t volume) override;

    TStaticSound* GetSound() { return sound_.get(); }
    const TStaticSound* GetSound() const { return sound_.get(); }
    // The sound's defaults, 0 without a sound.
    virtual int32_t GetPan() const;
    virtual int32_t GetFrequency() const;
    const std::u16string& GetName() const { return name_; }
    bool IsLoop() const { return loop_; }
    // kSoundStopped or kSoundPlaying: set by Play, cleared by Stop; a sound that ends by itself
    // keeps kSoundPlaying.
    int32_t GetState() const { return state_; }
    TChannelBank* GetBank() const { return bank_; }
    // Passed to every voice of the sound, when there is one.
    virtual void SetPan(int32_t pan);
    virtual void SetFrequency(uint32_t hz);
    // Release, then keep the name; with `load` Load and answer its result, else true.
    virtual bool SetName(std::u16string_view name, bool load);
    // Stop, delete the sound, forget the name and the loop flag.
    virtual void Release();
    // Release, unmuted, volume 255.
    virtual void Reset();
    // Loads when there is no sound; the state becomes playing with the loop flag. Effectively
    // muted: true and nothing plays. No sound: false. Else the sound plays on its next voice
    // (overlapping earlier plays) at the effective attenuation; false when the output refused.
    virtual bool Play(bool loop);
    // The state becomes stopped; every voice fades out (25 ms).
    virtual void Stop();
    // The sound opener's sound for the name; true when one came back.
    virtual bool Load();

  protected:
    TChannelBank* bank_ = nullptr;
    std::unique_ptr<TStaticSound> sound_;
    bool mute_ = false;
    int32_t volume_ = 255;
    std::u16string name_;
    int32_t voices_ = kVoices;
    bool loop_ = false;
    int32_t state_ = kSoundStopped;
};

class TStreamPlayer : public TSoundObject {
  public:
    TStreamPlayer();
    ~TStreamPlayer() override;

    // Effective: own mute or the group's effective mute; own volume × the group's effective
    // volume ÷ 255.
    bool IsMuted(bool effective = true) const override;
    int32_t GetVolume(bool effective = true) const override;
    // Whether the stream plays.
    bool IsPlaying() const override;
    // Store the value and re-apply it (ApplyMute / ApplyVolume), also when it did not change.
    void SetMute(bool mute) override;
    void SetVolume(int32_t volume) override;

    TStreamSound* GetSound() { return sound_.get(); }
    const TStreamSound* GetSound() const { return sound_.get(); }
    virtual int32_t GetPan() const;
    virtual int32_t GetFrequency() const;
    const std::u16string& GetName() const { return name_; }
    bool IsLoop() const { return loop_; }
    int32_t GetState() const { return state_; }
    bool IsOggFirst() const { return oggFirst_; }
    TStreamPlayer* GetParent() const { return parent_; }
    virtual void SetPan(int32_t pan);
    virtual void SetFrequency(uint32_t hz);

    // Effective, with a parent: the parent's group values; without: the group mute or the master's
    // mute, and the master's volume × the group volume ÷ 255.
    virtual bool IsGroupMuted(bool effective = true) const;
    virtual int32_t GetGroupVolume(bool effective = true) const;
    // Go to the parent when there is one, else store the group value and re-apply it.
    virtual void SetGroupMute(bool mute);
    virtual void SetGroupVolume(int32_t volume);
    // Joins the group of `parent` (leaving any earlier one); null leaves it.
    virtual void SetParent(TStreamPlayer* parent);

    // Close, keep the name; when not effectively muted, open the file the file manager resolves
    // the name to (music never comes from an archive) as a stream of the preferred kind, else of
    // the other kind (which becomes the preferred one when it works); false when neither opens.
    // Effectively muted: true without touching the file (Play opens it later).
    virtual bool Open(std::u16string_view name);
    // Stop, delete the sound, forget the name and the loop flag.
    virtual void Close();
    // Close, unmuted, volume 255, out of the parent's group.
    virtual void Reset();
    // Stop; open the stored name when there is no sound; the state becomes playing with the loop
    // flag. Effectively muted: true. No sound: false. Else the stream plays from its start at the
    // effective attenuation; false when it cannot start.
    virtual bool Play(bool loop);
    // The state becomes stopped; the stream fades out over 50 ms and rewinds.
    virtual void Stop();
    // Effectively muted: the stream fades out; else a player in the playing state plays again
    // (from the start). Then every child of the group re-applies.
    virtual void ApplyMute();
    // The stream takes the effective attenuation; without a stream a player in the playing state
    // plays again. Then every child of the group re-applies.
    virtual void ApplyVolume();
    virtual void AddChild(TStreamPlayer* child);
    virtual void RemoveChild(TStreamPlayer* child);

  protected:
    std::unique_ptr<TStreamSound> sound_;
    bool mute_ = false;
    int32_t volume_ = 255;
    std::u16string name_;
    bool loop_ = false;
    bool oggFirst_ = true;
    int32_t state_ = kSoundStopped;
    bool groupMute_ = false;
    int32_t groupVolume_ = 255;
    TStreamPlayer* parent_ = nullptr;
    std::set<TStreamPlayer*> children_;

  private:
    // A new, closed stream of the Ogg kind (true) or the WAVE kind.
    static std::unique_ptr<TStreamSound> MakeStream(bool ogg);
};
