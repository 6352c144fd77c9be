#include "script/engine/engine_application.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "foundation/app/window.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/spd_object.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_factory.h"

namespace {

// Open archives the GCE filter keeps at once.
constexpr int32_t kGceOpenArchives = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWindowApplication

TWindowApplication::~TWindowApplication() = default;

uint32_t TWindowApplication::GetTime() {
    return platform::TimeGetTime();
}

bool TWindowApplication::Init(TInstanceHandle instance, TWindow* mainWindow) {
    if (!ResetClock()) return false;
    instance_ = instance;
    window_ = mainWindow;
    PrepareFilesAndSettings();
    imeGuard_.Detach(TWindow::GetHwnd(window_));
    if (window_) window_->SetClientSize(width_, height_);
    return true;
}

void TWindowApplication::PrepareFilesAndSettings() {
    if (settingsPrepared_) return;
    settingsPrepared_ = true;
    SetupFileSystem();  // a missing filter leaves those pictures unreadable, nothing worse
    LoadSettings(nullptr);
}

bool TWindowApplication::SetupFileSystem() {
    if (!fileManager_) fileManager_ = std::make_unique<TFileManager>();
    fileManager_->ResetBaseFolder();
    fileManager_->AddFilter(std::make_unique<TBmpFilter>());
    fileManager_->AddFilter(std::make_unique<TArgbFilter>());
    return true;
}

bool TWindowApplication::LoadSettings(TProfileBase* /*store*/) {
    return true;
}

bool TWindowApplication::SaveSettings(TProfileBase* /*store*/) {
    return true;
}

void TWindowApplication::ReportUnsavedSettings(const TProfileBase& store) {
    const std::u16string why = store.GetWriteFailure();
    if (why.empty()) return;
    // The player would otherwise find the options of this run gone next time, without a hint.
    std::fprintf(stderr, "%s: settings not saved to %s: %s\n", program_invocation_short_name,
                 platform::Utf16ToUtf8(store.GetStoreName()).c_str(), platform::Utf16ToUtf8(why).c_str());
}

void TWindowApplication::KillAllAndClear() {
    SaveSettings(nullptr);
    imeGuard_.Reattach(TWindow::GetHwnd(window_));
    TShellApplication::KillAllAndClear();
}

// ---------------------------------------------------------------------------------------------
// TMediaApplication

TMediaApplication::TMediaApplication() {
    fileManager_ = std::make_unique<TResourceManager>();
}

TMediaApplication::~TMediaApplication() {
    // A run that never reached Terminate still takes its hook off a window that outlives it.
    if (hookedWindow_) hookedWindow_->RemoveHook(&MessageHook, reinterpret_cast<uintptr_t>(this));
}

bool TMediaApplication::Init(TInstanceHandle instance, TWindow* mainWindow) {
    if (!TWindowApplication::Init(instance, mainWindow)) return false;
    if (!window_) return false;
    window_->AddHook(&MessageHook, reinterpret_cast<uintptr_t>(this));
    hookedWindow_ = window_;
    inputManager_.AttachToOwner(instance, this, TInputManager::kModePolling, padCount_);
    if (!SetDisplayMode(windowed_, width_, height_, bits_)) return false;
    // Without a sound device the program runs silent.
    TSoundDevice::Create(window_->GetHwnd(), nullptr, kSoundRate, kSoundBits, true);
    return true;
}

void TMediaApplication::MessageHook(TWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                    uintptr_t user) {
    reinterpret_cast<TMediaApplication*>(user)->OnWindowMessage(window, message, wParam, lParam);
}

intptr_t TMediaApplication::OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam,
                                            intptr_t /*lParam*/) {
    switch (message) {
        case platform::WM_MOVE:
        case platform::WM_SIZE:
            return OnMoveOrSize();
        case platform::WM_PAINT: {
            platform::PaintStruct paint;
            const platform::WindowHandle handle = TWindow::GetHwnd(window);
            const platform::DeviceContext dc = platform::BeginPaint(handle, &paint);
            OnPaint(dc);
            platform::EndPaint(handle, &paint);
            return 0;
        }
        case platform::WM_ACTIVATEAPP:
            OnActivateApp(wParam != 0);
            return 0;
        case platform::WM_ENTERSIZEMOVE:
            OnEnterSizeMove();
            return 0;
        case platform::WM_EXITSIZEMOVE:
            OnExitSizeMove();
            return 0;
        case kModalBegin:
            OnModalBegin();
            return 1;
        case kModalEnd:
            OnModalEnd();
            return 1;
        default:
            return 0;
    }
}

bool TMediaApplication::IsWindowHidden() const {
    const platform::WindowHandle handle = TWindow::GetHwnd(window_);
    return !handle || window_->IsMinimized() || platform::IsIconic(handle);
}

bool TMediaApplication::UpdateInput() {
    inputManager_.Poll();
    return true;
}

bool TMediaApplication::SurfacesLost() const {
    return (display_.PrimarySurface && display_.PrimarySurface->IsLost()) ||
           (display_.BackSurface && display_.BackSurface->IsLost());
}

bool TMediaApplication::RunFrame() {
    UpdateInput();
    if (!TShellApplication::RunFrame()) return false;
    if (IsWindowHidden()) {
        PictureShown(false);
        return true;
    }
    if (SurfacesLost()) PictureShown(false);
    RestoreSurfaces();
    Present();
    // The display shows this picture already: a present would only cost the copy to the screen.
    if (PictureUnchanged()) return true;
    PictureShown(display_.Present(false));
    return true;
}

bool TMediaApplication::Pause() {
    if (++pauseCount_ > 1) return false;
    resumeSampling_ = inputManager_.PauseSampling();
    if (TSoundDevice* device = TSoundDevice::Get()) device->PauseAll();
    return true;
}

void TMediaApplication::Resume() {
    // An unmatched Resume must not leave the count below 0: the next Pause would then not pause.
    if (pauseCount_ <= 0) return;
    if (--pauseCount_ > 0) return;
    if (TSoundDevice* device = TSoundDevice::Get()) device->ResumeAll();
    if (resumeSampling_) inputManager_.ResumeSampling();
}

void TMediaApplication::SetCaptionStyle(bool caption) {
    const platform::WindowHandle handle = TWindow::GetHwnd(window_);
    if (!handle) return;
    uint32_t style = static_cast<uint32_t>(platform::GetWindowLongPtr(handle, platform::GWL_STYLE));
    style = caption ? (style | platform::WS_CAPTION) : (style & ~platform::WS_CAPTION);
    platform::SetWindowLongPtr(handle, platform::GWL_STYLE, static_cast<intptr_t>(style));
    window_->SetStyle(style, window_->GetExStyle());
    platform::SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_NOZORDER |
                               platform::SWP_FRAMECHANGED | platform::SWP_NOCOPYBITS);
}

bool TMediaApplication::SetDisplayMode(bool windowed, int32_t width, int32_t height, int32_t bits) {
    const platform::WindowHandle handle = TWindow::GetHwnd(window_);
    if (!handle) return false;
    // The new surfaces show nothing of the last picture.
    PictureShown(false);
    // Moving the window while switching sends moves that must not count as the player's placement.
    const bool positionKnown = windowPositionKnown_;
    const int32_t savedX = windowX_;
    const int32_t savedY = windowY_;
    Pause();
    display_.Close(false);

    bool opened = false;
    if (!windowed) {
        if (display_.Open(handle, true, width, height, bits) == 0) {
            windowed_ = false;
            SetCaptionStyle(false);
            display_.TargetRect = TRect(0, 0, width, height);
            opened = true;
        } else {
            display_.Close(false);
        }
    }
    if (!opened) {
        if (display_.Open(handle, false, width, height, bits) != 0) {
            Resume();
            return false;
        }
        windowed_ = true;
        SetCaptionStyle(true);
        if (positionKnown) {
            window_->MoveResize(savedX, savedY, width, height, true, true);
        } else {
            window_->MoveResizeCentred(width, height, true, true, true);
        }
        display_.UpdateClientRect(handle);
    }

    display_.Clear(0);
    Resume();
    windowPositionKnown_ = positionKnown;
    windowX_ = savedX;
    windowY_ = savedY;
    return true;
}

bool TMediaApplication::SetWindowed(bool windowed) {
    return SetDisplayMode(windowed, width_, height_, bits_);
}

bool TMediaApplication::RestoreSurfaces() {
    if (display_.RestoreSurfaces()) return true;
    if (!window_ || !window_->IsForeground()) return false;
    return SetDisplayMode(windowed_, width_, height_, bits_);
}

void TMediaApplication::BeginGdi() {
    if (!display_.PrimarySurface) return;
    platform::DisplayBackend* device = display_.DirectDraw.get();
    // A windowed display has its clipper already; full screen gets one for the time of the box.
    if (device && !device->HasClipper() && !gdiClipper_) {
        if (device->CreateClipper() == platform::DisplayResult::Ok) {
            device->SetClipperWindow(TWindow::GetHwnd(window_));
            if (display_.FullScreen) display_.FlipToGdi();
            device->AttachClipper(*display_.PrimarySurface);
            gdiClipper_ = true;
        }
    }
    gdiMode_ = true;
}

void TMediaApplication::EndGdi() {
    // A box or dialog may have been drawn where the picture was.
    PictureShown(false);
    if (!display_.PrimarySurface) return;
    platform::DisplayBackend* device = display_.DirectDraw.get();
    if (gdiClipper_ && device) {
        device->DetachClipper(*display_.PrimarySurface);
        device->ReleaseClipper();
    }
    gdiClipper_ = false;
    gdiMode_ = false;
}

int TMediaApplication::ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags) {
    BeginGdi();
    const int answer = platform::MessageBox(TWindow::GetHwnd(window_), text, caption, flags);
    EndGdi();
    return answer;
}

void TMediaApplication::OnActivateApp(bool active) {
    if (active && display_.PrimarySurface) RestoreSurfaces();
}

intptr_t TMediaApplication::OnMoveOrSize() {
    const platform::WindowHandle handle = TWindow::GetHwnd(window_);
    if (!handle) return 0;
    // The picture is presented into the window's new place at the next frame.
    PictureShown(false);
    if (!windowed_) {
        // Full screen shows the picture scaled to the whole screen; the display's own rectangle stays
        // the picture's size, which is what a repaint blit into the primary surface needs.
        display_.TargetRect = TRect(0, 0, display_.Mode.Width, display_.Mode.Height);
        return 0;
    }
    // A minimised window has no place of its own on the screen; keep the last one.
    if (platform::IsIconic(handle)) return 0;
    display_.UpdateClientRect(handle);
    platform::Rect outer;
    if (window_->GetWindowRect(&outer)) {
        windowPositionKnown_ = true;
        windowX_ = outer.left;
        windowY_ = outer.top;
    }
    return 0;
}

void TMediaApplication::OnPaint(platform::DeviceContext /*dc*/) {
    if (!display_.PrimarySurface || IsWindowHidden()) return;
    display_.Present(true);
    // In full screen the back buffer a repaint shows may be an older page of the flip chain.
    PictureShown(false);
}

bool TMediaApplication::LoadSettings(TProfileBase* store) {
    if (!TWindowApplication::LoadSettings(store)) return false;
    if (!store) return true;
    store->SetSection(kStatusSection);
    std::u16string position = store->ReadString(u"WindowPos", u"");
    if (position.size() > kWindowPosLength) position.resize(kWindowPosLength);
    int32_t x = 0;
    int32_t y = 0;
    // An empty value, or one that does not read as a position, centres the window.
    windowPositionKnown_ = ScanIntPair(position, x, y);
    windowX_ = windowPositionKnown_ ? x : 0;
    windowY_ = windowPositionKnown_ ? y : 0;
    windowed_ = store->ReadInt(u"Windowed", windowed_ ? 1 : 0) != 0;
    return true;
}

bool TMediaApplication::SaveSettings(TProfileBase* store) {
    const bool saved = SaveStatusKeys(store);
    if (store) ReportUnsavedSettings(*store);
    return saved;
}

bool TMediaApplication::SaveStatusKeys(TProfileBase* store) {
    if (!TWindowApplication::SaveSettings(store)) return false;
    if (!store) return true;
    store->SetSection(kStatusSection);
    bool ok = true;
    if (windowPositionKnown_)
        ok = store->WriteString(u"WindowPos", platform::Format(u"%d,%d", windowX_, windowY_));
    ok = store->WriteInt(u"Windowed", windowed_ ? 1 : 0) && ok;
    return ok;
}

void TMediaApplication::KillAllAndClear() {
    EndGdi();
    TSoundDevice::RequestShutdown();
    display_.Close(true);
    inputManager_.Detach();
    if (hookedWindow_) {
        hookedWindow_->RemoveHook(&MessageHook, reinterpret_cast<uintptr_t>(this));
        hookedWindow_ = nullptr;
    }
    TWindowApplication::KillAllAndClear();
}

// ---------------------------------------------------------------------------------------------
// TEngineSoundMaster

bool TEngineSoundMaster::IsMuted(bool effective) const {
    if (TSoundMaster::IsMuted(effective)) return true;
    if (!effective) return false;
    const TEngineSettings* settings = GetEngineSettings();
    return settings && settings->status.mute;
}

int32_t TEngineSoundMaster::GetVolume(bool effective) const {
    const int32_t own = TSoundMaster::GetVolume(effective);
    if (!effective) return own;
    const TEngineSettings* settings = GetEngineSettings();
    if (!settings) return own;
    return std::clamp(settings->status.volume, 0, 255) * own / 255;
}

// ---------------------------------------------------------------------------------------------
// TEngineMixerSettings

namespace {

// The settings fields of mixer types 0-4.
struct TMixerFields {
    bool TEngineStatus::*mute;
    int32_t TEngineStatus::*volume;
};
constexpr TMixerFields kMixerFields[kMixerTypes] = {
    {&TEngineStatus::mute, &TEngineStatus::volume},
    {&TEngineStatus::seMute, &TEngineStatus::seVolume},
    {&TEngineStatus::bgmMute, &TEngineStatus::bgmVolume},
    {&TEngineStatus::cdMute, &TEngineStatus::cdVolume},
    {&TEngineStatus::voiceMute, &TEngineStatus::voiceVolume},
};

}  // namespace

bool* TEngineMixerSettings::Mute(int32_t type) const {
    if (type < 0 || type >= kMixerTypes) return nullptr;
    return &(settings_.status.*kMixerFields[type].mute);
}

int32_t* TEngineMixerSettings::Volume(int32_t type) const {
    if (type < 0 || type >= kMixerTypes) return nullptr;
    return &(settings_.status.*kMixerFields[type].volume);
}

bool TEngineMixerSettings::GetMute(int32_t type) const {
    const bool* mute = Mute(type);
    return mute != nullptr && *mute;
}

int32_t TEngineMixerSettings::GetVolume(int32_t type) const {
    const int32_t* volume = Volume(type);
    return volume != nullptr ? *volume : 0;
}

void TEngineMixerSettings::SetMute(int32_t type, bool mute) {
    if (bool* field = Mute(type)) *field = mute;
}

void TEngineMixerSettings::SetVolume(int32_t type, int32_t volume) {
    if (int32_t* field = Volume(type)) *field = volume;
}

// ---------------------------------------------------------------------------------------------
// TEngineApplication

TEngineApplication::TEngineApplication(std::unique_ptr<TEngineCore> core) {
    InstallEngineErrorTexts();
    ownedCore_ = core ? std::move(core) : std::make_unique<TEngineCore>();
    engineCore_ = ownedCore_.get();
    cursorSprite_.SetOpacity(255);
}

TEngineApplication::~TEngineApplication() = default;

bool TEngineApplication::Init(TInstanceHandle instance, TWindow* mainWindow) {
    if (!BeforeInit()) return false;
    // The layers, the display and the window take "ScreenSize" as the block holds it now: the
    // settings file is read only inside the media application's Init below, so a size from the
    // file reaches the graphic layer manager alone (unless a subclass read the file earlier).
    const TEngineSettings* settings = engineCore_->GetSettings();
    if (settings) {
        width_ = settings->screenWidth;
        height_ = settings->screenHeight;
    }
    // A second Init keeps the canvas it has; its size cannot change any more.
    if (!screen_.SetSizeAndLayers(width_, height_, kScreenLayers) &&
        (screen_.Layers().GetWidth() != width_ || screen_.Layers().GetHeight() != height_)) {
        return false;
    }
    if (!TMediaApplication::Init(instance, mainWindow)) return false;
    if (!engineCore_->Init(window_, &screen_, &soundMaster_, &inputManager_)) return false;
    // Movies draw into this display's back surface. A later mode switch keeps the device, so a
    // playing movie goes on rather than starting again.
    if (gGraphic* stage = engineCore_->GetGraphic())
        stage->GetMoviePlayer().SetDisplay(display_.DirectDraw.get());
    engineCore_->SetHook(&HookCallback, this);
    LoadCursorSprite();
    return AfterInit();
}

void TEngineApplication::LoadCursorSprite() {
    const TEngineSettings* settings = engineCore_->GetSettings();
    if (!settings) return;
    mouseOffsetX_ = settings->mouseOffsetX;
    mouseOffsetY_ = settings->mouseOffsetY;
    // A picture that does not load leaves the system cursor in use.
    cursorSprite_.SetPicture(textureSet_.LoadSpec(settings->mouseCursor));
    if (cursorSprite_.GetBitmap()) SetCursorHidden(true);
}

int TEngineApplication::HookCallback(int32_t a, int32_t b, int32_t c, void* datum) {
    return static_cast<TEngineApplication*>(datum)->OnScriptHook(a, b, c);
}

int TEngineApplication::OnScriptHook(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    return 0;
}

bool TEngineApplication::SetupFileSystem() {
    if (!fileManager_) fileManager_ = std::make_unique<TResourceManager>();
    if (!TWindowApplication::SetupFileSystem()) return false;
    // Sounds open through a factory that tries Ogg Vorbis first; the manager owns it.
    if (auto* resources = dynamic_cast<TResourceManager*>(fileManager_.get()))
        resources->SetSoundFactory(new TSoundFactory(), true);
    fileManager_->AddFilter(std::make_unique<TGceFilter>(kGceOpenArchives));
    fileManager_->AddFilter(std::make_unique<TJpegFilter>());
    fileManager_->AddFilter(std::make_unique<TPngFilter>());
    return true;
}

bool TEngineApplication::LoadSettings(TProfileBase* store) {
    if (!TMediaApplication::LoadSettings(store)) return false;
    if (!store) return true;
    TEngineSettings* settings = engineCore_->GetSettings();
    return !settings || settings->Read(*store);
}

bool TEngineApplication::SaveSettings(TProfileBase* store) {
    const bool status = SaveStatusKeys(store);
    if (!store) return status;
    TEngineSettings* settings = engineCore_->GetSettings();
    const bool engine = !settings || settings->Write(*store);
    ReportUnsavedSettings(*store);
    return status && engine;
}

bool TEngineApplication::RunFrame() {
    // Everything drawn registers again in this frame.
    screen_.Layers().ClearAll();
    return TMediaApplication::RunFrame();
}

bool TEngineApplication::Present() {
    TickAllSpdObjs();
    pictureUnchanged_ = false;
    platform::DisplaySurface* back = display_.BackSurface;
    if (!back) return true;
    gGraphic* stage = engineCore_->GetGraphic();
    TMoviePlayer* movie = stage ? &stage->GetMoviePlayer() : nullptr;
    // A playing movie that covers the whole stage is the picture; a smaller one, or one that is open
    // but stopped (its last frame), is drawn over the composed canvas.
    const bool movieCovers = movie && movie->IsRunning() && movie->GetRect() == stage->GetRect();
    const bool canvasCopied = !movieCovers && screen_.PresentTo(back) && !screen_.LastPresentUnchanged();

    SurfaceOverlay overlay;
    overlay.movieOpen = movie && movie->IsOpen();
    overlay.cursorShown = IsCursorSpriteShown() && cursorSprite_.GetBitmap();
    if (overlay.cursorShown) {
        const platform::Point pointer = inputManager_.GetMousePos();
        cursorSprite_.SetPosition(pointer.x - mouseOffsetX_, pointer.y - mouseOffsetY_);
        overlay.cursorVisible = cursorSprite_.IsVisible();
        overlay.cursorPosition = TPoint(cursorSprite_.GetX(), cursorSprite_.GetY());
        overlay.cursorPicture = cursorSprite_.GetBitmap();
        overlay.cursorSource = cursorSprite_.GetSrcRect();
        overlay.cursorFlag = cursorSprite_.GetFlag();
        overlay.cursorKey = cursorSprite_.GetColorKey();
    }
    // Nothing to draw when the display shows this very picture already. A movie's frames change
    // by themselves, so a frame with an open movie is always drawn.
    if (!movieCovers && !canvasCopied && shownValid_ && !overlay.movieOpen && overlay == shownOverlay_) {
        pictureUnchanged_ = true;
        return true;
    }
    // The back surface may hold an older page or the last cursor: the canvas goes under what follows.
    if (!movieCovers && !canvasCopied) screen_.CopyToSurface(back);
    if (movie) movie->DrawFrame(back, TPoint(0, 0));
    if (overlay.cursorShown) cursorSprite_.DrawToScreenSurface(*back);
    drawnOverlay_ = overlay;
    shownValid_ = false;
    return true;
}

void TEngineApplication::PictureShown(bool shown) {
    shownValid_ = shown;
    if (shown) shownOverlay_ = drawnOverlay_;
}

bool TEngineApplication::SetDisplayMode(bool windowed, int32_t width, int32_t height, int32_t bits) {
    if (!TMediaApplication::SetDisplayMode(windowed, width, height, bits)) return false;
    screen_.AttachSurface(display_.BackSurface);
    // The new surface holds nothing of the old picture.
    screen_.Layers().RequestFullRedraw();
    return true;
}

void TEngineApplication::KillAllAndClear() {
    TMediaApplication::KillAllAndClear();
    engineCore_->Shutdown();
}
