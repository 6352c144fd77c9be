#pragma once
// CD audio of the platform layer: audio tracks of a disc played by the drive itself, reached through
// a small device interface in the manner of a media control device.
//
// - Devices: Open gives a device id (1 ... 65535; 0 is "none") for a drive, -1 meaning the machine's
//   default CD drive and 0, 1, ... the drives A:, B:, ...; several ids may share a drive. Every other
//   operation names the device by its id and answers an error code, kOk (0) when it worked.
// - Time formats: each device has one, Tmsf after Open. Positions given to Play are read in it:
//   Tmsf packs track, minutes, seconds and frames (75 a second) into the bytes of a 32-bit value
//   from the lowest byte up; Msf packs minutes, seconds and frames the same way and counts from the
//   start of the disc. Track lengths are Msf-packed in either format.
// - Play runs from `from` (the disc's start when absent) to `to` (the disc's end when absent) and
//   returns at once. When it names a window, the device posts MM_MCINOTIFY to it when the play ends:
//   wParam kNotifySuccessful when the drive reached the end, kNotifySuperseded when a new Play of the
//   same device took its place, kNotifyAborted when Stop or Close ended it; lParam holds the device
//   id in its low word. The window's hooks see the message as it is dispatched.
// - ErrorText gives a readable text for every code.
//
// Back ends: the drives themselves sit behind DriveBackend. With none installed the machine has no
// CD drive, which is what the SDL back end reports: Open fails with kErrorNoDrive and the game goes
// on without CD audio. The headless back end installs a scriptable fake drive
// (platform/headless/headless_cd.h): a disc with the test's track lengths, whose play ends when the
// test says so. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_system.h"

namespace platform::cd {

using DeviceId = uint32_t;
using ErrorCode = uint32_t;

// ---- error codes ----
inline constexpr ErrorCode kOk = 0;
inline constexpr ErrorCode kErrorNoDrive = 1;        // there is no such CD drive
inline constexpr ErrorCode kErrorNotReady = 2;       // the drive holds no audio disc
inline constexpr ErrorCode kErrorInvalidDevice = 3;  // the id names no open device
inline constexpr ErrorCode kErrorOutOfRange = 4;     // a track or position that is not on the disc
inline constexpr ErrorCode kErrorHardware = 5;       // the drive failed
inline constexpr ErrorCode kErrorNoDeviceIds = 6;    // every device id is in use

// ---- notifications (wParam of MM_MCINOTIFY) ----
inline constexpr uintptr_t kNotifySuccessful = 1;
inline constexpr uintptr_t kNotifySuperseded = 2;
inline constexpr uintptr_t kNotifyAborted = 4;
inline constexpr uintptr_t kNotifyFailure = 8;

// ---- time values ----
enum class TimeFormat { Msf, Tmsf };
inline constexpr uint32_t kFramesPerSecond = 75;

constexpr uint32_t MakeTmsf(uint32_t track, uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return (track & 0xFF) | (minutes & 0xFF) << 8 | (seconds & 0xFF) << 16 | (frames & 0xFF) << 24;
}
constexpr uint32_t MakeMsf(uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return (minutes & 0xFF) | (seconds & 0xFF) << 8 | (frames & 0xFF) << 16;
}
constexpr uint32_t TmsfTrack(uint32_t tmsf) {
    return tmsf & 0xFF;
}
constexpr uint32_t TmsfMinutes(uint32_t tmsf) {
    return tmsf >> 8 & 0xFF;
}
constexpr uint32_t TmsfSeconds(uint32_t tmsf) {
    return tmsf >> 16 & 0xFF;
}
constexpr uint32_t TmsfFrames(uint32_t tmsf) {
    return tmsf >> 24 & 0xFF;
}
constexpr uint32_t MsfMinutes(uint32_t msf) {
    return msf & 0xFF;
}
constexpr uint32_t MsfSeconds(uint32_t msf) {
    return msf >> 8 & 0xFF;
}
constexpr uint32_t MsfFrames(uint32_t msf) {
    return msf >> 16 & 0xFF;
}
// A frame count as Msf, and back (minutes beyond 255 are cut to their low byte).
constexpr uint32_t FramesToMsf(uint32_t frames) {
    return MakeMsf(frames / (60 * kFramesPerSecond), frames / kFramesPerSecond % 60,
                   frames % kFramesPerSecond);
}
constexpr uint32_t MsfToFrames(uint32_t msf) {
    return (MsfMinutes(msf) * 60 + MsfSeconds(msf)) * kFramesPerSecond + MsfFrames(msf);
}

// ---- devices ----
// Opens a device on a drive (-1: the default drive), shareable, in the Tmsf format.
ErrorCode Open(int32_t drive, DeviceId& device);
// Ends a running play (kNotifyAborted) and frees the id.
ErrorCode Close(DeviceId device);
ErrorCode SetTimeFormat(DeviceId device, TimeFormat format);

struct PlayRequest {
    std::optional<uint32_t> from;   // in the device's time format; absent: the disc's start
    std::optional<uint32_t> to;     // in the device's time format, excluded; absent: the disc's end
    WindowHandle notify = nullptr;  // receives MM_MCINOTIFY when the play ends; null: none
};
// Starts the play; a running play of the device is superseded. kErrorOutOfRange when a position
// lies off the disc or `to` does not come after `from`.
ErrorCode Play(DeviceId device, const PlayRequest& request);
// Stops a running play (kNotifyAborted); kOk when nothing plays.
ErrorCode Stop(DeviceId device);
// The length of track 1 ... count, Msf-packed.
ErrorCode GetTrackLength(DeviceId device, int32_t track, uint32_t& msf);
ErrorCode GetNumberOfTracks(DeviceId device, int32_t& count);
// Whether the device's play runs.
bool IsPlaying(DeviceId device);

// A readable text for an error code (never empty).
std::u16string ErrorText(ErrorCode code);

// ---- back ends ----
// The drives of the machine. Frames count from the start of the disc, whose first track starts at
// frame 0 and whose tracks follow each other without gaps.
class DriveBackend {
  public:
    virtual ~DriveBackend() = default;
    // The number of the default drive, or -1 when the machine has no CD drive.
    virtual int32_t DefaultDrive() = 0;
    // kOk when the drive exists (a drive without a disc opens), else kErrorNoDrive.
    virtual ErrorCode OpenDrive(int32_t drive) = 0;
    // The frame counts of the audio disc's tracks, in order; kErrorNotReady without an audio disc.
    virtual ErrorCode ReadTracks(int32_t drive, std::vector<uint32_t>& trackFrames) = 0;
    // Plays frames [from, to) of the disc; a running play of the drive is replaced.
    virtual ErrorCode StartPlay(int32_t drive, uint32_t fromFrame, uint32_t toFrame) = 0;
    virtual ErrorCode StopPlay(int32_t drive) = 0;
};
// Installs the drives (null: the machine has none); open devices are forgotten.
void InstallDriveBackend(std::unique_ptr<DriveBackend> backend);
// Called by a back end when the drive reached the end of its play: each device whose play runs on
// that drive stops and posts kNotifySuccessful to its window.
void NotifyPlayFinished(int32_t drive);

}  // namespace platform::cd
