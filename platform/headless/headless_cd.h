#pragma once
// The headless CD drive: one fake drive whose disc, failures and end of play the test decides. The
// first use of Cd() installs it as the CD back end (platform/cd/cd.h); Reset puts it back to its
// first state: drive D: (3), the default drive, holding no disc, and no device open on it.

#include <cstdint>
#include <vector>

#include "platform/cd/cd.h"

namespace platform::headless {

class HeadlessCd {
  public:
    // What the drive was last told to play: frames of the disc, `to` excluded.
    struct PlayRecord {
        uint32_t fromFrame = 0;
        uint32_t toFrame = 0;
    };

    // The drive's number (0 = A:); -1 takes the drive away: the machine has no CD drive.
    void SetDrive(int32_t drive) { drive_ = drive; }
    int32_t Drive() const { return drive_; }
    // An audio disc with tracks of these lengths (Msf-packed), or none.
    void InsertDisc(const std::vector<uint32_t>& trackLengthsMsf);
    void EjectDisc();
    // The frame at which track `track` (1 ...) is `minutes`:`seconds`:`frames` in; for comparing
    // with the play records.
    uint32_t FrameAt(int32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames) const;
    // The end of the disc, in frames.
    uint32_t DiscEnd() const;

    // The next call of the operation fails with the code (once).
    enum class Operation { Open, ReadTracks, Play, Stop };
    void FailNext(Operation operation, cd::ErrorCode code);

    // Plays and stops the drive received, in order; whether it plays now.
    const std::vector<PlayRecord>& Plays() const { return plays_; }
    int32_t Stops() const { return stops_; }
    int32_t Opens() const { return opens_; }
    bool IsPlaying() const { return playing_; }
    // The running play reaches its end: the devices playing on the drive post their notification
    // (to be dispatched by the test's message loop). False when nothing played.
    bool FinishPlay();

    void Reset();

    // ---- used by the back end ----
    int32_t DefaultDrive() const { return drive_; }
    cd::ErrorCode OpenDrive(int32_t drive);
    cd::ErrorCode ReadTracks(int32_t drive, std::vector<uint32_t>& trackFrames);
    cd::ErrorCode StartPlay(int32_t drive, uint32_t fromFrame, uint32_t toFrame);
    cd::ErrorCode StopPlay(int32_t drive);

  private:
    // The injected failure of the operation, cleared as it is taken; kOk when none.
    cd::ErrorCode TakeFailure(Operation operation);
    cd::ErrorCode Check(int32_t drive, Operation operation);

    static constexpr int32_t kDefaultDrive = 3;
    int32_t drive_ = kDefaultDrive;
    bool disc_ = false;
    std::vector<uint32_t> trackFrames_;
    std::vector<std::pair<Operation, cd::ErrorCode>> failures_;
    std::vector<PlayRecord> plays_;
    int32_t stops_ = 0;
    int32_t opens_ = 0;
    bool playing_ = false;
};

// The process's fake drive; its first use installs it as the CD back end.
HeadlessCd& Cd();

}  // namespace platform::headless
