#include "script/ui/timed_dwarfs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/engine/dwarf.h"
#include "tests/support/game_state_fixture.h"

using game_state_fixture::GameStateFixture;

namespace {

class TimedDwarfsTest : public GameStateFixture {
  protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        // Forty yields, then a loop on the last: the position tells the steps the thread took.
        ScriptCode code;
        for (int i = 0; i < 40; ++i) code.Op(0x06);
        Start(code.Op(0x07, 39));
        ASSERT_TRUE(engine_.RunFrame(0));
        thread_ = core_->GetThread(0);
    }
    // Runs frames until the Dwarf has left the list (at most `frames`), advancing the clock by
    // `stepMs` before each; answers the frames run.
    int RunUntilGone(Dwarf* dwarf, int frames, uint32_t stepMs) {
        for (int i = 1; i <= frames; ++i) {
            clocks_.ticks.Advance(stepMs);
            EXPECT_TRUE(engine_.RunFrame(0));
            if (!core_->GetDwarfList()->Contains(dwarf)) return i;
        }
        return -1;
    }

    Thread* thread_ = nullptr;
};

TEST_F(TimedDwarfsTest, ElapsedTimeIsOneLessWhenTheClockWrapped) {
    EXPECT_EQ(TTimedDwarf::Elapsed(100, 250), 150u);
    EXPECT_EQ(TTimedDwarf::Elapsed(250, 250), 0u);
    EXPECT_EQ(TTimedDwarf::Elapsed(0xFFFFFF00u, 0x100u), 0x1FFu);
}

TEST_F(TimedDwarfsTest, WaitHoldsItsThreadUntilTheGameClockReachesItsTime) {
    WaitDwarf* wait = core_->GetWaitDwarf();
    const uint32_t now = core_->GetClock();
    wait->Start(thread_, static_cast<int32_t>(now + 500));
    core_->AddDwarf(wait);
    const int32_t position = thread_->Position();
    // 100 ms a frame: the clock reaches the time in the fifth frame, which ends the wait.
    EXPECT_EQ(RunUntilGone(wait, 10, 100), 5);
    EXPECT_EQ(thread_->Position(), position + 1) << "held from the wait's first update on";
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_EQ(thread_->Position(), position + 2) << "going on after the wait";

    // Suspended, the clock and the wait stand still.
    wait->Start(thread_, static_cast<int32_t>(core_->GetClock() + 100));
    core_->AddDwarf(wait);
    core_->Suspend(gCore::kReasonApplication);
    clocks_.ticks.Advance(1000);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(wait->Finished());
    core_->Resume(gCore::kReasonApplication);
    EXPECT_EQ(RunUntilGone(wait, 5, 50), 2);

    // A time already passed (compared as signed numbers) ends at the first update.
    wait->Start(thread_, -5);
    core_->AddDwarf(wait);
    EXPECT_EQ(RunUntilGone(wait, 3, 0), 1);
}

TEST_F(TimedDwarfsTest, SoundWaitCountsFromItsFirstUpdateAndEndsOnDecideOrSkipping) {
    SoundWaitDwarf* wait = core_->GetSoundWaitDwarf();
    struct Case {
        const char* name;
        std::function<void()> during;  // done before every frame
        int frames;
    };
    const Case cases[] = {
        {"300 ms", [] {}, 4},  // started at the first update: 100, 200, 300 ms later
        {"decide", [this] { Mouse(!input_.GetCombined().HeldBits()); }, 2},
        {"skip key",
         [this] {
             core_->SuspendSkip(gCore::kSkipSuspendScript, false);
             settings_->skipHeld = true;
         },
         1},
    };
    for (const Case& c : cases) {
        wait->Start(thread_, SoundWaitDwarf::kTypeTime, 300);
        EXPECT_TRUE(wait->BlocksThread());
        core_->AddDwarf(wait);
        int frames = 0;
        while (core_->GetDwarfList()->Contains(wait) && frames < 10) {
            c.during();
            clocks_.ticks.Advance(100);
            ASSERT_TRUE(engine_.RunFrame(0));
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << c.name << ": the pads' states were reset";
        settings_->skipHeld = false;
    }

    // The sounds of the audio manager cannot be waited for yet: those waits end at once.
    for (int32_t type : {SoundWaitDwarf::kTypeSe, SoundWaitDwarf::kTypeVoice, SoundWaitDwarf::kTypeMusic}) {
        wait->Start(thread_, type, 3);
        core_->AddDwarf(wait);
        EXPECT_EQ(RunUntilGone(wait, 3, 0), 1) << type;
    }
}

TEST_F(TimedDwarfsTest, WaitsOnWhatDoesNotRunYetEndAtOnceAndBlockAsTheirStartsSay) {
    struct Case {
        const char* name;
        Dwarf* dwarf;
        std::function<void()> start;
        bool blocks;
    };
    const Case cases[] = {
        {"quake", core_->GetQuakeDwarf(),
         [this] { core_->GetQuakeDwarf()->Start(thread_, 0, -4, 8, 90, true); }, true},
        {"movie", core_->GetMediaDwarf(), [this] { core_->GetMediaDwarf()->Start(thread_, 2); }, true},
        {"movie, no wait", core_->GetMediaDwarf(), [this] { core_->GetMediaDwarf()->Start(thread_, 3); },
         false},
        {"screen fade", core_->GetTransitionWaitDwarf(),
         [this] { core_->GetTransitionWaitDwarf()->Start(thread_, 1, 500, 0xFF000000); }, true},
        {"music fade", core_->GetBgmFadeDwarf(),
         [this] { core_->GetBgmFadeDwarf()->FadeOut(thread_, 6, 800); }, true},
        {"music fade, no wait", core_->GetBgmFadeDwarf(),
         [this] { core_->GetBgmFadeDwarf()->FadeOut(thread_, 2, 800); }, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.dwarf->Finished()) << c.name << ": idle";
        c.start();
        EXPECT_FALSE(c.dwarf->Finished()) << c.name;
        EXPECT_EQ(c.dwarf->BlocksThread(), c.blocks) << c.name;
        core_->AddDwarf(c.dwarf);
        EXPECT_EQ(RunUntilGone(c.dwarf, 3, 0), 1) << c.name;
    }
    EXPECT_EQ(core_->GetQuakeDwarf()->GetCount(), 1) << "count 0 becomes 1";
    EXPECT_EQ(core_->GetQuakeDwarf()->GetPeriod(), 1) << "period -4 becomes 1";
}

TEST_F(TimedDwarfsTest, MusicFadeSavesItsRunningStateAndAFadeOfFiftyMsRunsOneHundred) {
    BgmFadeDwarf* fade = core_->GetBgmFadeDwarf();
    fade->SetDefTime(700);
    fade->FadeTo(thread_, 128, 6, 50);
    EXPECT_EQ(fade->GetTime(), 100);
    clocks_.ticks.Advance(30);
    core_->UpdateClock();
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        fade->Serialize(out);
    }
    // Section "BgmFadeDwarf": the Dwarf section, DefTime, Type, Vol, VolStart, VolTarget, Time,
    // then the 30 ms elapsed.
    TMemoryStream expected;
    {
        TStateArchive out(&expected, true, false);
        out.WriteU16(u'B');
        out.WriteU16(u'D');
        out.WriteInt(thread_->No());
        out.WriteU8(0x03);  // blocking, start pending
        out.WriteU16(u'D');
        out.WriteInt(700);
        for (int value : {2, 128, 0, 128, 100}) out.WriteS16(value);
        out.WriteInt(30);
        out.WriteU16(u'B');
    }
    ASSERT_EQ(stream.Size(), expected.Size());
    std::string stored(stream.Size(), '\0');
    std::string built(expected.Size(), '\0');
    stream.Seek(0, kSeekBegin);
    expected.Seek(0, kSeekBegin);
    stream.Read(stored.data(), static_cast<uint32_t>(stored.size()));
    expected.Read(built.data(), static_cast<uint32_t>(built.size()));
    EXPECT_EQ(stored, built);

    core_->Reset();
    EXPECT_EQ(fade->GetDefTime(), BgmFadeDwarf::kDefaultTime);
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    fade->Serialize(in);
    EXPECT_FALSE(fade->Finished());
    EXPECT_EQ(fade->GetType(), BgmFadeDwarf::kTypeTo);
    EXPECT_EQ(fade->GetVolTarget(), 128);
    EXPECT_EQ(fade->GetTime(), 100);
    EXPECT_EQ(fade->GetDefTime(), 700);
}

}  // namespace
