#include "script/engine/system_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/file_manager.h"
#include "platform/audio/audio.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/engine_core.h"
#include "script/engine/game_state_core.h"
#include "script/messages/document_manager.h"
#include "script/messages/message_window.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/input_manager.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/sound_object_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/script_data/script_data_writer.h"

namespace headless = platform::headless;

namespace {

class SystemVariablesWindow : public TWindow {
  public:
    SystemVariablesWindow() : TWindow(u"SystemVariablesTestWindow") {}
};

class EngineSystemVariablesTest : public testing::Test {
  protected:
    void SetUp() override {
        InstallEngineErrorTexts();
        files_.SetBaseFolder(folder_.Win());
        ASSERT_EQ(window_.Create(nullptr, 0, 0), 0);
        // Every list empty: the memory then holds the system variables alone.
        folder_.WriteHost("data/main.q8m", EmptyMemoryDefinition());
        ASSERT_TRUE(engine_.Init(&window_, nullptr, &master_, &input_));
        memory_ = engine_.GetMemory();
        ASSERT_NE(memory_, nullptr);
    }
    void TearDown() override {
        engine_.Shutdown();
        InstallErrorTexts(nullptr);
    }

    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TFileManager files_;
    SystemVariablesWindow window_;
    TSoundMaster master_;
    TInputManager input_;
    TEngineCore engine_;
    gMemory* memory_ = nullptr;
};

TEST_F(EngineSystemVariablesTest, EngineMemoryAnswersThroughTheGameStateCore) {
    gCore* core = engine_.GetCore();
    ASSERT_NE(core, nullptr);
    core->SetResult(42);
    EXPECT_EQ(memory_->GetInt(u"$RESULT", 0), 42);
    memory_->SetInt(u"$RESULT", 0, 3);
    EXPECT_EQ(core->GetResult(), 3);
    memory_->SetInt(u"$SELECT", 7);
    EXPECT_EQ(core->GetSelect(), 7);

    EXPECT_GE(memory_->GetInt(u"@RAND", 0), 0);
    EXPECT_EQ(memory_->GetInt(u"@TIMER", 0), static_cast<int32_t>(core->GetClock()));
    engine_.GetDoc()->FrameNo = 3;
    EXPECT_EQ(memory_->GetInt(u"$FRAME", 0), 3);
    EXPECT_EQ(memory_->GetInt(u"@MOUSE.X", 0), input_.GetMousePos().x);
    EXPECT_EQ(memory_->GetInt(u"$THREAD.NUM", 0), 0);
    EXPECT_FALSE(memory_->GetBool(u"$THREAD.EXIST", 0));
    EXPECT_EQ(memory_->GetString(u"$BGM.NAME", 0), u"");
}

TEST_F(EngineSystemVariablesTest, MenuCompleteIsTheMenuDwarfsFinishedFlag) {
    gCore* core = engine_.GetCore();
    EXPECT_TRUE(memory_->GetBool(u"$MENU.COMPLETE", 0)) << "no menu open after a reset";
    core->MenuAddText(0, 1, u"はい");
    core->MenuOpen(nullptr, 0, 0);
    EXPECT_FALSE(memory_->GetBool(u"$MENU.COMPLETE", 0));
    core->MenuClose();
    EXPECT_TRUE(memory_->GetBool(u"$MENU.COMPLETE", 0));
}

TEST_F(EngineSystemVariablesTest, PenAndSizeAreTheCurrentMessageWindows) {
    gDoc* doc = engine_.GetDoc();
    ASSERT_NE(doc, nullptr);
    struct Pen {
        int32_t x, y, size;
    };
    const Pen pens[] = {{5, 6, 20}, {0, 0, 0}, {-3, 117, 32}};
    for (int32_t i = 0; i < 3; ++i) {
        gDocFrame* frame = doc->GetFrame(i);
        ASSERT_NE(frame, nullptr);
        frame->X = pens[i].x;
        frame->Y = pens[i].y;
        frame->FontSize = pens[i].size;
    }
    for (int32_t current : {2, 0}) {
        ASSERT_TRUE(doc->SetFrameNo(current));
        EXPECT_EQ(memory_->GetInt(u"$X", 0), pens[current].x) << current;
        EXPECT_EQ(memory_->GetInt(u"$Y", 0), pens[current].y) << current;
        EXPECT_EQ(memory_->GetInt(u"$SIZE", 0), pens[current].size) << current;
        EXPECT_EQ(memory_->GetInt(u"$FRAME", 0), current);
    }
    EXPECT_THROW(memory_->SetInt(u"$X", 0, 1), TError) << "read only";
}

// The sound entries read the audio manager: element k of the effect arrays is channel k, 255 the
// voice channel.
TEST_F(EngineSystemVariablesTest, SoundVariablesReadTheAudioManagersChannels) {
    platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
    headless::Audio().Reset();
    ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
    fixtures::FolderSoundOpener opener(folder_);
    folder_.WriteHost("se.wav", fixtures::PcmWave(fixtures::Ramp(4410, 2), 2, 44100));
    folder_.WriteHost("bgm.wav", fixtures::PcmWave(fixtures::Ramp(44100, 2), 2, 44100));
    gMusic* music = engine_.GetMusic();
    ASSERT_NE(music, nullptr);

    EXPECT_FALSE(memory_->GetBool(u"$SE.PLAYING", 3));
    EXPECT_FALSE(memory_->GetBool(u"$VOICE.PLAYING", 0));
    EXPECT_FALSE(memory_->GetBool(u"$BGM.PLAYING", 0));
    ASSERT_TRUE(music->GetSeChannel(3)->SetName(u"se.wav", true));
    ASSERT_TRUE(music->GetSeChannel(3)->Play(true));
    ASSERT_TRUE(music->GetVoiceChannel()->SetName(u"se.wav", true));
    ASSERT_TRUE(music->GetVoiceChannel()->Play(true));
    ASSERT_TRUE(music->GetBgm().Open(u"bgm.wav"));
    ASSERT_TRUE(music->GetBgm().Play(true));
    music->GetSeChannel(4)->SetName(u"other.wav", false);

    EXPECT_TRUE(memory_->GetBool(u"$SE.PLAYING", 3));
    EXPECT_FALSE(memory_->GetBool(u"$SE.PLAYING", 4)) << "named, not playing";
    EXPECT_TRUE(memory_->GetBool(u"$SE.PLAYING", 255)) << "the voice channel";
    EXPECT_TRUE(memory_->GetBool(u"$VOICE.PLAYING", 0));
    EXPECT_TRUE(memory_->GetBool(u"$BGM.PLAYING", 0));
    EXPECT_EQ(memory_->GetString(u"$SE.NAME", 3), u"se.wav");
    EXPECT_EQ(memory_->GetString(u"$SE.NAME", 4), u"other.wav");
    EXPECT_EQ(memory_->GetString(u"$SE.NAME", 5), u"");
    EXPECT_EQ(memory_->GetString(u"$SE.NAME", 255), u"se.wav");
    EXPECT_EQ(memory_->GetString(u"$VOICE.NAME", 0), u"se.wav");
    EXPECT_EQ(memory_->GetString(u"$BGM.NAME", 0), u"bgm.wav");

    music->StopAll();
    EXPECT_FALSE(memory_->GetBool(u"$BGM.PLAYING", 0));
    EXPECT_EQ(memory_->GetString(u"$BGM.NAME", 0), u"");
    TSoundDevice::RequestShutdown();
    headless::Audio().Reset();
    platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
}

}  // namespace
