#pragma once
// gMusic: the engine's audio manager, one per engine core. It holds the 255 sound-effect channels
// (ids 0-254), the voice channel, the music player and the CD player, binds their mutes and volumes
// to the player's sound options (a mute and a volume per mixer type, read at every evaluation, so a
// changed option counts from the next one), stops everything on request, and writes and reads the
// audio part of a save in the sections "gMusic", "gSe", "gBgm" and "gCd".
//
// Everywhere the script or the Dwarfs name an effect channel, id 255 is the voice channel (channel 0
// of the voice bank). The effects bank is also the volume group the game's system-sound bank joins.
//
// The option chain: the effects bank's effective volume is "SeVolume" × (the bank's own volume ×
// the master's effective volume ÷ 255) ÷ 255, and an effect channel's is its own volume × that ÷
// 255; the voice bank takes "VoiceVolume" and the music player "BgmVolume" the same way; a mute of
// any link silences what lies below it. The master given to Init is the engine application's, whose
// own volume (and mute) Init sets to "Volume" ("Mute") on top of its "Volume" factor, so the
// effective master volume is "Volume" × "Volume" ÷ 255.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "sound_input/sound/cd_audio.h"
#include "sound_input/sound/channel_bank.h"
#include "sound_input/sound/sound_objects.h"

class TSoundMaster;
class TStateArchive;
class TWindow;
class gMusic;

// The mixer types of the sound options.
inline constexpr int32_t kMixerMaster = 0;
inline constexpr int32_t kMixerSe = 1;
inline constexpr int32_t kMixerBgm = 2;
inline constexpr int32_t kMixerCd = 3;
inline constexpr int32_t kMixerVoice = 4;
inline constexpr int32_t kMixerTypes = 5;

// Where the player's sound options live (the engine's settings block: "Mute"/"Volume",
// "SeMute"/"SeVolume", "BgmMute"/"BgmVolume", "CdMute"/"CdVolume", "VoiceMute"/"VoiceVolume" for
// types 0-4). Only types 0-4 are ever asked for.
class TMixerSettings {
  public:
    virtual ~TMixerSettings() = default;
    virtual bool GetMute(int32_t type) const = 0;
    virtual int32_t GetVolume(int32_t type) const = 0;
    virtual void SetMute(int32_t type, bool mute) = 0;
    virtual void SetVolume(int32_t type, int32_t volume) = 0;
};

// Options kept in the object itself (unmuted, 255): what gMusic uses until it is given the engine's.
class TMixerSettingsStore : public TMixerSettings {
  public:
    TMixerSettingsStore();
    bool GetMute(int32_t type) const override;
    int32_t GetVolume(int32_t type) const override;
    void SetMute(int32_t type, bool mute) override;
    void SetVolume(int32_t type, int32_t volume) override;

  private:
    std::array<bool, kMixerTypes> mutes_{};
    std::array<int32_t, kMixerTypes> volumes_{};
};

// An effect or voice channel of the audio manager: the plain channel with its place in a save.
class gSe : public TSoundChannel {
  public:
    explicit gSe(TChannelBank* bank = nullptr);

    // Section "gSe": a channel that no longer sounds is stopped first (a finished sound is stored as
    // stopped); "Name" (string), "Volume" (16-bit), "Loop" (a bits byte), "State" (16-bit). Loading
    // into an empty channel takes the values as they stand and, in the playing state, plays the
    // named sound with its loop flag.
    virtual void Serialize(TStateArchive& archive);
};

// A bank of gSe channels whose mute and volume also answer to one mixer type of the options:
// effective mute = the bank's OR the option's mute; effective volume = the option's volume × the
// bank's ÷ 255. The own values (effective false) are the bank's.
class TMixerChannelBank : public TChannelBank {
  public:
    TMixerChannelBank(const gMusic& owner, int32_t mixerType);

    using TChannelBank::GetVolume;
    using TChannelBank::IsMuted;
    bool IsMuted(bool effective = true) const override;
    int32_t GetVolume(bool effective = true) const override;
    // A gSe channel of this bank.
    std::unique_ptr<TSoundChannel> CreateChannel() override;

    gSe* GetSe(int32_t id);
    const gSe* GetSe(int32_t id) const;

  private:
    const gMusic& owner_;
    int32_t mixerType_;
};

// The sound-effect channels: "SeMute" / "SeVolume".
class TSeChannelBank : public TMixerChannelBank {
  public:
    explicit TSeChannelBank(const gMusic& owner) : TMixerChannelBank(owner, kMixerSe) {}
};

// The voice channel: "VoiceMute" / "VoiceVolume".
class TVoiceChannelBank : public TMixerChannelBank {
  public:
    explicit TVoiceChannelBank(const gMusic& owner) : TMixerChannelBank(owner, kMixerVoice) {}
};

// The music player: effective mute = the player's OR "BgmMute"; effective volume = "BgmVolume" × the
// player's ÷ 255.
class gBgm : public TStreamPlayer {
  public:
    explicit gBgm(const gMusic& owner);

    bool IsMuted(bool effective = true) const override;
    int32_t GetVolume(bool effective = true) const override;
    // Section "gBgm": as "gSe" ("Name", "Volume", "Loop", "State"); loading in the playing state
    // opens the music and plays it with its loop flag.
    virtual void Serialize(TStateArchive& archive);

  private:
    const gMusic& owner_;
};

// The CD player over the CD device. Its volume is kept and saved, never sent to the device.
class gCd {
  public:
    gCd() = default;
    // Closes the device and leaves the window.
    virtual ~gCd();
    gCd(const gCd&) = delete;
    gCd& operator=(const gCd&) = delete;

    // Attaches the device to the window (no error boxes) and opens the default drive; a drive that
    // cannot be opened leaves the device closed (a play tries again).
    void Open(TWindow* window);
    // Closes the device.
    void Close();
    // Track, loop and playing stored; unless the player is muted the device loops as asked and plays
    // that one track. Nothing is reported when it cannot (no drive, no disc): the game goes on.
    void Play(int32_t track, bool loop);
    // The device stops; no track, not looping, not playing.
    void Stop();
    // Playing, and the device still plays.
    bool IsPlaying() const;
    // Stop, and the volume back to 255 (the state after StopAll).
    void Reset();
    void SetVolume(int32_t volume) { volume_ = volume; }
    int32_t GetVolume() const { return volume_; }
    void SetMute(bool mute) { mute_ = mute; }
    bool IsMuted() const { return mute_; }
    int32_t GetTrack() const { return track_; }
    bool IsLoop() const { return loop_; }
    // The stored playing flag (set by Play, cleared by Stop).
    bool IsPlayingFlag() const { return playing_; }
    CDAudio& GetDevice() { return device_; }
    const CDAudio& GetDevice() const { return device_; }

    // Section "gCd": a play the device no longer runs is stopped first (track -1, not playing);
    // "CDトラック", "ボリューム" (compact ints), then loop, playing and mute in one bits byte
    // "ループ, 再生中，ミュート". Loading in the playing state plays the track again.
    virtual void Serialize(TStateArchive& archive);

  private:
    CDAudio device_;
    int32_t track_ = -1;
    int32_t volume_ = 255;
    bool mute_ = false;
    bool loop_ = false;
    bool playing_ = false;
};

class gMusic {
  public:
    // Ids of the channels.
    static constexpr int32_t kSeChannels = 255;
    static constexpr int32_t kVoiceId = 255;

    gMusic();
    virtual ~gMusic();
    gMusic(const gMusic&) = delete;
    gMusic& operator=(const gMusic&) = delete;

    // The options to read and write from now on (null: options kept here, unmuted at 255). The
    // engine core gives its settings block's before Init.
    void SetSettings(std::unique_ptr<TMixerSettings> settings);
    // The window the CD device reports to; given before Init.
    void SetWindow(TWindow* window) { window_ = window; }

    // Keeps the master, makes effect channels 0-254 and the voice channel, opens the CD drive, stops
    // everything, sets the master's own volume to "Volume" and its own mute to "Mute" (so that a
    // later change of "Mute" is a change of the master's and reaches every sound), and has the banks
    // and the music take the options' volumes. A null master is refused (false): every volume
    // chains down from it.
    virtual bool Init(TSoundMaster* master);
    // Deletes every channel, closes the music, closes the CD device.
    virtual void Release();
    // Every effect channel and the voice channel reset (no sound, no name, unmuted, 255), the music
    // player reset, the CD stopped (no track, not looping or playing, volume 255).
    virtual void StopAll();
    // Section "gMusic": for each effect channel 0-254 with a name, its loop flag or a volume other
    // than 255, "SEID" (16-bit) and the channel's "gSe" section; "SEID" -1; then the voice channel's
    // "gSe", the music's "gBgm" and the CD's "gCd". Loading reads "SEID" until a negative one (255
    // selects the voice channel); an id above 255 fails the load with the archive's TError 0x100D.
    virtual void Serialize(TStateArchive& archive);

    // The options by mixer type (0 master, 1 effects, 2 music, 3 CD, 4 voice); another type reads
    // unmuted and 0.
    bool GetMute(int32_t type) const;
    int32_t GetVolume(int32_t type) const;
    // Store the option and re-apply it: type 0 the master's own mute / volume, 1 the effects bank,
    // 2 the music player, 4 the voice bank; 3 is only stored; another type is ignored. A mute is
    // re-applied only when it changed (an unchanged one would restart the music).
    void SetMute(int32_t type, bool mute);
    void SetVolume(int32_t type, int32_t volume);

    // Effect channel id (0-254), or the voice channel for 255; null for any other id.
    gSe* GetSeChannel(int32_t id);
    const gSe* GetSeChannel(int32_t id) const;
    gSe* GetVoiceChannel() { return voice_.GetSe(0); }
    const gSe* GetVoiceChannel() const { return voice_.GetSe(0); }
    // The effects bank, the group the game's system-sound bank takes as its parent.
    TSeChannelBank& GetVolumeGroup() { return effects_; }
    TVoiceChannelBank& GetVoiceBank() { return voice_; }
    // The music player: Open(name), Play(loop), Stop, GetName, SetVolume, IsPlaying.
    gBgm& GetBgm() { return bgm_; }
    const gBgm& GetBgm() const { return bgm_; }
    // The CD player: Play(track, loop), Stop, IsPlaying, SetVolume.
    gCd& GetCd() { return cd_; }
    const gCd& GetCd() const { return cd_; }

    TSoundMaster* GetMaster() const { return master_; }
    // The CD player's state (after StopAll: no track, not looping, not playing, 255).
    int32_t GetCdTrack() const { return cd_.GetTrack(); }
    int32_t GetCdVolume() const { return cd_.GetVolume(); }
    bool IsCdPlaying() const { return cd_.IsPlayingFlag(); }
    bool IsCdLooping() const { return cd_.IsLoop(); }

  private:
    TSoundMaster* master_ = nullptr;
    TWindow* window_ = nullptr;
    std::unique_ptr<TMixerSettings> settings_;
    // Declared in destruction order reversed: the CD player goes first, then the music, then the
    // banks.
    TSeChannelBank effects_;
    TVoiceChannelBank voice_;
    gBgm bgm_;
    gCd cd_;
};
