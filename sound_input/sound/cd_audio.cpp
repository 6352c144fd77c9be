/*
 * Plays a range of CD tracks through the platform's device and keeps its own open and playing
 * flags beside it. Open obtains a device id, Play works out the end position and asks for a
 * notification, and the window passes that message to the hook, which starts the same tracks again
 * or stops. Play needs an open device and, to learn of the end, an attached window; failures go
 * through ReportError.
 */
#include "sound_input/sound/cd_audio.h"

#include "foundation/app/window.h"
#include "platform/window/window_system.h"

namespace cd = platform::cd;

namespace {

// The caption a message box gets when none is given.
constexpr std::u16string_view kDefaultCaption = u"Error";
// At most this much of the device's error text is shown.
constexpr size_t kErrorTextMax = 512;

}  // namespace

CDAudio::~CDAudio() {
    CDAudio::Detach();
}

void CDAudio::Attach(TWindow* window, bool showErrors) {
    if (window_) window_->RemoveHook(&CDAudio::NotificationHook, reinterpret_cast<uintptr_t>(this));
    window_ = window;
    showErrors_ = showErrors;
    // The hook gets this object back as a plain integer, so the same pair has to be removed before
    // the object dies or changes windows.
    if (window_) window_->AddHook(&CDAudio::NotificationHook, reinterpret_cast<uintptr_t>(this));
}

void CDAudio::Detach() {
    // Close comes before window_ is cleared, because the Stop inside it may still report an error
    // in that window's box.
    if (open_) Close();
    if (window_) window_->RemoveHook(&CDAudio::NotificationHook, reinterpret_cast<uintptr_t>(this));
    window_ = nullptr;
}

bool CDAudio::SetTimeFormat(cd::TimeFormat format) {
    return cd::SetTimeFormat(device_, format) == cd::kOk;
}

bool CDAudio::Open(int32_t drive) {
    drive_ = drive;
    bool retry = false;
    if (open_) {
        Close();
        // Closing an open device uses up the first try: a reopen gets one attempt, an open from
        // closed gets two.
        retry = true;
    }
    for (;;) {
        cd::DeviceId device = 0;
        const cd::ErrorCode opened = cd::Open(drive_, device);
        if (opened == cd::kOk) {
            device_ = device;
            open_ = true;
            return SetTimeFormat(cd::TimeFormat::Tmsf);
        }
        if (retry) {
            ReportError(u"CDAudio:Open, MCI_OPENに失敗", opened);
            return false;
        }
        if (playing_) Stop();
        if (device_ != 0) cd::Close(device_);
        device_ = 0;
        open_ = false;
        retry = true;
    }
}

bool CDAudio::Close() {
    if (!open_) return true;
    if (playing_) Stop();
    cd::Close(device_);
    device_ = 0;
    open_ = false;
    return true;
}

bool CDAudio::Play(int32_t first, int32_t last) {
    if (!open_) {
        if (!Open(drive_)) ReportError(u"CDAudio:Play, Openに失敗", 0);
        return false;
    }
    firstTrack_ = first;
    lastTrack_ = last;

    // One second before the end of the last track; a length without seconds borrows a minute.
    const auto length = static_cast<uint32_t>(GetTrackLength(last));
    uint32_t minutes = cd::MsfMinutes(length);
    uint32_t seconds = cd::MsfSeconds(length);
    // The borrow keeps the seconds from going below zero: a length of 3:00 becomes 2:60 and ends
    // at 2:59, while 4:10 simply ends at 4:09.
    if (seconds == 0) {
        seconds = 60;
        minutes = (minutes - 1) & 0xFF;
    }
    cd::PlayRequest request;
    request.from = cd::MakeTmsf(static_cast<uint32_t>(first), 0, 0, 0);
    // Without an end position the play runs on to the end of the disc.
    if (last != GetNumTracks())
        request.to = cd::MakeTmsf(static_cast<uint32_t>(last), minutes, seconds - 1, cd::MsfFrames(length));
    request.notify = TWindow::GetHwnd(window_);

    const cd::ErrorCode played = cd::Play(device_, request);
    if (played != cd::kOk) {
        ReportError(u"CDAudio:Play, Openに失敗", played);
        playing_ = false;
        return false;
    }
    playing_ = true;
    return true;
}

bool CDAudio::Stop() {
    if (!open_ || !playing_) return false;
    // Cleared before the device is asked, so the object counts as stopped even when the device
    // refuses.
    playing_ = false;
    const cd::ErrorCode stopped = cd::Stop(device_);
    if (stopped != cd::kOk) ReportError(u"CDAudio:Stop, MCI_STOPに失敗", stopped);
    return stopped == cd::kOk;
}

int32_t CDAudio::GetTrackLength(int32_t track) {
    // The length is wanted in minutes, seconds and frames; a successful query then puts back the
    // track format, which Play needs for positions that begin with a track number.
    SetTimeFormat(cd::TimeFormat::Msf);
    uint32_t length = 0;
    const cd::ErrorCode queried = cd::GetTrackLength(device_, track, length);
    if (queried != cd::kOk) {
        ReportError(u"CDAudio:GetTrackLength, MCI_STATUS_ITEMに失敗", queried);
        return -1;
    }
    SetTimeFormat(cd::TimeFormat::Tmsf);
    return static_cast<int32_t>(length);
}

int32_t CDAudio::GetNumTracks() {
    int32_t count = 0;
    const cd::ErrorCode queried = cd::GetNumberOfTracks(device_, count);
    if (queried != cd::kOk) {
        ReportError(u"CDAudio:GetNumTracks, MCI_STATUS_ITEMに失敗", queried);
        return -1;
    }
    return count;
}

void CDAudio::ReportError(std::u16string_view text, cd::ErrorCode code) {
    if (!showErrors_) return;
    std::u16string message(text);
    if (code != 0) {
        std::u16string detail = cd::ErrorText(code);
        if (detail.size() > kErrorTextMax) detail.resize(kErrorTextMax);
        message += u"\n[" + detail + u"]";
    }
    const std::u16string_view caption = caption_.empty() ? kDefaultCaption : std::u16string_view(caption_);
    const uint32_t type = platform::MB_OK | platform::MB_ICONHAND;
    if (window_) {
        window_->MessageBoxModal(message, caption, type);
    } else {
        platform::MessageBox(nullptr, message, caption, type);
    }
}

void CDAudio::NotificationHook(TWindow* /*window*/, uint32_t message, uintptr_t wParam, intptr_t lParam,
                               uintptr_t user) {
    if (message != platform::MM_MCINOTIFY || wParam != cd::kNotifySuccessful) return;
    auto* self = reinterpret_cast<CDAudio*>(user);
    // The low word of lParam names the device that finished, so messages for another device, or
    // arriving after a close, are dropped.
    if (self->device_ == 0 || platform::LoWord(static_cast<uintptr_t>(lParam)) != self->device_) return;
    self->OnPlayFinished();
}

void CDAudio::OnPlayFinished() {
    if (loop_) {
        Play(firstTrack_, lastTrack_);
    } else {
        // playing_ is still true here, which Stop needs to get past its own check.
        Stop();
    }
}
