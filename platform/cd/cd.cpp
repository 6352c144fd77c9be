// The shared core of CD audio: device ids with their drive, time format and running play, position
// checks against the disc's track table, and the end-of-play notifications. The drives themselves
// are the installed back end's.

#include "platform/cd/cd.h"

#include <map>
#include <utility>

namespace platform::cd {
namespace {

// What one open id stands for. `playing` and `notify` belong together: Play sets both, and EndPlay
// clears both. Several ids may name the same drive, but Play ends the others on it, so at most one
// of them is marked as playing.
struct Device {
    int32_t drive = -1;
    TimeFormat format = TimeFormat::Tmsf;
    bool playing = false;
    WindowHandle notify = nullptr;
};

// `lastId` is the id handed out most recently, from which Open goes on counting; 0 means none yet.
struct State {
    std::unique_ptr<DriveBackend> backend;
    std::map<DeviceId, Device> devices;
    DeviceId lastId = 0;
};

State& S() {
    static State state;
    return state;
}

// The pointer leads into the map itself, so changes through it are kept. It stays good while other
// ids are added or erased, but not after its own id is erased or the table is cleared.
Device* Find(DeviceId id) {
    auto found = S().devices.find(id);
    return found == S().devices.end() ? nullptr : &found->second;
}

// Ends the device's play and tells its window why.
void EndPlay(DeviceId id, Device& device, uintptr_t reason) {
    // An idle device is left alone, so callers may pass any device without testing it first, and a
    // play is reported at most once.
    if (!device.playing) return;
    device.playing = false;
    if (device.notify) PostMessage(device.notify, MM_MCINOTIFY, reason, static_cast<intptr_t>(id));
    device.notify = nullptr;
}

// The first frame of each track, and the end of the disc after them.
std::vector<uint32_t> TrackStarts(const std::vector<uint32_t>& trackFrames) {
    // Tracks of 300 and 450 frames give 0, 300, 750. The list is one longer than the track count,
    // so back() is valid even for a disc without tracks, where it is 0.
    std::vector<uint32_t> starts;
    uint32_t at = 0;
    for (uint32_t frames : trackFrames) {
        starts.push_back(at);
        at += frames;
    }
    starts.push_back(at);
    return starts;
}

// A position of the device's format as a frame of the disc; false when it is not on the disc
// (`allowEnd`: the disc's end itself counts, as an end position).
bool ToFrame(TimeFormat format, uint32_t position, const std::vector<uint32_t>& starts, bool allowEnd,
             uint32_t& frame) {
    const uint32_t discEnd = starts.back();
    if (format == TimeFormat::Msf) {
        if (MsfSeconds(position) >= 60 || MsfFrames(position) >= kFramesPerSecond) return false;
        frame = MsfToFrames(position);
    } else {
        const uint32_t track = TmsfTrack(position);
        // With two tracks `starts` has three entries, so tracks 1 and 2 pass and 3, whose entry is
        // only the disc's end, does not.
        if (track == 0 || track >= starts.size()) return false;
        if (TmsfSeconds(position) >= 60 || TmsfFrames(position) >= kFramesPerSecond) return false;
        // With starts 0, 300, 750, track 2 at 0:02 and 10 frames is 300 + 2 * 75 + 10 = 460.
        frame = starts[track - 1] + (TmsfMinutes(position) * 60 + TmsfSeconds(position)) * kFramesPerSecond +
                TmsfFrames(position);
        // Equality passes: a track's exact end is also the next one's start, and `to` needs it to
        // play a track whole.
        if (frame > starts[track]) return false;
    }
    return allowEnd ? frame <= discEnd : frame < discEnd;
}

}  // namespace

ErrorCode Open(int32_t drive, DeviceId& device) {
    device = 0;
    State& s = S();
    if (!s.backend) return kErrorNoDrive;
    if (drive < 0) drive = s.backend->DefaultDrive();
    if (drive < 0) return kErrorNoDrive;
    if (const ErrorCode opened = s.backend->OpenDrive(drive); opened != kOk) return opened;
    // The id travels in the low word of the notification's lParam: 1 ... 65535, the next free one.
    for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
        // Counts 1, 2, ... 65535 and then 1 again (65535 % 65535 + 1), never giving 0. A closed id
        // is therefore not reused until the count comes round to it.
        s.lastId = s.lastId % 0xFFFF + 1;
        if (s.devices.count(s.lastId) != 0) continue;
        s.devices[s.lastId] = Device{drive, TimeFormat::Tmsf, false, nullptr};
        device = s.lastId;
        return kOk;
    }
    return kErrorNoDeviceIds;
}

ErrorCode Close(DeviceId id) {
    Device* device = Find(id);
    if (!device) return kErrorInvalidDevice;
    if (device->playing) {
        // The drive's answer is not looked at: the id is freed even when the stop fails.
        if (S().backend) S().backend->StopPlay(device->drive);
        EndPlay(id, *device, kNotifyAborted);
    }
    S().devices.erase(id);
    return kOk;
}

ErrorCode SetTimeFormat(DeviceId id, TimeFormat format) {
    Device* device = Find(id);
    if (!device) return kErrorInvalidDevice;
    // A running play is unaffected, since its positions were turned into frames when it started.
    device->format = format;
    return kOk;
}

ErrorCode Play(DeviceId id, const PlayRequest& request) {
    Device* device = Find(id);
    if (!device || !S().backend) return kErrorInvalidDevice;
    std::vector<uint32_t> tracks;
    if (const ErrorCode read = S().backend->ReadTracks(device->drive, tracks); read != kOk) return read;
    const std::vector<uint32_t> starts = TrackStarts(tracks);
    uint32_t from = 0;
    uint32_t to = starts.back();
    if (request.from && !ToFrame(device->format, *request.from, starts, false, from)) return kErrorOutOfRange;
    if (request.to && !ToFrame(device->format, *request.to, starts, true, to)) return kErrorOutOfRange;
    // Also refuses a disc without tracks, where both defaults are 0.
    if (to <= from) return kErrorOutOfRange;

    // Started before any earlier play is ended here, so a refused start posts no message and
    // leaves every device's state as it was.
    if (const ErrorCode started = S().backend->StartPlay(device->drive, from, to); started != kOk)
        return started;
    // The drive plays one thing at a time: whatever played on it before has ended.
    EndPlay(id, *device, kNotifySuperseded);
    for (auto& [otherId, other] : S().devices) {
        if (otherId != id && other.drive == device->drive) EndPlay(otherId, other, kNotifyAborted);
    }
    // Must follow the EndPlay calls: set earlier, the new play would be ended at once and its
    // window told so.
    device->playing = true;
    device->notify = request.notify;
    return kOk;
}

ErrorCode Stop(DeviceId id) {
    Device* device = Find(id);
    if (!device || !S().backend) return kErrorInvalidDevice;
    // Returns before reaching the drive, which may be playing for another id that shares it.
    if (!device->playing) return kOk;
    // After a failed stop the device still counts as playing and keeps its window, so the end can
    // still be reported later.
    if (const ErrorCode stopped = S().backend->StopPlay(device->drive); stopped != kOk) return stopped;
    EndPlay(id, *device, kNotifyAborted);
    return kOk;
}

ErrorCode GetTrackLength(DeviceId id, int32_t track, uint32_t& msf) {
    Device* device = Find(id);
    if (!device || !S().backend) return kErrorInvalidDevice;
    std::vector<uint32_t> tracks;
    if (const ErrorCode read = S().backend->ReadTracks(device->drive, tracks); read != kOk) return read;
    if (track < 1 || static_cast<size_t>(track) > tracks.size()) return kErrorOutOfRange;
    // 13510 frames become 3 minutes, 0 seconds and 10 frames.
    msf = FramesToMsf(tracks[static_cast<size_t>(track) - 1]);
    return kOk;
}

ErrorCode GetNumberOfTracks(DeviceId id, int32_t& count) {
    Device* device = Find(id);
    if (!device || !S().backend) return kErrorInvalidDevice;
    std::vector<uint32_t> tracks;
    if (const ErrorCode read = S().backend->ReadTracks(device->drive, tracks); read != kOk) return read;
    count = static_cast<int32_t>(tracks.size());
    return kOk;
}

// Answers from the device's own flag without asking the drive; an unknown id counts as not
// playing.
bool IsPlaying(DeviceId id) {
    const Device* device = Find(id);
    return device && device->playing;
}

std::u16string ErrorText(ErrorCode code) {
    switch (code) {
        case kOk:
            return u"The operation succeeded.";
        case kErrorNoDrive:
            return u"There is no CD drive.";
        case kErrorNotReady:
            return u"The CD drive holds no audio disc.";
        case kErrorInvalidDevice:
            return u"The CD device is not open.";
        case kErrorOutOfRange:
            return u"The track or position is not on the disc.";
        case kErrorHardware:
            return u"The CD drive failed.";
        case kErrorNoDeviceIds:
            return u"Too many CD devices are open.";
        default:
            return u"Unknown CD audio error.";
    }
}

void InstallDriveBackend(std::unique_ptr<DriveBackend> backend) {
    State& s = S();
    // Running plays are dropped without a message. `lastId` is kept, so numbering continues
    // instead of starting over at 1.
    s.devices.clear();
    s.backend = std::move(backend);
}

void NotifyPlayFinished(int32_t drive) {
    for (auto& [id, device] : S().devices) {
        if (device.drive == drive) EndPlay(id, device, kNotifySuccessful);
    }
}

}  // namespace platform::cd
