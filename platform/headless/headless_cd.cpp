/*
 * Simulates one CD drive in memory. Calls from the CD core pass through a thin adapter to
 * HeadlessCd, which checks the drive number, then any queued failure, then, where it matters, the
 * disc. Accepted plays and stops are logged. Time does not pass by itself: a play lasts until
 * FinishPlay, StopPlay or an eject.
 */
#include "platform/headless/headless_cd.h"

#include <algorithm>
#include <memory>

namespace platform::headless {
namespace {

// The back end the CD core calls: every call goes to the process's fake drive.
class HeadlessDriveBackend final : public cd::DriveBackend {
  public:
    // The adapter keeps no state of its own, so Reset can replace it freely.
    explicit HeadlessDriveBackend(HeadlessCd& drive) : drive_(drive) {}
    int32_t DefaultDrive() override { return drive_.DefaultDrive(); }
    cd::ErrorCode OpenDrive(int32_t drive) override { return drive_.OpenDrive(drive); }
    cd::ErrorCode ReadTracks(int32_t drive, std::vector<uint32_t>& trackFrames) override {
        return drive_.ReadTracks(drive, trackFrames);
    }
    cd::ErrorCode StartPlay(int32_t drive, uint32_t fromFrame, uint32_t toFrame) override {
        return drive_.StartPlay(drive, fromFrame, toFrame);
    }
    cd::ErrorCode StopPlay(int32_t drive) override { return drive_.StopPlay(drive); }

  private:
    HeadlessCd& drive_;
};

}  // namespace

void HeadlessCd::InsertDisc(const std::vector<uint32_t>& trackLengthsMsf) {
    disc_ = true;
    // The new disc replaces the old track list; the list holds lengths, not start positions.
    trackFrames_.clear();
    for (uint32_t msf : trackLengthsMsf) trackFrames_.push_back(cd::MsfToFrames(msf));
}

void HeadlessCd::EjectDisc() {
    disc_ = false;
    trackFrames_.clear();
    // Ends a play silently: only FinishPlay notifies the core.
    playing_ = false;
}

uint32_t HeadlessCd::FrameAt(int32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames) const {
    uint32_t start = 0;
    // Tracks count from one. With lengths 1000 and 2000, track 2 plus 5 frames gives 1005; a track
    // past the last starts at the disc's end.
    for (int32_t i = 1; i < track && static_cast<size_t>(i) <= trackFrames_.size(); ++i)
        start += trackFrames_[static_cast<size_t>(i) - 1];
    return start + (minutes * 60 + seconds) * cd::kFramesPerSecond + frames;
}

uint32_t HeadlessCd::DiscEnd() const {
    uint32_t end = 0;
    for (uint32_t frames : trackFrames_) end += frames;
    return end;
}

void HeadlessCd::FailNext(Operation operation, cd::ErrorCode code) {
    failures_.emplace_back(operation, code);
}

bool HeadlessCd::FinishPlay() {
    if (!playing_) return false;
    // Cleared before the notice, so that a play started in response keeps its flag.
    playing_ = false;
    cd::NotifyPlayFinished(drive_);
    return true;
}

void HeadlessCd::Reset() {
    // A fresh back end also makes the core forget the devices the last test left open.
    cd::InstallDriveBackend(std::make_unique<HeadlessDriveBackend>(*this));
    // State is cleared after the install, so calls made during it leave no trace in the counts.
    drive_ = kDefaultDrive;
    EjectDisc();
    failures_.clear();
    plays_.clear();
    stops_ = 0;
    opens_ = 0;
}

cd::ErrorCode HeadlessCd::TakeFailure(Operation operation) {
    // Takes the oldest failure queued for this operation; those for other operations keep waiting.
    auto found = std::find_if(failures_.begin(), failures_.end(),
                              [operation](const auto& failure) { return failure.first == operation; });
    if (found == failures_.end()) return cd::kOk;
    const cd::ErrorCode code = found->second;
    failures_.erase(found);
    return code;
}

cd::ErrorCode HeadlessCd::Check(int32_t drive, Operation operation) {
    // A wrong or absent drive is refused first and uses up no queued failure.
    if (drive_ < 0 || drive != drive_) return cd::kErrorNoDrive;
    return TakeFailure(operation);
}

cd::ErrorCode HeadlessCd::OpenDrive(int32_t drive) {
    // Counts attempts, failed ones too, whereas stops_ counts successes only.
    ++opens_;
    return Check(drive, Operation::Open);
}

cd::ErrorCode HeadlessCd::ReadTracks(int32_t drive, std::vector<uint32_t>& trackFrames) {
    if (const cd::ErrorCode failed = Check(drive, Operation::ReadTracks); failed != cd::kOk) return failed;
    if (!disc_) return cd::kErrorNotReady;
    // The caller's list is left alone on failure.
    trackFrames = trackFrames_;
    return cd::kOk;
}

cd::ErrorCode HeadlessCd::StartPlay(int32_t drive, uint32_t fromFrame, uint32_t toFrame) {
    if (const cd::ErrorCode failed = Check(drive, Operation::Play); failed != cd::kOk) return failed;
    if (!disc_) return cd::kErrorNotReady;
    // The range is logged as given, without a check against the disc.
    plays_.push_back({fromFrame, toFrame});
    playing_ = true;
    return cd::kOk;
}

cd::ErrorCode HeadlessCd::StopPlay(int32_t drive) {
    if (const cd::ErrorCode failed = Check(drive, Operation::Stop); failed != cd::kOk) return failed;
    ++stops_;
    // Stopping an idle drive succeeds too; a failed stop leaves the play running.
    playing_ = false;
    return cd::kOk;
}

HeadlessCd& Cd() {
    // The static initializer runs once, so the first call installs the back end and later calls
    // keep the state.
    static HeadlessCd* drive = [] {
        static HeadlessCd instance;
        instance.Reset();
        return &instance;
    }();
    return *drive;
}

}  // namespace platform::headless
