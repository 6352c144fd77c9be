#include "game/screens/options_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/game_options.h"
#include "tests/game/screens/menu_window_fixture.h"
#include "tools/script_data/script_data_writer.h"

namespace {

// The application as the window sees it: the display mode, each switch asked for, and each time the
// options were applied with the music variable as it stood then.
class FakeOptionsHost : public GameOptionsHost {
  public:
    bool IsWindowed() const override { return windowed; }
    void SetWindowed(bool value) override {
        windowed = value;
        switches.push_back(value);
    }
    void ApplyGameOptions() override { musicAtApply.push_back(memory->GetInt(u"@OptionBGM", 0)); }

    gMemory* memory = nullptr;
    bool windowed = true;
    std::vector<bool> switches;
    std::vector<int32_t> musicAtApply;
};

// The menus' headless engine with the options' own definition and variables. "gd/sys/w_opt.spd"
// shows a 520 x 50 strip for the labels' animations (0-7, 33, 34) and a 40 x 20 cell for every other
// one, so each label's rectangle spans its row's choices as the window's art does.
class OptionsWindowTest : public menu_window_fixture::MenuWindowFixture {
  protected:
    static constexpr uint8_t kKeyCancel = 0x01;

    void SetUp() override {
        MenuWindowFixture::SetUp();
        ASSERT_EQ(input_.GetPadDevice(0)->SetKeyBinding(5 * 4, kKeyCancel), 1);
        WriteDefinition(50, 20);

        MemoryDefinition definition = MemoryDefinitionOfSizes(4, 0, 0);
        definition.names[0][0] = {
            {0, u"@OptionBGM", 1}, {1, u"@OptionSFX", 1}, {2, u"@OptionVoice", 1}, {3, u"@OptionMessage", 1}};
        folder_.WriteHost("options.q8m", WriteMemoryDefinition(definition));
        ASSERT_TRUE(options_.LoadDefinition(u"options.q8m"));
        host_.memory = &options_;
        RegisterGameOptionsHost(&host_);
    }
    // Labels 520 wide and choices 40 wide, of the heights given.
    void WriteDefinition(int32_t labelHeight, int32_t choiceHeight) {
        SpdFixture art;
        art.textures = {u"gd\\sys\\strip.png"};
        art.characters.push_back({{SpdChipValue(0, 0, 0, 0, 0, 520, labelHeight)}, u""});
        art.characters.push_back({{SpdChipValue(0, 0, 0, 0, 0, 40, choiceHeight)}, u""});
        for (int32_t n = 0; n < 44; ++n) {
            const bool label = n < 8 || n == 33 || n == 34;
            art.animations.push_back({{label ? u"time,1,0" : u"time,1,1", u"pause"}, u""});
        }
        folder_.WriteHost("gd/sys/strip.png", fixtures::GreyPng(520, 200, 0xFF));
        folder_.WriteHost("gd/sys/w_opt.spd", RenderSpdFile(art));
    }
    void TearDown() override {
        RegisterGameOptionsHost(nullptr);
        MenuWindowFixture::TearDown();
    }

    void SetOptions(int32_t music, int32_t effects, int32_t voice, int32_t message) {
        options_.SetInt(u"@OptionBGM", music);
        options_.SetInt(u"@OptionSFX", effects);
        options_.SetInt(u"@OptionVoice", voice);
        options_.SetInt(u"@OptionMessage", message);
    }
    // Opened, shown and faded in: idle.
    OptionsWindow& OpenShown() {
        OptionsWindow& window = Open(std::make_unique<OptionsWindow>(&options_));
        window.Show();
        Frames(43);
        EXPECT_TRUE(window.IsIdle());
        return window;
    }
    // Taking input, the pointer at (0, 0) on none of the parts.
    OptionsWindow& Running() {
        OptionsWindow& window = OpenShown();
        EXPECT_TRUE(window.Run());
        Frame();
        EXPECT_EQ(window.GetRow(), -1);
        return window;
    }
    int32_t AnimationOf(const OptionsWindow& window, int32_t item) {
        return window.Items().Items()[static_cast<size_t>(item)].GetAnimation();
    }
    // The pointer inside a choice (and inside its row's label), then seen by a frame.
    void PointAtChoice(const OptionsWindow& window, int32_t item) {
        const UiItem& part = window.Items().Items()[static_cast<size_t>(item)];
        PointAt(static_cast<int32_t>(part.GetX()) + 5, static_cast<int32_t>(part.GetY()) + 5);
        Frame();
    }

    gMemory options_;
    FakeOptionsHost host_;
};

TEST_F(OptionsWindowTest, FadesInItemAfterItemForFortyTwoFramesAtTheTablePlaces) {
    SetOptions(2, 0, 3, 1);
    host_.windowed = false;
    OptionsWindow& window = Open(std::make_unique<OptionsWindow>(&options_));
    Frame();
    EXPECT_TRUE(Drawn(20).empty());

    ASSERT_TRUE(window.Show());
    Frame();  // all parts at opacity 0
    const std::vector<const SpdObj*> drawn = Drawn(20);
    ASSERT_EQ(drawn.size(), 24u);
    struct Place {
        int32_t x, y, animation;
    };
    // Each choice shows its base when it is the option's value, else base + 1; the display row
    // shows full screen (1) as chosen.
    const Place places[24] = {{21, 15, 11},   {101, 87, 0},   {101, 147, 2},  {101, 207, 4},  {101, 267, 6},
                              {102, 327, 33}, {471, 394, 8},  {300, 98, 16},  {371, 97, 36},  {419, 97, 38},
                              {467, 97, 42},  {300, 158, 15}, {371, 157, 36}, {419, 157, 39}, {467, 157, 42},
                              {300, 218, 16}, {371, 217, 36}, {419, 217, 39}, {467, 217, 41}, {299, 278, 19},
                              {369, 278, 21}, {439, 278, 25}, {299, 337, 28}, {414, 337, 30}};
    for (int32_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[static_cast<size_t>(i)]->GetX(), places[i].x);
        EXPECT_EQ(drawn[static_cast<size_t>(i)]->GetY(), places[i].y);
        EXPECT_EQ(AnimationOf(window, i), places[i].animation);
        EXPECT_EQ(drawn[static_cast<size_t>(i)]->GetOpacity(), 0u);
    }
    EXPECT_FALSE(window.Run());  // busy fading

    Frame();                                    // counted frame 1
    EXPECT_EQ(Drawn(20)[0]->GetOpacity(), 8u);  // 1/30 of 255
    EXPECT_EQ(Drawn(20)[1]->GetOpacity(), 0u);
    Frames(14);  // counted frame 15: item i is (15 - 2i) / 30
    EXPECT_FLOAT_EQ(window.GetOpacity(3), 0.3f);
    EXPECT_FLOAT_EQ(window.GetOpacity(6), 0.1f);
    for (int32_t choice = OptionsWindow::ChoiceItem(2, 0); choice <= OptionsWindow::ChoiceItem(2, 3);
         ++choice)
        EXPECT_EQ(Drawn(20)[static_cast<size_t>(choice)]->GetOpacity(), 76u) << choice;  // label 3's
    Frames(26);                                                                          // counted frame 41
    EXPECT_FLOAT_EQ(window.GetOpacity(6), 29.0f / 30.0f);
    EXPECT_FALSE(window.IsIdle());
    Frame();  // counted frame 42
    EXPECT_TRUE(window.IsIdle());
    for (const SpdObj* sprite : Drawn(20)) EXPECT_EQ(sprite->GetOpacity(), 255u);
    EXPECT_TRUE(window.Run());
}

TEST_F(OptionsWindowTest, FadesOutOneFrameApartThenEndsOrStaysHidden) {
    for (const bool end : {true, false}) {
        SCOPED_TRACE(end);
        OptionsWindow& window = OpenShown();
        ASSERT_TRUE(window.Hide(end));
        Frame();  // every part at 1
        Frame();  // counted frame 1
        EXPECT_FLOAT_EQ(window.GetOpacity(0), 0.9f);
        EXPECT_FLOAT_EQ(window.GetOpacity(1), 1.0f);
        Frames(14);  // counted frame 15: item 6 at 1 - 9/10
        EXPECT_TRUE(window.IsShown());
        EXPECT_FLOAT_EQ(window.GetOpacity(6), 0.1f);
        Frame();
        EXPECT_FALSE(window.IsShown());
        EXPECT_EQ(window.IsIdle(), !end);
        Frames(2);
        EXPECT_EQ(tasks_.Find(OptionsWindow::kTaskId) != nullptr, !end);
        EXPECT_TRUE(Drawn(20).empty());
        tasks_.KillAllAndClear();
    }
}

TEST_F(OptionsWindowTest, ChoosingMusicOffWritesTheVariableAndAppliesAtOnce) {
    SetOptions(2, 1, 1, 1);
    OptionsWindow& window = Running();
    Tap(kKeyDown);  // onto row 0, at its value
    EXPECT_EQ(window.GetRow(), 0);
    EXPECT_EQ(window.GetColumn(), 2);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::LabelItem(0)), 1);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::ChoiceItem(0, 2)), 40);  // value and cursor: 38 + 2
    Tap(kKeyLeft);
    Tap(kKeyLeft);
    EXPECT_EQ(window.GetColumn(), 0);
    EXPECT_TRUE(host_.musicAtApply.empty());
    Tap(kKeyDecide);
    EXPECT_EQ(options_.GetInt(u"@OptionBGM", 0), 0);
    EXPECT_EQ(host_.musicAtApply, std::vector<int32_t>{0});  // written before the application applied
    EXPECT_TRUE(host_.switches.empty());
    EXPECT_EQ(window.GetValue(0), 0);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::ChoiceItem(0, 0)), 17);  // value and cursor
    EXPECT_EQ(AnimationOf(window, OptionsWindow::ChoiceItem(0, 2)), 39);  // no longer the value
    EXPECT_FALSE(window.IsIdle());                                        // still taking input
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(OptionsWindowTest, TheDisplaySwitchesOnlyWhenTheChosenModeDiffers) {
    struct Case {
        bool windowed;
        int32_t column;  // 0 window, 1 full screen
        std::vector<bool> switches;
    };
    const Case cases[] = {{true, 1, {false}}, {true, 0, {}}, {false, 0, {true}}, {false, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "windowed " << c.windowed << " column " << c.column);
        host_ = FakeOptionsHost{};
        host_.memory = &options_;
        host_.windowed = c.windowed;
        PointAt(0, 0);
        OptionsWindow& window = Running();
        PointAtChoice(window, OptionsWindow::ChoiceItem(OptionsWindow::kDisplayRow, c.column));
        EXPECT_EQ(window.GetRow(), OptionsWindow::kDisplayRow);
        EXPECT_EQ(window.GetColumn(), c.column);
        backend_->Input().SetMouseButton(platform::VK_LBUTTON, true);
        Frame();
        backend_->Input().SetMouseButton(platform::VK_LBUTTON, false);
        Frame();
        EXPECT_EQ(host_.switches, c.switches);
        EXPECT_EQ(host_.musicAtApply.size(), 1u);
        tasks_.KillAllAndClear();
    }
}

TEST_F(OptionsWindowTest, KeysWrapTheRowsThroughTheCloseButtonAndTheChoicesAtBothEnds) {
    SetOptions(1, 1, 1, 2);
    OptionsWindow& window = Running();
    std::vector<int32_t> rows;
    for (const uint8_t key : {kKeyUp, kKeyUp, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}) {
        Tap(key);
        rows.push_back(window.GetRow());
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{100, 4, 100, 0, 1, 2, 3}));
    EXPECT_EQ(window.GetColumn(), 2);  // the message speed's value, its last choice
    Tap(kKeyRight);
    EXPECT_EQ(window.GetColumn(), 0);
    Tap(kKeyLeft);
    EXPECT_EQ(window.GetColumn(), 2);
    Tap(kKeyLeft);
    Tap(kKeyLeft);
    EXPECT_EQ(window.GetColumn(), 0);
    Tap(kKeyLeft);
    EXPECT_EQ(window.GetColumn(), 2);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::ChoiceItem(3, 2)), 26);
    Tap(kKeyUp);  // onto row 2, at its value
    EXPECT_EQ(window.GetColumn(), 1);
    EXPECT_TRUE(host_.musicAtApply.empty());  // moving chooses nothing
}

TEST_F(OptionsWindowTest, CancelLeavesAtOnceWithNothingWritten) {
    SetOptions(2, 1, 1, 1);
    OptionsWindow& window = Running();
    Tap(kKeyDown);
    Tap(kKeyLeft);
    Tap(kKeyCancel);  // the frame of the key, then the one after
    EXPECT_EQ(window.GetRow(), OptionsWindow::kCloseRow);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::kCloseItem), 9);
    EXPECT_FALSE(window.IsIdle());
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_TRUE(window.IsShown());
    EXPECT_EQ(options_.GetInt(u"@OptionBGM", 0), 2);
    EXPECT_TRUE(host_.musicAtApply.empty());
}

TEST_F(OptionsWindowTest, ThePointerTakesTheRowItsLabelCoversThenTheChoiceOrTheCloseButton) {
    SetOptions(1, 1, 1, 1);
    OptionsWindow& window = Running();
    PointAt(120, 160);  // row 1's label, on no choice
    Frame();
    EXPECT_EQ(window.GetRow(), 1);
    EXPECT_EQ(window.GetColumn(), -1);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::LabelItem(1)), 3);
    PointAtChoice(window, OptionsWindow::ChoiceItem(1, 2));
    EXPECT_EQ(window.GetColumn(), 2);
    EXPECT_EQ(AnimationOf(window, OptionsWindow::ChoiceItem(1, 2)), 40);
    Click(480, 400);  // the close button, outside every label
    EXPECT_EQ(window.GetRow(), OptionsWindow::kCloseRow);
    Frame();
    EXPECT_TRUE(window.IsIdle());
    EXPECT_TRUE(host_.musicAtApply.empty());
    EXPECT_EQ(sounds_.played, (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(OptionsWindowTest, ThePointerTakesAChoiceOnlyOfTheRowItTakes) {
    // Tall art: label 3 (from y 267) overlaps choice 3 of row 2 (y 217-276), and the pointer stands
    // on both, below row 3's own choices (from y 278).
    WriteDefinition(200, 60);
    SetOptions(1, 1, 1, 1);
    OptionsWindow& window = Running();
    PointAt(470, 270);
    Frame();
    EXPECT_EQ(window.GetRow(), 3);
    EXPECT_EQ(window.GetColumn(), -1);
    Tap(kKeyDecide);
    EXPECT_EQ(options_.GetInt(u"@OptionMessage", 0), 1);
    EXPECT_TRUE(host_.musicAtApply.empty());
}

}  // namespace
