#pragma once
// gMusic: the engine's audio manager (sound effects, voice, music and CD audio). Its channels and
// players arrive with the sound objects; this holds the sound master it was started with, the
// stop-everything and release operations the engine core uses, and its place in a save.

#include <cstdint>

class TSoundMaster;
class TStateArchive;

class gMusic {
  public:
    gMusic() = default;
    virtual ~gMusic();
    gMusic(const gMusic&) = delete;
    gMusic& operator=(const gMusic&) = delete;

    // Keeps the master and stops everything; true. A null master is refused (false): every volume
    // chains down from it.
    virtual bool Init(TSoundMaster* master);
    // Every effect and voice channel and the music are stopped and forgotten; the CD stops.
    virtual void StopAll();
    // Gives back every sound before deletion.
    virtual void Release();
    // Section "gMusic" of a save. Nothing plays yet, so the section holds no channel: it is written
    // and read empty, which keeps the sections after it in their places.
    virtual void Serialize(TStateArchive& archive);

    TSoundMaster* GetMaster() const { return master_; }
    // CD state after StopAll: no track, not looping, not playing, full volume.
    int32_t GetCdTrack() const { return cdTrack_; }
    int32_t GetCdVolume() const { return cdVolume_; }
    bool IsCdPlaying() const { return cdPlaying_; }
    bool IsCdLooping() const { return cdLoop_; }

  private:
    TSoundMaster* master_ = nullptr;
    int32_t cdTrack_ = -1;
    bool cdLoop_ = false;
    bool cdPlaying_ = false;
    int32_t cdVolume_ = 255;
};
