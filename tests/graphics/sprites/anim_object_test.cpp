/*
 * Plays scripted picture animations against a hand-fed millisecond clock and checks what they
 * show, where they stand and when they stop. Scripts are composed with TAnimScriptWriter, parsed
 * from memory and started; each Update then runs commands that have come due, and RecordingAnis
 * notes the names that reach ShowImage. The first Update after Start counts as script time 0, so a
 * test may begin at 1000 or 5000 alike. Further tests cover ticks over live objects, copying,
 * dirty rectangles and the folder rules for picture names.
 */
#include "graphics/sprites/anim_object.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/pixels/bitmap32.h"
#include "platform/text/text.h"
#include "tests/support/temp_folder.h"
#include "tools/sprite_data/anim_script_writer.h"

namespace {

// An animation object whose pictures are one canvas owned by the test: ShowImage records the
// name and shows the canvas, ReleaseImage takes it away again.
class RecordingAnis : public AnisObj {
  public:
    // The canvas is borrowed and must outlive this object; the fixture's canvas does, as the
    // objects are locals of the test bodies.
    explicit RecordingAnis(TBitmap32* picture) : picture_(picture) {}
    RecordingAnis(const RecordingAnis&) = default;
    ~RecordingAnis() override { ReleaseImage(); }

    // The record and the picture are set before onShow runs, so a callback sees the new state. It
    // may create and destroy other animation objects, as the tick test does.
    void ShowImage(std::u16string_view name) override {
        shown.emplace_back(name);
        current = std::u16string(name);
        SetPicture(picture_);
        if (onShow) onShow(name);
    }
    void ReleaseImage() override {
        if (GetBitmap() != nullptr) SetPicture(nullptr);
        current.clear();
    }

    // Hands over the script as it stands after its byte-order mark: the two mark bytes are cut off
    // and the stream is told the encoding instead.
    bool Parse(const TAnimScriptWriter& script) {
        const std::string bytes = script.Bytes().substr(2);
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), kEncodingUtf16);
        return ParseScript(stream, u"C:\\game\\anim");
    }

    using AnisObj::PicturePath;

    std::vector<std::u16string> shown;
    std::u16string current;
    std::function<void(std::u16string_view)> onShow;

  private:
    TBitmap32* picture_;
};

class AnimObjectTest : public ::testing::Test {
  protected:
    // Later tests count on these 20 by 10 pixels, for example for a width of 20 + 5 = 25 with the
    // picture at x offset 5.
    void SetUp() override { ASSERT_TRUE(picture_.CreateFilled(20, 10, 0xFF336699u)); }

    // A started object playing the script.
    std::unique_ptr<RecordingAnis> Playing(const TAnimScriptWriter& script) {
        // A failed parse is reported with EXPECT, since ASSERT needs a function returning void,
        // and the object is returned even then. Start takes no time; the clock begins with the
        // caller's first Update.
        auto object = std::make_unique<RecordingAnis>(&picture_);
        EXPECT_TRUE(object->Parse(script));
        object->Start();
        return object;
    }

    TBitmap32 picture_;
};

// Script times count from the first Update at 1000: b is due at 1100 and the wait ends at 1200.
// Nothing follows, so the object stops but keeps b. Updates in between must not show a picture
// again.
TEST_F(AnimObjectTest, PicturesFollowTheClockAndTheLastOneStays) {
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Image(100, u"b", 0, 0).Wait(200));
    EXPECT_TRUE(anis->current.empty());
    const struct {
        uint32_t now;
        const char16_t* current;
        bool stopped;
    } steps[] = {{1000, u"a", false},
                 {1050, u"a", false},
                 {1100, u"b", false},
                 {1150, u"b", false},
                 {1200, u"b", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        anis->Update(step.now);
        EXPECT_EQ(anis->current, step.current);
        EXPECT_EQ(anis->IsStopped(), step.stopped);
    }
    EXPECT_EQ(anis->shown, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(anis->GetBitmap(), &picture_);
}

// The position is base plus script offset: (30, 40) + (10, 5) = (40, 45). MoveBy and SetX change
// the base alone, giving 31 + 10 = 41 and 42 + 5 = 47, then 0 + 10 = 10.
TEST_F(AnimObjectTest, CommandsOfOneTimeRunInOneUpdate) {
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Offset(0, 10, 5).Wait(100));
    anis->SetPosition(30, 40);
    anis->Update(1000);
    EXPECT_EQ(anis->current, u"a");
    EXPECT_EQ(anis->GetOffset(), TPoint(10, 5));
    EXPECT_EQ(anis->GetBasePosition(), TPoint(30, 40));
    EXPECT_EQ(anis->GetPosition(), TPoint(40, 45));
    anis->MoveBy(1, 2);
    EXPECT_EQ(anis->GetPosition(), TPoint(41, 47));
    anis->SetX(0);
    EXPECT_EQ(anis->GetPosition(), TPoint(10, 47));
}

// At 1500 both b (100) and c (200) are overdue, yet one Update goes no further than b, which gives
// b a frame on screen. The start time moves from 1000 to 1500 - 200 = 1300, so c is due at once
// and the Update at 1516 shows it.
TEST_F(AnimObjectTest, LateUpdateShowsEveryPictureForAFrameAndDropsTheLag) {
    auto anis =
        Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Image(100, u"b", 0, 0).Image(200, u"c", 0, 0));
    anis->Update(1000);
    anis->Update(1500);
    EXPECT_EQ(anis->shown, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(anis->GetAnimState().startTime, 1300u);
    anis->Update(1516);
    EXPECT_EQ(anis->shown, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_TRUE(anis->IsStopped());
}

// A jump must advance the clock by the script's 500 ms, not restart it at the frame that noticed
// it. Laps are noticed at 1506, 2012 and 2502; with restarts the last would be due at 2512, and
// the frame at 2502 would have 3 pictures instead of (2502 - 1000) / 500 + 1 = 4.
TEST_F(AnimObjectTest, JumpLoopsWithItsPeriod) {
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Jump(500, 0));
    // Frames of 16 and 17 ms: the loop keeps its 500 ms period without drifting.
    uint32_t now = 1000;
    for (int frame = 0; now <= 3000; ++frame, now += frame % 3 == 0 ? 17 : 16) {
        anis->Update(now);
        EXPECT_EQ(anis->shown.size(), (now - 1000) / 500 + 1) << now;
    }
    EXPECT_FALSE(anis->IsStopped());
}

// Each lap adds 10 to x before the branch compares it: after nine laps 90 < 100 jumps back, after
// ten 100 < 100 fails and the script runs out. The limit of 20000 ends the test if the loop does
// not.
TEST_F(AnimObjectTest, BranchLoopStopsWhenItsConditionFails) {
    auto anis = Playing(TAnimScriptWriter().Move(0, 10, 0).Branch(500, u"x", u"<", 100, 0));
    for (uint32_t now = 1000; now < 20000 && !anis->IsStopped(); now += 100) anis->Update(now);
    EXPECT_TRUE(anis->IsStopped());
    EXPECT_EQ(anis->GetBasePosition().x, 100);
}

// A taken branch goes to time 100 and makes that command due at once, so yes shows in the same
// Update. Otherwise no shows at time 0 and yes is still 100 ms away. With x = 7, x > 6 is taken
// and x > 7 is not; b stands for the opacity of 128.
TEST_F(AnimObjectTest, BranchComparesTheSelectedValue) {
    const struct {
        const char16_t* selector;
        const char16_t* op;
        int32_t value;
        bool taken;
    } cases[] = {
        {u"x", u">", 6, true},     {u"x", u">", 7, false},  {u"y", u">=", -3, true},
        {u"y", u">=", -2, false},  {u"b", u"<", 129, true}, {u"b", u"<", 128, false},
        {u"x", u"<=", 7, true},    {u"x", u"<=", 6, false}, {u"b", u"==", 128, true},
        {u"b", u"==", 127, false}, {u"y", u"!=", 0, true},  {u"y", u"!=", -3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(c.selector[0]) << " " << c.value);
        auto anis = Playing(TAnimScriptWriter()
                                .Blend(0, 128)
                                .Branch(0, c.selector, c.op, c.value, 100)
                                .Image(0, u"no", 0, 0)
                                .Image(100, u"yes", 0, 0));
        anis->SetPosition(7, -3);
        anis->Update(1000);
        EXPECT_EQ(anis->current, c.taken ? u"yes" : u"no");
    }
}

// The random number is |output taken as signed 32-bit| modulo 100; INT32_MIN, whose absolute value
// does not fit, counts as 2^31.
TEST(AnisRandomPercentTest, AbsoluteValueOfTheSignedOutputModulo100) {
    struct Case {
        uint32_t output;
        int32_t percent;
    };
    const Case cases[] = {
        {0u, 0},           {1234u, 34}, {0x7FFFFFFFu, 47},  // 2147483647
        {0xFFFFFFFFu, 1},                                   // -1
        {0xFFFFFF9Cu, 0},                                   // -100 (unsigned it would give 96)
        {0xFFFFFF85u, 23},                                  // -123 (unsigned: 73)
        {0x80000000u, 48},                                  // INT32_MIN: 2147483648 % 100
        {0x80000001u, 47},                                  // -2147483647
    };
    for (const Case& c : cases) EXPECT_EQ(AnisRandomPercent(c.output), c.percent) << std::hex << c.output;
}

// Both generators share a seed and stay in step only if each branch on r draws exactly one number.
// Start rewinds script and clock, so each trial can use time 1000. Numbers 0 to 29 take the
// branch, about 300 times in 1000.
TEST_F(AnimObjectTest, RandomBranchTakesTheSignedOutput) {
    auto anis = Playing(
        TAnimScriptWriter().Branch(0, u"r", u"<", 30, 100).Image(0, u"no", 0, 0).Image(100, u"yes", 0, 0));
    SeedAnisRandom(20261217);
    TMt19937 reference;
    reference.Seed(20261217);
    int taken = 0;
    int expected = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        anis->Start();
        anis->Update(1000);
        if (anis->current == u"yes") ++taken;
        // Widened to 64 bits before the sign change, because the negated INT32_MIN does not fit in
        // 32.
        const int64_t signedOutput = static_cast<int32_t>(reference.Next());
        if ((signedOutput < 0 ? -signedOutput : signedOutput) % 100 < 30) ++expected;
    }
    EXPECT_EQ(taken, expected);
    EXPECT_GT(taken, 250);
    EXPECT_LT(taken, 350);
}

// These loops take no time, so an Update could run them without end. The third branches to itself,
// and its random number is below 100 each time. The command limit ends the frame with the object
// still running; two Updates allow twice the limit.
TEST_F(AnimObjectTest, ZeroDurationLoopsEndTheFrame) {
    const TAnimScriptWriter scripts[] = {
        TAnimScriptWriter().Jump(0, 0),
        TAnimScriptWriter().Image(0, u"a", 0, 0).Jump(0, 0),
        TAnimScriptWriter().Wait(100).Branch(100, u"r", u"<", 100, 100),
    };
    for (const TAnimScriptWriter& script : scripts) {
        auto anis = Playing(script);
        anis->Update(1000);
        anis->Update(1200);
        EXPECT_FALSE(anis->IsStopped());
        EXPECT_LE(anis->shown.size(), 2 * AnisObj::MaxCommandsPerUpdate(anis->GetCommands().size()));
    }
}

// A size command counts as soon as the script is parsed. Without one, the size is picture plus
// offset, 20 + 5 by 10 + 7, and (0, 0) before a picture is shown.
TEST_F(AnimObjectTest, SizeCommandGivesTheSizeElseThePictureAndOffset) {
    auto sized = Playing(TAnimScriptWriter().Size(0, 64, 64));
    EXPECT_EQ(sized->GetSize(), TPoint(64, 64));
    sized->Update(1000);
    EXPECT_EQ(sized->GetSize(), TPoint(64, 64));
    EXPECT_TRUE(sized->IsStopped());

    auto plain = Playing(TAnimScriptWriter().Image(0, u"a", 5, 7).Wait(100));
    EXPECT_EQ(plain->GetSize(), TPoint(0, 0));
    plain->Update(1000);
    EXPECT_EQ(plain->GetSize(), TPoint(25, 17));
}

// Hiding also takes the picture away, and the Update at 1150 shows nothing new. After showing
// again, the Update at 5000 is time 0, so a lasts through 5099 and b comes at 5100.
TEST_F(AnimObjectTest, HidingStopsAndShowingRestartsFromTheBeginning) {
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Image(100, u"b", 0, 0).Wait(200));
    anis->Update(1000);
    anis->Update(1100);
    ASSERT_EQ(anis->current, u"b");
    anis->SetVisible(false);
    EXPECT_TRUE(anis->IsStopped());
    EXPECT_EQ(anis->GetBitmap(), nullptr);
    anis->Update(1150);
    EXPECT_EQ(anis->shown.size(), 2u);

    anis->SetVisible(true);
    EXPECT_FALSE(anis->IsStopped());
    anis->Update(5000);
    EXPECT_EQ(anis->current, u"a");
    anis->Update(5099);
    EXPECT_EQ(anis->current, u"a");
    anis->Update(5100);
    EXPECT_EQ(anis->current, u"b");
}

// Objects begin with sync id 0 and react to ticks of their own id; the live count takes in both
// ids.
TEST_F(AnimObjectTest, TickUpdatesTheObjectsOfOneSyncId) {
    const TAnimScriptWriter script = TAnimScriptWriter().Image(0, u"a", 0, 0).Wait(100);
    auto first = Playing(script);
    auto second = Playing(script);
    auto other = Playing(script);
    other->SetSyncId(1);
    EXPECT_EQ(LiveAnisObjCount(), 3u);
    TickAnisObjs(0, 1000);
    EXPECT_EQ(first->current, u"a");
    EXPECT_EQ(second->current, u"a");
    EXPECT_TRUE(other->current.empty());
    TickAnisObjs(1, 1000);
    EXPECT_EQ(other->current, u"a");
}

// The callback destroys one live object and creates another in the middle of a tick, so the tick
// must not keep a pointer that this invalidates. The newborn sits out the tick that created it and
// first plays at 1001.
TEST_F(AnimObjectTest, TickSurvivesObjectsMadeAndDestroyedByAnUpdate) {
    const TAnimScriptWriter script = TAnimScriptWriter().Image(0, u"a", 0, 0).Wait(100);
    auto first = Playing(script);
    auto doomed = Playing(script);
    std::unique_ptr<RecordingAnis> born;
    first->onShow = [&](std::u16string_view) {
        doomed.reset();
        born = Playing(script);
    };
    TickAnisObjs(0, 1000);
    EXPECT_EQ(doomed, nullptr);
    ASSERT_NE(born, nullptr);
    EXPECT_TRUE(born->shown.empty());
    first->onShow = nullptr;
    TickAnisObjs(0, 1001);
    EXPECT_EQ(born->current, u"a");
    EXPECT_EQ(LiveAnisObjCount(), 2u);
}

TEST_F(AnimObjectTest, CopiesOwnTheirOwnCommands) {
    auto source = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Image(100, u"b", 3, 4).Wait(200));
    source->Update(1000);

    RecordingAnis copy(*source);
    RecordingAnis state(&picture_);
    ASSERT_TRUE(state.CopyAnimState(*source));
    for (const RecordingAnis* anis : {&copy, &state}) {
        ASSERT_EQ(anis->GetCommands().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NE(anis->GetCommands()[i].get(), source->GetCommands()[i].get());
        EXPECT_EQ(anis->GetAnimState().curLine, 1);
        EXPECT_FALSE(anis->IsStopped());
    }
    // The source's script goes away; both copies play on from where it was.
    source.reset();
    copy.Update(1100);
    state.Update(1100);
    EXPECT_EQ(copy.current, u"b");
    EXPECT_EQ(state.current, u"b");
    EXPECT_EQ(state.GetPosition(), TPoint(3, 4));
}

// CopyFrom replaces commands and picture names, here three commands by one, and stops an object
// that was playing; it needs a new Start.
TEST_F(AnimObjectTest, CopyFromReplacesTheScriptAndStops) {
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Image(100, u"b", 0, 0).Wait(200));
    RecordingAnis other(&picture_);
    ASSERT_TRUE(other.Parse(TAnimScriptWriter().Image(0, u"z", 0, 0)));
    ASSERT_TRUE(anis->CopyFrom(other));
    EXPECT_TRUE(anis->IsStopped());
    EXPECT_EQ(anis->GetCommands().size(), 1u);
    EXPECT_EQ(anis->GetImageNames(), std::vector<std::u16string>{u"z"});
    anis->Start();
    anis->Update(1000);
    EXPECT_EQ(anis->current, u"z");
}

// The move dirties the old place, x 0 to 20, and the new one, x 30 to 50; they must arrive as one
// rectangle from 0 to 50. An Update with no command due adds none.
TEST_F(AnimObjectTest, UpdatesAddOneDirtyRectangle) {
    TScreenCanvas canvas;
    ASSERT_TRUE(canvas.SetSizeAndLayers(320, 200, 1));
    auto anis = Playing(TAnimScriptWriter().Image(0, u"a", 0, 0).Offset(100, 30, 0).Wait(200));
    anis->Update(1000);
    canvas.Layers().ClearDirty();
    anis->Update(1100);
    ASSERT_EQ(canvas.Layers().DirtyRects().size(), 1u);
    EXPECT_EQ(canvas.Layers().DirtyRects()[0], TRect::FromEdges(0, 0, 50, 10));
    canvas.Layers().ClearDirty();
    anis->Update(1150);
    EXPECT_TRUE(canvas.Layers().DirtyRects().empty());
}

// The second move would take the base past INT32_MAX, and base plus offset would overflow as well;
// both stay at the limit instead of wrapping round.
TEST_F(AnimObjectTest, PositionArithmeticSaturates) {
    auto anis =
        Playing(TAnimScriptWriter().Image(0, u"a", INT32_MAX, 0).Move(0, INT32_MAX, 0).Move(0, INT32_MAX, 0));
    anis->Update(1000);
    EXPECT_EQ(anis->GetBasePosition().x, INT32_MAX);
    EXPECT_EQ(anis->GetPosition().x, INT32_MAX);
}

TEST_F(AnimObjectTest, PicturePathsMayClimbButNotLeaveTheGame) {
    // The file manager's base folder is the game; script folders are relative to it or absolute.
    TFileManager files;
    files.SetBaseFolder(u"C:\\game");
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* path;  // empty: refused
    };
    // The rule itself is IsContainedImageSpec's (data_names_test); here the joining and the refusal.
    const Case cases[] = {
        {u"data\\ui", u"sub\\a.png;2,1", u"data\\ui\\sub\\a.png;2,1"},
        {u"data\\ui", u"..\\common\\x.bmp", u"data\\ui\\..\\common\\x.bmp"},
        {u"data\\ui", u"..\\..\\..\\x.bmp", u""},
        {u"data\\ui", u"C:\\a.png", u""},
        {u"C:\\game\\anim", u"..\\a.png", u"C:\\game\\anim\\..\\a.png"},
        {u"C:\\game\\anim", u"..\\..\\a.png", u""},
        {u"", u"a.png", u"a.png"},
        {u"", u"..\\a.png", u""},
    };
    for (const Case& c : cases) {
        RecordingAnis anis(&picture_);
        // One wait is enough to make the script load; a script without commands would be refused.
        const std::string bytes = TAnimScriptWriter().Wait(0).Bytes().substr(2);
        TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), kEncodingUtf16);
        ASSERT_TRUE(anis.ParseScript(stream, c.folder));
        EXPECT_EQ(anis.PicturePath(c.name), c.path)
            << platform::Utf16ToUtf8(c.folder) << " + " << platform::Utf16ToUtf8(c.name);
    }
}

// Load wants a byte-order mark and at least one command, and its failures here leave the object
// without commands. Success records the script's folder but does not start the object.
TEST_F(AnimObjectTest, LoadReadsAScriptFileAndKeepsItsFolder) {
    TempFolder folder;
    TFileManager files;
    files.SetBaseFolder(u"");
    const TAnimScriptWriter script = TAnimScriptWriter().Image(0, u"a", 0, 0).Wait(100);
    folder.WriteHost("anim/good.as", script.Bytes());
    folder.WriteHost("anim/nomark.as", script.Bytes().substr(2));
    folder.WriteHost("anim/empty.as", TAnimScriptWriter().Comment(u"nothing").Bytes());

    RecordingAnis anis(&picture_);
    EXPECT_FALSE(anis.Load(folder.Win(u"anim\\missing.as")));
    EXPECT_FALSE(anis.Load(folder.Win(u"anim\\nomark.as")));
    EXPECT_FALSE(anis.Load(folder.Win(u"anim\\empty.as")));
    EXPECT_FALSE(anis.HasCommands());
    ASSERT_TRUE(anis.Load(folder.Win(u"anim\\good.as")));
    EXPECT_EQ(anis.GetFolder(), folder.Win(u"anim"));
    EXPECT_TRUE(anis.IsStopped());
    anis.Start();
    anis.Update(1000);
    EXPECT_EQ(anis.current, u"a");
}

}  // namespace
