#include "script/ui/timed_dwarfs.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/audio/audio.h"
#include "platform/headless/headless_audio.h"
#include "platform/time/clock.h"
#include "script/engine/dwarf.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "tests/support/error_code.h"
#include "tests/support/game_state_fixture.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/sound_object_fixture.h"

using game_state_fixture::GameStateFixture;
using game_state_fixture::Presenter;

namespace {

// What `write` puts through a storing archive.
std::string Written(const std::function<void(TStateArchive&)>& write) {
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        write(out);
    }
    std::string bytes(stream.Size(), '\0');
    stream.Seek(0, kSeekBegin);
    stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// The section of a running fade: its marker, the "Dwarf" section (thread, flag bits), "DefTime",
// then "Type", "Vol", "VolStart", "VolTarget", "Time" (16-bit) and "NowTime".
std::string RunningFadeSection(char16_t marker, int32_t thread, uint8_t flags, int32_t defTime,
                               std::initializer_list<int> values, int32_t nowTime) {
    return Written([&](TStateArchive& out) {
        out.WriteU16(marker);
        out.WriteU16(u'D');
        out.WriteInt(thread);
        out.WriteU8(flags);
        out.WriteU16(u'D');
        out.WriteInt(defTime);
        for (int value : values) out.WriteS16(value);
        out.WriteInt(nowTime);
        out.WriteU16(marker);
    });
}

// The Dwarf reads its section from the bytes.
void Load(Dwarf& dwarf, const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.Seek(0, kSeekBegin);
    TStateArchive in(&stream, false, false);
    dwarf.Serialize(in);
}

class TimedDwarfsTest : public GameStateFixture {
  protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        // Forty yields, then a loop on the last: the position tells the steps the thread took.
        ScriptCode code;
        for (int i = 0; i < 40; ++i) code.Op(0x06);
        presenter_ = Start(code.Op(0x07, 39));
        ASSERT_TRUE(engine_.RunFrame(0));
        thread_ = core_->GetThread(0);
        stage_ = engine_.GetGraphic();
        ASSERT_NE(stage_, nullptr);
    }
    // One frame after the clock moved by ms.
    void Frame(uint32_t ms) {
        clocks_.ticks.Advance(ms);
        ASSERT_TRUE(engine_.RunFrame(0));
    }
    TPoint StagePosition() const { return TPoint(stage_->GetX(), stage_->GetY()); }
    // The stage's movie player with a generated clip open (stopped).
    TMoviePlayer& OpenMovie() {
        TMoviePlayer& player = stage_->GetMoviePlayer();
        if (!player.IsOpen()) {
            EXPECT_EQ(fixtures::WriteClip(folder_.Host("clip.mpg"), fixtures::ColourClip(8, false)), "");
            EXPECT_EQ(player.Open(folder_.Win(u"clip.mpg")), 1);
        }
        return player;
    }
    // A decide click: the left button down in one frame, let go before the next.
    void ClickBefore(const std::function<void()>& frame) {
        Mouse(true);
        frame();
        Mouse(false);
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

    // The screen face the stage's redraw requests reach.
    TBitmap32 canvas_;
    TScreenLayers screen_{canvas_};
    Presenter* presenter_ = nullptr;
    Thread* thread_ = nullptr;
    gGraphic* stage_ = nullptr;
};

// Records whether a present was asked for by the Dwarfs before it in this pass; with `request` it
// then asks for one itself.
class PresentProbe : public Dwarf {
  public:
    explicit PresentProbe(bool request) : request_(request) {}
    int32_t JobCode() const override { return 0x101; }
    bool Transient() const override { return true; }
    bool CoreOwned() const override { return false; }
    void OnStart() override {}
    bool OnUpdate() override {
        gCore* core = GetEngineCore()->GetCore();
        sawPresent = core->IsPresentRequested();
        if (request_) core->RequestPresent();
        return true;
    }
    void Finish() override { finished_ = true; }
    bool sawPresent = false;

  private:
    bool request_;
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

    // The clock and the time compare as signed numbers: -5 has passed, and a clock past 2^31
    // reads as negative, short of 100.
    wait->Start(thread_, -5);
    core_->AddDwarf(wait);
    EXPECT_EQ(RunUntilGone(wait, 3, 0), 1);
    clocks_.ticks.Advance(0x80000000u);
    ASSERT_TRUE(engine_.RunFrame(0));
    ASSERT_GE(core_->GetClock(), 0x80000000u);
    wait->Start(thread_, 100);
    core_->AddDwarf(wait);
    ASSERT_TRUE(engine_.RunFrame(0));
    EXPECT_FALSE(wait->Finished());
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

    // Nothing plays on the audio manager's channels: those waits end at once.
    for (int32_t type : {SoundWaitDwarf::kTypeSe, SoundWaitDwarf::kTypeVoice, SoundWaitDwarf::kTypeMusic}) {
        wait->Start(thread_, type, 3);
        core_->AddDwarf(wait);
        EXPECT_EQ(RunUntilGone(wait, 3, 0), 1) << type;
    }
}

TEST_F(TimedDwarfsTest, StartsBlockAsTheySayAndEndWhenThereIsNothingToWaitFor) {
    struct Case {
        const char* name;
        Dwarf* dwarf;
        std::function<void()> start;
        bool blocks;
        int frames;  // of 1 ms each until the Dwarf is gone
    };
    const Case cases[] = {
        // Count 0 and period -4 become 1: a quake of 1 ms.
        {"quake", core_->GetQuakeDwarf(),
         [this] { core_->GetQuakeDwarf()->Start(thread_, 0, -4, 8, 90, true); }, true, 1},
        {"movie, none open", core_->GetMediaDwarf(), [this] { core_->GetMediaDwarf()->Start(thread_, 2); },
         true, 1},
        {"movie, no wait", core_->GetMediaDwarf(), [this] { core_->GetMediaDwarf()->Start(thread_, 3); },
         false, 1},
        // The fader reaches its end at the first frame's tick; the wait sees it at the next.
        {"screen fade of 0 ms", core_->GetTransitionWaitDwarf(),
         [this] { core_->GetTransitionWaitDwarf()->Start(thread_, 1, 0, 0xFF000000); }, true, 2},
        // A fade of 0 ms runs the shortest fade, 100 ms, whether or not music plays.
        {"music fade", core_->GetBgmFadeDwarf(), [this] { core_->GetBgmFadeDwarf()->FadeOut(thread_, 6, 0); },
         true, 100},
        {"music fade, no wait", core_->GetBgmFadeDwarf(),
         [this] { core_->GetBgmFadeDwarf()->FadeOut(thread_, 2, 0); }, false, 100},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.dwarf->Finished()) << c.name << ": idle";
        c.start();
        EXPECT_FALSE(c.dwarf->Finished()) << c.name;
        EXPECT_EQ(c.dwarf->BlocksThread(), c.blocks) << c.name;
        core_->AddDwarf(c.dwarf);
        EXPECT_EQ(RunUntilGone(c.dwarf, 200, 1), c.frames) << c.name;
    }
    EXPECT_EQ(core_->GetQuakeDwarf()->GetCount(), 1) << "count 0 becomes 1";
    EXPECT_EQ(core_->GetQuakeDwarf()->GetPeriod(), 1) << "period -4 becomes 1";
}

TEST_F(TimedDwarfsTest, WhileSuspendedTheyDoNothingAndWhileRunningTheyAskForTheFrame) {
    // Without the Presenter a frame ends on the screen's redraw flag, which stays set.
    screen_.RequestFullRedraw();
    presenter_->Finish();
    presenter_ = nullptr;
    ASSERT_TRUE(engine_.RunFrame(0));
    struct Case {
        const char* name;
        Dwarf* dwarf;
        std::function<void()> start;  // something to wait for 10 s
        std::function<void()> end;    // what ends it, done while suspended
    };
    const Case cases[] = {
        {"wait", core_->GetWaitDwarf(),
         [this] { core_->GetWaitDwarf()->Start(thread_, static_cast<int32_t>(core_->GetClock() + 10000)); },
         [] {}},
        {"sound wait", core_->GetSoundWaitDwarf(),
         [this] { core_->GetSoundWaitDwarf()->Start(thread_, SoundWaitDwarf::kTypeTime, 10000); }, [] {}},
        {"quake", core_->GetQuakeDwarf(),
         [this] { core_->GetQuakeDwarf()->Start(thread_, 2, 5000, 40, 90, true); }, [] {}},
        {"movie", core_->GetMediaDwarf(),
         [this] {
             OpenMovie();
             core_->GetMediaDwarf()->Start(thread_, MediaDwarf::kFlagClickStops);
         },
         [this] { stage_->GetMoviePlayer().Close(); }},
        {"screen fade", core_->GetTransitionWaitDwarf(),
         [this] { core_->GetTransitionWaitDwarf()->Start(thread_, 1, 10000, 0xFF000000); }, [] {}},
    };
    for (const Case& c : cases) {
        auto* before = new PresentProbe(false);
        core_->AddDwarf(before);
        c.start();
        core_->AddDwarf(c.dwarf);
        auto* probe = new PresentProbe(true);
        core_->AddDwarf(probe);
        Frame(1250);
        EXPECT_FALSE(c.dwarf->Finished()) << c.name;
        EXPECT_FALSE(before->sawPresent) << c.name;
        EXPECT_TRUE(probe->sawPresent) << c.name << ": the Dwarf asked for the frame";
        const TPoint position = StagePosition();

        // The clock stops past the end, the end comes about and a decide button is let go: a Dwarf
        // that looked would finish.
        clocks_.ticks.Advance(20000);
        core_->Suspend(gCore::kReasonApplication);
        c.end();
        ClickBefore([this] { Frame(16); });
        Frame(16);
        Frame(16);
        EXPECT_FALSE(c.dwarf->Finished()) << c.name << ": suspended";
        EXPECT_EQ(StagePosition(), position) << c.name;

        core_->Resume(gCore::kReasonApplication);
        EXPECT_GE(RunUntilGone(c.dwarf, 3, 16), 1) << c.name << ": ends once the game goes on";
        before->Finish();
        probe->Finish();
        input_.Reset();
        ASSERT_TRUE(engine_.RunFrame(0));
    }
}

TEST_F(TimedDwarfsTest, QuakeSineTableIsA256StepSineWithItsFirstQuarterRepeated) {
    const auto& sine = QuakeDwarf::SineTable();
    ASSERT_EQ(sine.size(), 320u);
    // round(256 sin(2 pi k / 256)).
    const std::pair<size_t, int16_t> entries[] = {
        {0, 0},      {1, 6},      {16, 98},  {32, 181}, {64, 256},  {96, 181},  {128, 0},
        {160, -181}, {192, -256}, {255, -6}, {256, 0},  {288, 181}, {319, 256},
    };
    for (const auto& [k, value] : entries) EXPECT_EQ(sine[k], value) << k;
}

TEST_F(TimedDwarfsTest, SteadyQuakeShakesAlongItsAngleAndEndsAtTheOrigin) {
    QuakeDwarf* quake = core_->GetQuakeDwarf();
    // Amplitude 40, period 100: at 25 ms the sine is at its crest (entry 64, 256), so the stage
    // stands at (40 cos, 40 sin) of the angle, each rounded down by the shift of 8 bits.
    struct Case {
        int32_t angle;
        TPoint crest;
    };
    const Case cases[] = {
        {90, TPoint(0, 40)},
        {0, TPoint(40, 0)},
        {45, TPoint(28, 28)},
        {180, TPoint(-40, 0)},
        {359, TPoint(40, -1)},
        // Angles outside 0-359 are the same directions reduced modulo 360.
        {450, TPoint(0, 40)},
        {720, TPoint(40, 0)},
        {-90, TPoint(0, -40)},
        {-1, TPoint(40, -1)},
        {-3600000, TPoint(40, 0)},
    };
    for (const Case& c : cases) {
        quake->Start(thread_, 2, 100, 40, c.angle, true);
        core_->AddDwarf(quake);
        Frame(25);
        EXPECT_EQ(StagePosition(), c.crest) << c.angle;
        Frame(50);  // 75 ms: the trough
        EXPECT_EQ(StagePosition(), TPoint(-c.crest.x, -c.crest.y)) << c.angle;
        EXPECT_EQ(RunUntilGone(quake, 5, 125), 1) << c.angle << ": over at 200 ms";
        EXPECT_EQ(StagePosition(), TPoint(0, 0)) << c.angle;
    }
}

TEST_F(TimedDwarfsTest, DecayingQuakeStartsAtOneHundredTwentyPercentAndDiesAwayOverCountPeriods) {
    QuakeDwarf* quake = core_->GetQuakeDwarf();
    quake->Start(thread_, 2, 500, 100, 90, false);
    core_->AddDwarf(quake);
    const int32_t position = thread_->Position();
    // The crests every 250 ms from 125 ms on lie on the line from 120 % at 0 ms to 0 % at 1000 ms.
    const std::pair<uint32_t, int32_t> crests[] = {{125, 105}, {250, -75}, {250, 45}, {250, -15}};
    for (const auto& [step, y] : crests) {
        Frame(step);
        EXPECT_EQ(StagePosition(), TPoint(0, y));
        EXPECT_FALSE(quake->Finished());
    }
    Frame(124);  // 999 ms
    EXPECT_FALSE(quake->Finished());
    Frame(1);  // 1000 ms
    EXPECT_TRUE(quake->Finished());
    EXPECT_FALSE(core_->GetDwarfList()->Contains(quake));
    EXPECT_EQ(StagePosition(), TPoint(0, 0));
    EXPECT_EQ(thread_->Position(), position + 1) << "held for the whole quake";

    // Many short periods: the first crest (1 ms in) comes at the full 120 %.
    quake->Start(thread_, 100, 4, 100, 90, false);
    core_->AddDwarf(quake);
    Frame(1);
    EXPECT_EQ(StagePosition(), TPoint(0, 120));
    core_->Reset();
    EXPECT_EQ(StagePosition(), TPoint(0, 0)) << "Reset puts the stage back";
    EXPECT_TRUE(quake->Finished());
}

TEST_F(TimedDwarfsTest, QuakeHasTheWholeScreenDrawnAgainAtEachUpdate) {
    Frame(16);
    screen_.ClearDirty();
    Frame(16);
    EXPECT_FALSE(screen_.FullRedrawRequested()) << "no quake, no full redraw";

    QuakeDwarf* quake = core_->GetQuakeDwarf();
    quake->Start(thread_, 3, 100, 40, 90, true);
    core_->AddDwarf(quake);
    for (int i = 0; i < 4; ++i) {
        screen_.ClearDirty();
        Frame(16);
        EXPECT_TRUE(screen_.FullRedrawRequested()) << i;
    }
    // Count and period past 32 bits together: the quake runs rather than dividing by a product that
    // wrapped to 0.
    quake->Start(thread_, 65536, 65536, 40, 90, false);
    Frame(16);
    EXPECT_FALSE(quake->Finished());
}

TEST_F(TimedDwarfsTest, ScreenFadeRunsTheStagesFaderOnTheGameClockAndCompletesOnAClickOrSkipping) {
    TransitionWaitDwarf* fade = core_->GetTransitionWaitDwarf();
    TScreenFader& fader = stage_->GetFader();
    struct Kind {
        int32_t kind;
        uint32_t startAlpha;
        uint32_t endAlpha;
    };
    // Kind 0 fades the colour away, kind 1 fades the screen to it.
    for (const Kind& k : {Kind{0, 255, 0}, Kind{1, 0, 255}}) {
        // Left alone, 400 ms at 100 ms a frame: the fader reaches its end at the fourth frame and
        // the wait ends at the next.
        fade->Start(thread_, k.kind, 400, 0xFF102030);
        core_->AddDwarf(fade);
        EXPECT_EQ(fader.GetColor(), 0xFF102030u);
        EXPECT_EQ(fader.GetAlpha(), k.startAlpha) << k.kind;
        const int32_t position = thread_->Position();
        EXPECT_EQ(RunUntilGone(fade, 10, 100), 5) << k.kind;
        EXPECT_EQ(fader.GetAlpha(), k.endAlpha) << k.kind;
        EXPECT_EQ(fader.GetState(), TScreenFader::kIdle) << k.kind;
        EXPECT_EQ(thread_->Position(), position + 1) << "held for the fade";

        struct Interrupt {
            const char* name;
            std::function<void()> frame;
        };
        const Interrupt interrupts[] = {
            {"click", [this] { ClickBefore([this] { Frame(16); }); }},
            {"skip key",
             [this] {
                 core_->SuspendSkip(gCore::kSkipSuspendScript, false);
                 settings_->skipHeld = true;
             }},
        };
        for (const Interrupt& interrupt : interrupts) {
            fade->Start(thread_, k.kind, 10000, 0xFF102030);
            core_->AddDwarf(fade);
            interrupt.frame();
            EXPECT_EQ(RunUntilGone(fade, 2, 16), 1) << k.kind << " " << interrupt.name;
            EXPECT_EQ(fader.GetAlpha(), k.endAlpha) << k.kind << " " << interrupt.name << ": completed";
            EXPECT_EQ(fader.GetState(), TScreenFader::kIdle) << k.kind << " " << interrupt.name;
            EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << "the pads' states were reset";
            settings_->skipHeld = false;
        }
    }
}

TEST_F(TimedDwarfsTest, MovieWaitEndsWhenThePlayerHasClosedItsMovieOrOnAClickWhenAllowed) {
    MediaDwarf* media = core_->GetMediaDwarf();
    TMoviePlayer& player = OpenMovie();
    ASSERT_TRUE(player.IsOpen());

    // Without flag bit 1 a click does nothing; the wait lasts while the movie is open and holds the
    // thread.
    media->Start(thread_, 0);
    core_->AddDwarf(media);
    const int32_t position = thread_->Position();
    ClickBefore([this] { Frame(16); });
    Frame(16);
    EXPECT_FALSE(media->Finished());
    EXPECT_TRUE(player.IsOpen());
    player.Close();  // as the player does at the movie's end
    EXPECT_EQ(RunUntilGone(media, 2, 16), 1);
    EXPECT_EQ(thread_->Position(), position + 1) << "held while the movie was open";

    // With flag bit 1 a released decide button ends it and closes the movie.
    OpenMovie();
    media->Start(thread_, MediaDwarf::kFlagClickStops);
    core_->AddDwarf(media);
    Frame(16);
    EXPECT_FALSE(media->Finished());
    Mouse(true);
    Frame(16);
    EXPECT_FALSE(media->Finished()) << "pressed, not yet let go";
    Mouse(false);
    EXPECT_EQ(RunUntilGone(media, 2, 16), 1);
    EXPECT_FALSE(player.IsOpen()) << "the finish closed the movie";
    EXPECT_EQ(input_.GetCombined().ReleasedBits(), 0u) << "the pads' states were reset";

    // Flag bit 0: the thread goes on while the movie plays.
    OpenMovie();
    media->Start(thread_, MediaDwarf::kFlagNoWait);
    core_->AddDwarf(media);
    const int32_t free = thread_->Position();
    Frame(16);
    Frame(16);
    EXPECT_FALSE(media->Finished());
    EXPECT_EQ(thread_->Position(), free + 2);
    player.Close();
    EXPECT_EQ(RunUntilGone(media, 2, 16), 1);
}

TEST_F(TimedDwarfsTest, MovieWaitSavesItsFlagInItsOwnSection) {
    MediaDwarf* media = core_->GetMediaDwarf();
    media->Start(thread_, 3);
    const std::string stored = Written([media](TStateArchive& out) { media->Serialize(out); });
    EXPECT_EQ(stored, Written([](TStateArchive& out) {
                  out.WriteU16(u'M');
                  out.WriteInt(3);
                  out.WriteU16(u'M');
              }));

    core_->Reset();
    EXPECT_EQ(media->GetFlag(), 0);
    Load(*media, stored);
    EXPECT_EQ(media->GetFlag(), 3);
}

TEST_F(TimedDwarfsTest, MusicFadeSavesItsRunningStateAndAFadeOfFiftyMsRunsOneHundred) {
    BgmFadeDwarf* fade = core_->GetBgmFadeDwarf();
    fade->SetDefTime(700);
    fade->FadeTo(thread_, 128, 6, 50);
    EXPECT_EQ(fade->GetTime(), 100);
    clocks_.ticks.Advance(30);
    core_->UpdateClock();
    const std::string stored = Written([fade](TStateArchive& out) { fade->Serialize(out); });
    // Section "BgmFadeDwarf": the Dwarf section, DefTime, Type, Vol, VolStart, VolTarget, Time,
    // then the 30 ms elapsed. The fade starts from the player's own volume, 255.
    EXPECT_EQ(stored, RunningFadeSection(u'B', thread_->No(), 0x03, 700, {2, 128, 255, 128, 100}, 30))
        << "blocking, start pending";

    core_->Reset();
    EXPECT_EQ(fade->GetDefTime(), BgmFadeDwarf::kDefaultTime);
    Load(*fade, stored);
    EXPECT_FALSE(fade->Finished());
    EXPECT_EQ(fade->GetType(), BgmFadeDwarf::kTypeTo);
    EXPECT_EQ(fade->GetVolTarget(), 128);
    EXPECT_EQ(fade->GetTime(), 100);
    EXPECT_EQ(fade->GetDefTime(), 700);
}

// ---- sound fades and sound waits ----

// The engine with a headless sound device whose mix runs when the test pulls it, and sounds opened
// from the test's folder: "se.wav" (0.1 s) and "bgm.wav" (1 s).
class SoundDwarfsTest : public TimedDwarfsTest {
  protected:
    void SetUp() override {
        TimedDwarfsTest::SetUp();
        platform::audio::SelectOutput(platform::audio::OutputKind::Headless);
        platform::headless::Audio().Reset();
        ASSERT_EQ(TSoundDevice::Create(nullptr, nullptr, 44100, 16, true), 0);
        folder_.WriteHost("se.wav", fixtures::PcmWave(fixtures::Ramp(4410, 2), 2, 44100));
        folder_.WriteHost("bgm.wav", fixtures::PcmWave(fixtures::Ramp(44100, 2), 2, 44100));
        music_ = engine_.GetMusic();
        ASSERT_NE(music_, nullptr);
    }
    void TearDown() override {
        music_->StopAll();
        TSoundDevice::RequestShutdown();
        platform::headless::Audio().Reset();
        platform::audio::SelectOutput(platform::audio::OutputKind::Auto);
        TimedDwarfsTest::TearDown();
    }
    // The sound a fade works on: an effect channel, the voice channel (255), or the music (-1).
    TSoundObject& SoundOf(int32_t channel) {
        if (channel < 0) return music_->GetBgm();
        return *music_->GetSeChannel(channel);
    }
    TSoundFadeDwarf* FadeOf(int32_t channel) {
        if (channel < 0) return core_->GetBgmFadeDwarf();
        return core_->GetSeFadeDwarf(channel);
    }
    // Starts the looping sound on the channel (or the music) at its own volume.
    void PlayLoop(int32_t channel, int32_t volume) {
        SoundOf(channel).SetVolume(volume);
        if (channel < 0) {
            ASSERT_TRUE(music_->GetBgm().Open(u"bgm.wav"));
            ASSERT_TRUE(music_->GetBgm().Play(true));
        } else {
            ASSERT_TRUE(music_->GetSeChannel(channel)->SetName(u"se.wav", true));
            ASSERT_TRUE(music_->GetSeChannel(channel)->Play(true));
        }
    }
    static const char* NameOf(int32_t channel) {
        return channel < 0 ? "music" : channel == 255 ? "voice" : "effect";
    }

    fixtures::FolderSoundOpener opener_{folder_};
    gMusic* music_ = nullptr;
};

// A fade in of 50 ms runs 100 ms from 0 up to the sound's own volume by VolTarget x t / Time; flags
// 2 leave the thread running, flags 6 hold it for the whole fade.
TEST_F(SoundDwarfsTest, AFadeOfFiftyMsRunsOneHundredAndOnlyFlagsSixHoldTheThread) {
    for (int32_t channel : {5, 255, -1}) {
        for (int32_t flags : {2, 6, 3, 7}) {
            TSoundObject& sound = SoundOf(channel);
            sound.SetVolume(200);
            TSoundFadeDwarf* fade = FadeOf(channel);
            core_->UpdateClock();  // the fade starts at the game clock as it stands
            fade->FadeIn(thread_, channel < 0 ? u"bgm.wav" : u"se.wav", flags, 50);
            core_->AddDwarf(fade);
            const bool holds = (flags & 6) == 6;
            EXPECT_EQ(fade->BlocksThread(), holds) << NameOf(channel) << flags;
            EXPECT_EQ(fade->GetTime(), 100);
            EXPECT_EQ(sound.GetVolume(false), 0) << NameOf(channel) << ": from silence";
            EXPECT_TRUE(sound.IsPlaying()) << NameOf(channel);
            const int32_t position = thread_->Position();
            for (const auto& [ms, volume] : {std::pair{30, 60}, std::pair{40, 140}, std::pair{29, 198}}) {
                Frame(ms);
                EXPECT_EQ(sound.GetVolume(false), volume) << NameOf(channel) << flags;
                EXPECT_FALSE(fade->Finished()) << NameOf(channel) << flags;
            }
            Frame(1);  // 100 ms
            EXPECT_TRUE(fade->Finished()) << NameOf(channel) << flags;
            EXPECT_EQ(sound.GetVolume(false), 200) << NameOf(channel) << flags;
            EXPECT_EQ(thread_->Position(), position + (holds ? 1 : 4)) << NameOf(channel) << flags;
            const bool loops =
                channel < 0 ? music_->GetBgm().IsLoop() : music_->GetSeChannel(channel)->IsLoop();
            EXPECT_EQ(loops, (flags & 1) != 0) << NameOf(channel) << flags << ": flag bit 0 loops the sound";
            music_->StopAll();
        }
    }
}

// A fade out ends with the sound stopped and its volume back where it was, so the next plain play
// is heard at that volume.
TEST_F(SoundDwarfsTest, AFadeOutEndsWithTheSoundStoppedAtItsOldVolume) {
    for (int32_t channel : {3, 255, -1}) {
        PlayLoop(channel, 180);
        TSoundFadeDwarf* fade = FadeOf(channel);
        core_->UpdateClock();
        fade->FadeOut(thread_, 2, 200);
        core_->AddDwarf(fade);
        Frame(100);
        EXPECT_EQ(SoundOf(channel).GetVolume(false), 90) << NameOf(channel);
        EXPECT_TRUE(SoundOf(channel).IsPlaying()) << NameOf(channel);
        Frame(100);
        EXPECT_TRUE(fade->Finished()) << NameOf(channel);
        EXPECT_FALSE(SoundOf(channel).IsPlaying()) << NameOf(channel);
        EXPECT_EQ(SoundOf(channel).GetVolume(false), 180) << NameOf(channel);
        if (channel >= 0) {
            EXPECT_EQ(music_->GetSeChannel(channel)->GetState(), kSoundStopped);
            ASSERT_TRUE(music_->GetSeChannel(channel)->Play(false));
            EXPECT_EQ(music_->GetSeChannel(channel)->GetAttenuation(true), -454) << "heard at 180";
        } else {
            EXPECT_EQ(music_->GetBgm().GetState(), kSoundStopped);
        }
        music_->StopAll();
    }
}

// A sound that never reports that it stopped does not hold the game: the fade-out's finish waits
// at most a second for it.
TEST_F(SoundDwarfsTest, AFadeOutWaitsABoundedTimeForASoundThatNeverStops) {
    class StuckFade : public BgmFadeDwarf {
      protected:
        bool SoundPlaying() const override { return true; }
    };
    StuckFade fade;
    fade.FadeOut(thread_, 2, 100);
    const uint32_t before = platform::TimeGetTime();
    fade.Finish();
    const uint32_t waited = platform::TimeGetTime() - before;
    EXPECT_TRUE(fade.Finished());
    EXPECT_GE(waited, TSoundFadeDwarf::kStopWaitMs);
    EXPECT_LE(waited, TSoundFadeDwarf::kStopWaitMs + 20);
}

TEST_F(SoundDwarfsTest, SkippingFinishesEveryFadeAtItsEndVolume) {
    PlayLoop(1, 255);
    PlayLoop(255, 150);
    music_->GetBgm().SetVolume(220);
    core_->UpdateClock();
    FadeOf(1)->FadeTo(thread_, 100, 6, 5000);
    FadeOf(255)->FadeOut(thread_, 2, 5000);
    FadeOf(-1)->FadeIn(thread_, u"bgm.wav", 2, 5000);
    for (int32_t channel : {1, 255, -1}) core_->AddDwarf(FadeOf(channel));
    Frame(1000);
    EXPECT_EQ(SoundOf(1).GetVolume(false), 224);
    core_->SuspendSkip(gCore::kSkipSuspendScript, false);
    settings_->skipHeld = true;
    Frame(16);
    settings_->skipHeld = false;
    for (int32_t channel : {1, 255, -1}) EXPECT_TRUE(FadeOf(channel)->Finished()) << NameOf(channel);
    EXPECT_EQ(SoundOf(1).GetVolume(false), 100) << "the target";
    EXPECT_EQ(SoundOf(255).GetVolume(false), 150) << "the volume before the fade out";
    EXPECT_FALSE(SoundOf(255).IsPlaying());
    EXPECT_EQ(SoundOf(-1).GetVolume(false), 220) << "the music's own volume";
    EXPECT_TRUE(SoundOf(-1).IsPlaying());
}

TEST_F(SoundDwarfsTest, ASavedFadeResumesWithItsRemainingTime) {
    PlayLoop(9, 255);
    SeFadeDwarf* fade = core_->GetSeFadeDwarf(9);
    core_->UpdateClock();
    fade->FadeTo(thread_, 55, 2, 1000);
    core_->AddDwarf(fade);
    Frame(400);
    EXPECT_EQ(SoundOf(9).GetVolume(false), 175);
    const std::string stored = Written([fade](TStateArchive& out) { fade->Serialize(out); });
    // Section "SeFadeDwarf": the Dwarf section (thread, not blocking), DefTime, Type 2, Vol (the
    // volume before), VolStart, VolTarget, Time, and the 400 ms gone.
    EXPECT_EQ(stored, RunningFadeSection(u'S', thread_->No(), 0x00, 1000, {2, 255, 255, 55, 1000}, 400));

    fade->Finish();
    fade->Reset();
    SoundOf(9).SetVolume(175);
    Frame(5000);
    core_->UpdateClock();
    Load(*fade, stored);
    core_->AddDwarf(fade);
    Frame(300);
    EXPECT_EQ(SoundOf(9).GetVolume(false), 115) << "700 of 1000 ms";
    EXPECT_EQ(RunUntilGone(fade, 5, 100), 3) << "over 300 ms later";
    EXPECT_EQ(SoundOf(9).GetVolume(false), 55);
}

// The saved fade fields are 16-bit: a value beyond them refuses the store rather than writing a
// wrapped one, and the snapshot taken at a save point keeps the last one that could be taken.
TEST_F(SoundDwarfsTest, FadeValuesBeyondTheirSixteenBitFieldsRefuseTheStore) {
    struct Case {
        const char* name;
        std::function<void(SeFadeDwarf&)> start;
    };
    const Case cases[] = {
        {"time 40000 ms", [this](SeFadeDwarf& fade) { fade.FadeTo(thread_, 10, 2, 40000); }},
        {"target 70000", [this](SeFadeDwarf& fade) { fade.FadeTo(thread_, 70000, 2, 1000); }},
        {"target -40000", [this](SeFadeDwarf& fade) { fade.FadeTo(thread_, -40000, 2, 1000); }},
    };
    for (const Case& c : cases) {
        SeFadeDwarf* fade = core_->GetSeFadeDwarf(2);
        c.start(*fade);
        EXPECT_EQ(ErrorCode([fade] { Written([fade](TStateArchive& out) { fade->Serialize(out); }); }),
                  kErrorArchiveMismatch)
            << c.name;
        fade->Reset();
    }
    // The longest time that fits is stored as it is.
    SeFadeDwarf* fade = core_->GetSeFadeDwarf(2);
    fade->FadeTo(thread_, 10, 2, 32767);
    EXPECT_EQ(ErrorCode([fade] { Written([fade](TStateArchive& out) { fade->Serialize(out); }); }), 0);

    core_->TakeSnapshot();
    const std::string before(reinterpret_cast<const char*>(core_->GetSnapshot().GetBuffer()),
                             core_->GetSnapshot().Size());
    fade->FadeTo(thread_, 10, 2, 40000);
    EXPECT_EQ(ErrorCode([this] { core_->TakeSnapshot(); }), 0) << "the game goes on";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(core_->GetSnapshot().GetBuffer()),
                          core_->GetSnapshot().Size()),
              before)
        << "the last snapshot stays";
}

TEST_F(SoundDwarfsTest, SoundWaitFollowsItsSoundAndStopsItAtTheEnd) {
    SoundWaitDwarf* wait = core_->GetSoundWaitDwarf();
    struct Case {
        int32_t type;
        int32_t arg;
        int32_t channel;  // the sound waited for
    };
    for (const Case& c :
         {Case{SoundWaitDwarf::kTypeSe, 6, 6}, Case{SoundWaitDwarf::kTypeSe, 255, 255},
          Case{SoundWaitDwarf::kTypeVoice, 0, 255}, Case{SoundWaitDwarf::kTypeMusic, 0, -1}}) {
        // A looping sound is not waited for: the wait ends at its first update and stops it.
        PlayLoop(c.channel, 255);
        wait->Start(thread_, c.type, c.arg);
        core_->AddDwarf(wait);
        EXPECT_EQ(RunUntilGone(wait, 3, 16), 1) << c.type << "/" << c.arg;
        EXPECT_FALSE(SoundOf(c.channel).IsPlaying()) << c.type << "/" << c.arg;

        // A sound played once: waited for while it plays; a click ends the wait and stops it.
        PlayLoop(c.channel, 255);
        if (c.channel < 0) {
            ASSERT_TRUE(music_->GetBgm().Play(false));
        } else {
            ASSERT_TRUE(music_->GetSeChannel(c.channel)->Play(false));
        }
        wait->Start(thread_, c.type, c.arg);
        core_->AddDwarf(wait);
        Frame(16);
        Frame(16);
        EXPECT_FALSE(wait->Finished()) << c.type << "/" << c.arg;
        ClickBefore([this] { Frame(16); });
        Frame(16);
        EXPECT_TRUE(wait->Finished()) << c.type << "/" << c.arg;
        EXPECT_FALSE(SoundOf(c.channel).IsPlaying()) << c.type << "/" << c.arg << ": the click stopped it";
        music_->StopAll();
    }

    // The wait ends once the sound has played to its end.
    ASSERT_TRUE(music_->GetSeChannel(4)->SetName(u"se.wav", true));
    ASSERT_TRUE(music_->GetSeChannel(4)->Play(false));
    wait->Start(thread_, SoundWaitDwarf::kTypeSe, 4);
    core_->AddDwarf(wait);
    Frame(16);
    EXPECT_FALSE(wait->Finished());
    platform::headless::Audio().Render(4410 + 1024);
    Frame(16);
    EXPECT_TRUE(wait->Finished());
}

}  // namespace
