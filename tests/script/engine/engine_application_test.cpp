#include "script/engine/engine_application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/app/app_shell.h"
#include "foundation/core/byte_order.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/files/files.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/engine_window.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;

namespace {

// Counts its updates; ends itself after `lifetime` of them (0: never).
class CountingTask : public TTask {
  public:
    CountingTask(int& updates, int lifetime) : updates_(updates), lifetime_(lifetime) {}
    void Update() override {
        if (++updates_ == lifetime_) KillSelf();
    }

  private:
    int& updates_;
    int lifetime_;
};

// The engine application over a temporary program folder whose settings live in "test.ini"; it
// adds one counting task after a successful start.
class TestApplication : public TEngineApplication {
  public:
    TestApplication(const TempFolder& folder, int& updates, int lifetime)
        : folder_(folder), updates_(updates), lifetime_(lifetime) {}

    bool SetupFileSystem() override {
        if (!TEngineApplication::SetupFileSystem()) return false;
        GetFileManager()->SetBaseFolder(folder_.Win());
        return true;
    }
    bool LoadSettings(TProfileBase*) override {
        TProfile profile;
        return profile.SetFile(folder_.Win(u"test.ini"), kStatusSection) &&
               TEngineApplication::LoadSettings(&profile);
    }
    bool SaveSettings(TProfileBase*) override {
        TProfile profile;
        return profile.SetFile(folder_.Win(u"test.ini"), kStatusSection) &&
               TEngineApplication::SaveSettings(&profile);
    }
    bool AfterInit() override { return Add(0, std::make_unique<CountingTask>(updates_, lifetime_), 0) == 0; }

  private:
    const TempFolder& folder_;
    int& updates_;
    int lifetime_;
};

class TestWindow : public TEngineWindow {
  public:
    explicit TestWindow(TMediaApplication* application) : TEngineWindow(application, u"EngineAppTest") {}
    bool RegisterClass() override {
        const platform::CursorHandle arrow = platform::LoadCursor(platform::IDC_ARROW);
        return RegisterEngineWindowClass(GetName(), arrow + 1, arrow, 0, u"", 0, platform::CS_DBLCLKS, 0);
    }
};

class EngineApplicationTest : public testing::Test {
  protected:
    void WriteGame() {
        folder_.WriteHost("data/main.q8m", EmptyMemoryDefinition());
        folder_.WriteHost("data/main.q8", EmptyScriptFile());
    }
    void WriteSettings(const std::string& text) { folder_.WriteHost("test.ini", text); }
    // The cursor picture "data/cursor.bmp": 2 x 2 pixels of 24 bits, rows padded to 8 bytes, the
    // bottom row first.
    void WriteCursor(const std::string& pixels) {
        fixtures::BmpSpec bmp;
        bmp.width = 2;
        bmp.height = 2;
        bmp.pixels = pixels;
        folder_.WriteHost("data/cursor.bmp", fixtures::MakeBmp(bmp));
    }
    std::u16string ReadSetting(std::u16string_view section, std::u16string_view key) {
        TProfile profile;
        profile.SetFile(folder_.Win(u"test.ini"), section);
        return profile.ReadString(key, u"<none>");
    }
    // Makes the application and its window and runs Init.
    bool Start(int lifetime = 0) {
        application_ = std::make_unique<TestApplication>(folder_, updates_, lifetime);
        window_ = std::make_unique<TestWindow>(application_.get());
        window_->SetCaption(u"Engine test");
        if (window_->Create(nullptr, 0, 0) != 0) return false;
        return application_->Init(kProgramInstance, window_.get());
    }
    void Stop() { application_->KillAllAndClear(); }
    platform::Rect Outer() {
        platform::Rect rect;
        platform::GetWindowRect(window_->GetHwnd(), &rect);
        return rect;
    }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    int updates_ = 0;
    std::unique_ptr<TestApplication> application_;
    std::unique_ptr<TestWindow> window_;
};

TEST_F(EngineApplicationTest, MissingMemoryDefinitionFailsInitAfterTheErrorBox) {
    EXPECT_FALSE(Start());
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    EXPECT_EQ(backend_->MessageBoxes()[0].text,
              u"error 100b: メモリマップファイル\"data\\main.q8m\"に問題があります");
    EXPECT_EQ(updates_, 0);
    Stop();
}

TEST_F(EngineApplicationTest, RunsFramesThroughTheShellAndEndsWithZero) {
    WriteGame();
    class Shell : public TAppShell {
      public:
        Shell(const TempFolder& folder, int& updates)
            : TAppShell(u"Engine test", std::make_unique<TestApplication>(folder, updates, 5), u"VELTRA",
                        u"Engine test") {}
        std::unique_ptr<TWindow> CreateMainWindow() override {
            return std::make_unique<TestWindow>(static_cast<TMediaApplication*>(GetApplication()));
        }
    } shell(folder_, updates_);
    EXPECT_EQ(shell.Run(kProgramInstance, 0, u"", platform::SW_SHOWNORMAL), 0);
    // The task's fifth frame ended it, and with it the program; the cleared display and the first
    // frame's picture were presented (the frames after it changed nothing on the screen).
    EXPECT_EQ(updates_, 5);
    EXPECT_GE(backend_->FrameCount(), 2u);
    ASSERT_FALSE(backend_->Frames().empty());
    EXPECT_EQ(backend_->Frames().back().width, 640);
    EXPECT_EQ(backend_->Frames().back().height, 480);
    EXPECT_TRUE(backend_->MessageBoxes().empty());
}

TEST_F(EngineApplicationTest, NestedPausesNeedAsManyResumes) {
    WriteGame();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(application_->Pause());
    EXPECT_FALSE(application_->Pause());  // already paused
    application_->Resume();
    EXPECT_TRUE(application_->IsPaused());
    application_->Resume();
    EXPECT_FALSE(application_->IsPaused());
    // An extra Resume does not bank a resume for later: the next Pause pauses again.
    application_->Resume();
    EXPECT_TRUE(application_->Pause());
    EXPECT_TRUE(application_->IsPaused());
    application_->Resume();
    Stop();
}

TEST_F(EngineApplicationTest, MinimisedWindowRunsTasksButPresentsNothing) {
    WriteGame();
    ASSERT_TRUE(Start());
    const uint64_t before = backend_->FrameCount();
    ASSERT_TRUE(application_->RunFrame());
    EXPECT_EQ(backend_->FrameCount(), before + 1);
    const platform::Point placed = application_->GetWindowPosition();
    platform::ShowWindow(window_->GetHwnd(), platform::SW_MINIMIZE);
    const uint64_t minimised = backend_->FrameCount();
    // A minimised window's place is not the player's placement.
    EXPECT_EQ(application_->GetWindowPosition(), placed);
    ASSERT_TRUE(application_->RunFrame());
    ASSERT_TRUE(application_->RunFrame());
    EXPECT_EQ(updates_, 3);
    EXPECT_EQ(backend_->FrameCount(), minimised);
    platform::ShowWindow(window_->GetHwnd(), platform::SW_RESTORE);
    const uint64_t restored = backend_->FrameCount();
    ASSERT_TRUE(application_->RunFrame());
    EXPECT_EQ(backend_->FrameCount(), restored + 1);
    Stop();
}

// A frame whose picture is the one the display shows is neither copied nor presented; a change of
// the canvas, of the cursor's place, of the window's place or of the display mode is.
TEST_F(EngineApplicationTest, OnlyFramesThatChangeThePictureArePresented) {
    WriteGame();
    // Grey, but for the top-left pixel, whose colour is the transparent one.
    std::string grey(16, '\x7F');
    WriteCursor(grey.replace(8, 3, "\x10\x10\x10"));
    WriteSettings("[Status]\r\nWindowed=1\r\n[Q8Setting]\r\nMouseOffset=0,0\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(application_->IsCursorSpriteShown());
    ASSERT_EQ(application_->GetScreen().BitsPerPixel(), 32);
    const platform::WindowHandle window = window_->GetHwnd();
    auto frameAfterRun = [&] {
        const uint64_t before = backend_->FrameCount();
        EXPECT_TRUE(application_->RunFrame());
        return backend_->FrameCount() - before;
    };
    // The cursor is drawn straight into the frame: a pixel as the display got it.
    auto shownPixel = [&](int32_t x, int32_t y) {
        const headless::CapturedFrame& frame = backend_->Frames().back();
        uint32_t pixel = 0;
        std::memcpy(&pixel, frame.bytes.data() + static_cast<size_t>(y) * frame.pitch + x * 4, 4);
        return pixel & 0xFFFFFFu;
    };
    backend_->InjectMouse(window, platform::WM_MOUSEMOVE, {20, 20});
    EXPECT_EQ(frameAfterRun(), 1u);
    EXPECT_EQ(frameAfterRun(), 0u);
    EXPECT_EQ(frameAfterRun(), 0u);
    EXPECT_EQ(shownPixel(21, 21), 0x7F7F7Fu);

    // A pixel of the canvas changed outside any dirty rectangle still counts.
    *application_->GetScreen().PixelPtr(300, 200) = 0xFF123456u;
    EXPECT_EQ(frameAfterRun(), 1u);
    EXPECT_EQ(shownPixel(300, 200), 0x123456u);
    EXPECT_EQ(frameAfterRun(), 0u);

    // The cursor moves: the old place shows the canvas again, the new one the cursor.
    backend_->InjectMouse(window, platform::WM_MOUSEMOVE, {40, 30});
    EXPECT_EQ(frameAfterRun(), 1u);
    EXPECT_EQ(shownPixel(21, 21), 0u);
    EXPECT_EQ(shownPixel(41, 31), 0x7F7F7Fu);
    EXPECT_EQ(frameAfterRun(), 0u);

    // A moved window gets the picture in its new place.
    platform::SetWindowPos(window, nullptr, 50, 60, 0, 0, platform::SWP_NOSIZE | platform::SWP_NOZORDER);
    EXPECT_EQ(frameAfterRun(), 1u);
    EXPECT_EQ(frameAfterRun(), 0u);

    // New surfaces show nothing of the picture until it is presented again.
    ASSERT_TRUE(application_->SetWindowed(true));
    EXPECT_EQ(frameAfterRun(), 1u);
    EXPECT_EQ(shownPixel(300, 200), 0x123456u);
    EXPECT_EQ(frameAfterRun(), 0u);
    Stop();
}

TEST_F(EngineApplicationTest, WindowPosPlacesTheOuterCornerOrCentres) {
    struct Case {
        const char* value;
        bool centred;
        const char16_t* written;  // an unknown position is not written: the value stays as it was
    };
    for (const Case& c :
         {Case{"100,50", false, u"100,50"}, Case{"", true, u""}, Case{"garbage", true, u"garbage"}}) {
        SCOPED_TRACE(c.value);
        WriteGame();
        WriteSettings(std::string("[Status]\r\nWindowPos=") + c.value + "\r\nWindowed=1\r\n");
        ASSERT_TRUE(Start());
        const platform::Rect outer = Outer();
        if (c.centred) {
            EXPECT_EQ(outer.left,
                      (platform::GetSystemMetrics(platform::SM_CXFULLSCREEN) - outer.Width()) / 2);
            EXPECT_EQ(outer.top,
                      (platform::GetSystemMetrics(platform::SM_CYFULLSCREEN) - outer.Height()) / 2);
        } else {
            EXPECT_EQ(outer.left, 100);
            EXPECT_EQ(outer.top, 50);
        }
        platform::Rect client;
        platform::GetClientRect(window_->GetHwnd(), &client);
        EXPECT_EQ(client.Width(), 640);
        EXPECT_EQ(client.Height(), 480);
        Stop();
        EXPECT_EQ(ReadSetting(u"Status", u"WindowPos"), c.written);
        window_.reset();
        application_.reset();
    }
}

// With no "Windowed" key the program starts full screen; the key read back after exit says so.
TEST_F(EngineApplicationTest, WithoutAWindowedKeyTheProgramStartsFullScreen) {
    WriteGame();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(application_->IsFullScreen());
    EXPECT_FALSE(application_->IsWindowed());
    EXPECT_TRUE(application_->GetDisplay().FullScreen);
    EXPECT_EQ(window_->GetStyle() & platform::WS_CAPTION, 0u);
    Stop();
    EXPECT_EQ(ReadSetting(u"Status", u"Windowed"), u"0");
}

TEST_F(EngineApplicationTest, FullScreenAndBackKeepsTheUserPlacedPosition) {
    WriteGame();
    WriteSettings("[Status]\r\nWindowPos=100,50\r\nWindowed=1\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(application_->IsWindowed());
    // The player drags the window.
    platform::MoveWindow(window_->GetHwnd(), 200, 120, Outer().Width(), Outer().Height(), true);
    EXPECT_EQ(application_->GetWindowPosition(), (platform::Point{200, 120}));

    ASSERT_TRUE(application_->SetWindowed(false));
    EXPECT_TRUE(application_->IsFullScreen());
    EXPECT_EQ(window_->GetStyle() & platform::WS_CAPTION, 0u);
    // In full screen the display's rectangle stays the picture's: a repaint blit into the screen's
    // size would scale and cut the 640 x 480 picture.
    platform::SendMessage(window_->GetHwnd(), platform::WM_MOVE, 0, 0);
    EXPECT_EQ(application_->GetDisplay().TargetRect, TRect(0, 0, 640, 480));
    EXPECT_EQ(application_->GetWindowPosition(), (platform::Point{200, 120}));
    ASSERT_TRUE(application_->SetWindowed(true));
    EXPECT_EQ(window_->GetStyle() & platform::WS_CAPTION, platform::WS_CAPTION);
    EXPECT_EQ(Outer().left, 200);
    EXPECT_EQ(Outer().top, 120);
    ASSERT_TRUE(application_->SetWindowed(false));
    EXPECT_EQ(application_->GetPauseCount(), 0);
    Stop();
    EXPECT_EQ(ReadSetting(u"Status", u"WindowPos"), u"200,120");
    EXPECT_EQ(ReadSetting(u"Status", u"Windowed"), u"0");
}

TEST_F(EngineApplicationTest, StatusKeysAndPlayerOptionsAreWrittenAtExit) {
    WriteGame();
    WriteSettings("[Status]\r\nWindowed=0\r\n[Q8Status]\r\nSeVolume=100\r\nBgmVolume=200\r\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(application_->IsFullScreen());
    TEngineSettings* settings = application_->GetEngineCore()->GetSettings();
    EXPECT_EQ(settings->status.bgmVolume, 200);
    settings->status.bgmVolume = 255;  // back to its default: the key goes
    settings->status.voiceVolume = 30;
    ASSERT_TRUE(application_->SetWindowed(true));
    Stop();
    EXPECT_EQ(ReadSetting(u"Status", u"Windowed"), u"1");
    EXPECT_EQ(ReadSetting(u"Q8Status", u"SeVolume"), u"100");
    EXPECT_EQ(ReadSetting(u"Q8Status", u"BgmVolume"), u"<none>");
    EXPECT_EQ(ReadSetting(u"Q8Status", u"VoiceVolume"), u"30");
}

// The screen layers, the window and the display are sized from the settings block before the file
// is read: a "ScreenSize" in the file sizes only the graphic layer manager, made later by the engine
// core. A size the block holds when Init begins (set by a subclass) sizes them all.
TEST_F(EngineApplicationTest, TheLayersTakeTheBlockSizeBeforeTheFileIsRead) {
    WriteGame();
    WriteSettings("[Q8Setting]\r\nScreenSize=800,600\r\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(application_->GetWidth(), 640);
    EXPECT_EQ(application_->GetHeight(), 480);
    EXPECT_EQ(application_->GetScreen().Layers().GetWidth(), 640);
    EXPECT_EQ(application_->GetScreen().Layers().GetHeight(), 480);
    EXPECT_EQ(application_->GetScreen().Layers().LayerCount(), 256);
    EXPECT_EQ(application_->GetDisplay().Mode.Width, 640);
    EXPECT_EQ(application_->GetDisplay().Mode.Height, 480);
    const TPoint graphic = application_->GetEngineCore()->GetGraphic()->GetSize();
    EXPECT_EQ(graphic.x, 800);
    EXPECT_EQ(graphic.y, 600);
    // The larger stage draws into the smaller screen without harm.
    ASSERT_TRUE(application_->RunFrame());
    ASSERT_TRUE(application_->RunFrame());
    Stop();
    window_.reset();
    application_.reset();

    class PresizedApplication : public TestApplication {
      public:
        using TestApplication::TestApplication;
        bool BeforeInit() override {
            TEngineSettings* settings = GetEngineCore()->GetSettings();
            settings->screenWidth = 320;
            settings->screenHeight = 240;
            return true;
        }
    };
    WriteSettings("[Status]\r\nWindowed=1\r\n");
    auto presized = std::make_unique<PresizedApplication>(folder_, updates_, 0);
    TestWindow window(presized.get());
    ASSERT_EQ(window.Create(nullptr, 0, 0), 0);
    ASSERT_TRUE(presized->Init(kProgramInstance, &window));
    EXPECT_EQ(presized->GetScreen().Layers().GetWidth(), 320);
    EXPECT_EQ(presized->GetScreen().Layers().GetHeight(), 240);
    EXPECT_EQ(presized->GetDisplay().Mode.Width, 320);
    EXPECT_EQ(presized->GetEngineCore()->GetGraphic()->GetSize().x, 320);
    platform::Rect client;
    platform::GetClientRect(window.GetHwnd(), &client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
    presized->KillAllAndClear();
}

// A settings file that cannot take this run's settings stays as it was, mode and all, and one line
// on stderr says that the settings were not saved and why.
TEST_F(EngineApplicationTest, SettingsThatCannotBeSavedAreReportedInOneLine) {
    std::string junk;
    for (int i = 0; i < 300; ++i) junk.push_back(static_cast<char>(i * 97 + 5));
    const std::string good = "[Status]\r\nWindowed=1\r\n";
    struct Case {
        const char* name;
        std::string file;
        mode_t mode;
        bool folderFails;
        const char* why;
    };
    const Case cases[] = {
        {"binary junk", junk, 0644, false,
         "the file is not settings text that can be rewritten without loss"},
        {"read-only file", good, 0444, false, "the file is read-only"},
        {"folder that cannot be written", good, 0644, true, "its folder cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGame();
        WriteSettings(c.file);
        const std::string host = folder_.Host("test.ini");
        ASSERT_EQ(chmod(host.c_str(), c.mode), 0);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(application_->SetWindowed(!application_->IsWindowed()));
        if (c.folderFails) platform::SetFileFaults({.failCreate = true, .match = u"test.ini"});
        testing::internal::CaptureStderr();
        Stop();
        const std::string output = testing::internal::GetCapturedStderr();
        platform::ClearFileFaults();
        EXPECT_EQ(output, std::string(program_invocation_short_name) +
                              ": settings not saved to test.ini: " + c.why + "\n");
        EXPECT_EQ(folder_.ReadHost("test.ini"), c.file);
        struct stat info {};
        ASSERT_EQ(stat(host.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        window_.reset();
        application_.reset();
        chmod(host.c_str(), 0644);
    }
}

TEST_F(EngineApplicationTest, CursorSpriteReplacesTheSystemCursorOverTheClientArea) {
    WriteGame();
    WriteCursor(std::string(16, '\x7F'));
    WriteSettings("[Q8Setting]\r\nMouseOffset=1,1\r\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(application_->IsCursorSpriteShown());
    EXPECT_EQ(application_->GetMouseOffset(), (platform::Point{1, 1}));
    const platform::CursorHandle arrow = platform::LoadCursor(platform::IDC_ARROW);
    EXPECT_EQ(window_->PickCursor(false), 0u);
    EXPECT_EQ(window_->PickCursor(true), arrow + 1);
    Stop();
}

TEST_F(EngineApplicationTest, WithoutACursorPictureTheSystemCursorStays) {
    WriteGame();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(application_->IsCursorSpriteShown());
    EXPECT_EQ(window_->PickCursor(false), platform::LoadCursor(platform::IDC_ARROW));
    Stop();
}

// The engine's sound master answers with the player's options on top of its own values.
TEST_F(EngineApplicationTest, SoundMasterFollowsTheMuteAndVolumeOptions) {
    WriteGame();
    ASSERT_TRUE(Start());
    TEngineSoundMaster& master = application_->GetSoundMaster();
    TEngineSettings* settings = application_->GetEngineCore()->GetSettings();
    master.SetVolume(200);
    settings->status.volume = 128;
    EXPECT_EQ(master.GetVolume(), 128 * 200 / 255);
    EXPECT_EQ(master.GetVolume(false), 200);
    EXPECT_FALSE(master.IsMuted());
    settings->status.mute = true;
    EXPECT_TRUE(master.IsMuted());
    EXPECT_FALSE(master.IsMuted(false));
    Stop();
}

// "Volume" is the master's settings factor and, from the audio manager's Init on, its own volume
// too: the effective master is Volume x Volume / 255.
TEST_F(EngineApplicationTest, MasterVolumeIsTheVolumeOptionTimesItself) {
    WriteGame();
    WriteSettings("[Q8Status]\r\nVolume=128\r\n");
    ASSERT_TRUE(Start());
    TEngineSoundMaster& master = application_->GetSoundMaster();
    EXPECT_EQ(master.GetVolume(false), 128);
    EXPECT_EQ(master.GetVolume(), 64);
    gMusic* music = application_->GetEngineCore()->GetMusic();
    EXPECT_EQ(music->GetSeChannel(0)->GetVolume(true), 64);
    music->SetVolume(kMixerMaster, 255);
    EXPECT_EQ(master.GetVolume(), 255) << "255 stays 255";
    music->SetMute(kMixerMaster, true);
    EXPECT_TRUE(master.IsMuted(false)) << "the master's own mute follows \"Mute\"";
    EXPECT_TRUE(music->GetSeChannel(0)->IsMuted(true));
    Stop();
}

// The audio manager's mixer types 0-4 read and write these "Q8Status" keys of the settings block.
TEST_F(EngineApplicationTest, MixerTypesAreTheStatusKeysOfTheSettings) {
    WriteGame();
    ASSERT_TRUE(Start());
    gMusic* music = application_->GetEngineCore()->GetMusic();
    struct Case {
        int32_t type;
        const char16_t* muteKey;
        const char16_t* volumeKey;
        int32_t volume;
        const char16_t* volumeText;
    };
    const Case cases[] = {
        {kMixerMaster, u"Mute", u"Volume", 10, u"10"},          {kMixerSe, u"SeMute", u"SeVolume", 11, u"11"},
        {kMixerBgm, u"BgmMute", u"BgmVolume", 12, u"12"},       {kMixerCd, u"CdMute", u"CdVolume", 13, u"13"},
        {kMixerVoice, u"VoiceMute", u"VoiceVolume", 14, u"14"},
    };
    // Each type its own volume; types 1 and 3 muted.
    for (const Case& c : cases) {
        music->SetVolume(c.type, c.volume);
        if (c.type % 2 == 1) music->SetMute(c.type, true);
    }
    Stop();
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSetting(u"Q8Status", c.volumeKey), c.volumeText) << c.type;
        EXPECT_EQ(ReadSetting(u"Q8Status", c.muteKey), c.type % 2 == 1 ? u"1" : u"<none>") << c.type;
    }
}

}  // namespace
