// The SDL back end's event translation, fed with made-up SDL events (no display needed).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/event_translator.h"
#include "platform/sdl/sdl_keymap.h"

namespace {

using namespace platform;
using platform::sdl::EventTranslator;

// Made-up handle values with no object behind them: the tests may compare them or cast them to
// integers, but must not dereference them.
const WindowHandle kWindow = reinterpret_cast<WindowHandle>(uintptr_t{0x1000});
const WindowHandle kOther = reinterpret_cast<WindowHandle>(uintptr_t{0x2000});
constexpr uint32_t kWindowId = 7;
constexpr uint32_t kOtherId = 8;

// One call the translator made on the sink. Which fields mean something depends on `what`:
// `message` for "post", `point` for "moved" and for "sized" (width in x, height in y), `text` and
// `number` (the caret) for "composition". The rest keep their defaults.
struct Call {
    std::string what;
    WindowHandle window = nullptr;
    Message message;
    Point point;
    std::u16string text;
    int32_t number = 0;
};

// Stands in for the window core: the translator's callbacks are appended to `calls` in the order
// they arrive, and its two queries get fixed answers. Tests feed events through the fixture and
// then compare this list.
class RecordingSink : public sdl::EventSink {
  public:
    void Post(const Message& message) override { Record("post", message.window).message = message; }
    void Moved(WindowHandle window, Point p) override { Record("moved", window).point = p; }
    void Sized(WindowHandle window, int32_t w, int32_t h) override { Record("sized", window).point = {w, h}; }
    void Minimized(WindowHandle window) override { Record("minimized", window); }
    void Restored(WindowHandle window) override { Record("restored", window); }
    void Focus(WindowHandle window, bool gained) override { Record(gained ? "focus" : "blur", window); }
    void CloseRequest(WindowHandle window) override { Record("close", window); }
    void Exposed(WindowHandle window) override { Record("exposed", window); }
    void Composition(WindowHandle window, std::u16string_view text, int32_t caret) override {
        Call& call = Record("composition", window);
        // Copies the characters out of the view, so the record does not depend on the caller's
        // buffer after the call.
        call.text = text;
        call.number = caret;
    }
    // A fixed point unrelated to any event coordinates, so a test can tell that a position came
    // from this query. The negative y also checks that the sign survives packing.
    Point CursorScreenPos() override { return {1234, -20}; }
    WindowHandle MainWindow() override { return kWindow; }

    // Message numbers of the "post" records alone. Notifications such as "focus" or "blur" are
    // left out, so a test that must rule those out has to look at `calls` itself.
    std::vector<uint32_t> Posted() const {
        std::vector<uint32_t> messages;
        for (const Call& call : calls) {
            if (call.what == "post") messages.push_back(call.message.message);
        }
        return messages;
    }
    // Looks at the last call of any kind, so the list must not be empty and its last entry must be
    // a post. Tests that compare Posted() with ASSERT_EQ first stop before reading a missing
    // entry.
    const Message& LastPost() const { return calls.back().message; }
    // Appends an entry and returns it for the caller to fill in. The reference holds only until
    // the next Record, because growing the vector can move its elements.
    Call& Record(const char* what, WindowHandle window) {
        Call& call = calls.emplace_back();
        call.what = what;
        call.window = window;
        return call;
    }

    std::vector<Call> calls;
};

class SdlEventsTest : public ::testing::Test {
  protected:
    SdlEventsTest() : translator_(sink_) {
        // The rectangle is left, top, right, bottom: a client area of 640 x 480 at (100, 50),
        // which the tests use as the position and size already known. The flag says whether the
        // window class takes double clicks; the second window's does not.
        translator_.AddWindow(kWindowId, kWindow, true, {100, 50, 740, 530});
        translator_.AddWindow(kOtherId, kOther, false, {0, 0, 320, 240});
    }

    // Zero-fills the event, so fields not set here are 0. Passing an id that was never added shows
    // what happens to events of unknown windows.
    void WindowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0, uint32_t id = kWindowId,
                     uint32_t time = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        event.window.timestamp = time;
        translator_.Translate(event);
    }
    // The time matters: a button press soon after it counts as the click that activated the
    // window.
    void Focus(uint32_t id = kWindowId, uint32_t time = 1000) {
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, id, time);
    }
    // `clicks` is the running count SDL puts in the event: 2 for the second press of a quick
    // series, 3 for the third. The default time of 5000 is measured against the time given to
    // Focus.
    void Button(uint8_t button, bool down, int32_t x, int32_t y, uint8_t clicks = 1, uint32_t time = 5000,
                uint32_t id = kWindowId) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        event.button.timestamp = time;
        translator_.Translate(event);
    }
    // `mod` is the modifier state the event itself carries; nothing here derives it from earlier
    // keys, so each caller must pass a matching value.
    void Key(SDL_Scancode scancode, SDL_Keycode keycode, bool down, uint16_t mod = KMOD_NONE,
             bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = kWindowId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        event.key.keysym.mod = mod;
        translator_.Translate(event);
    }

    // Must stay declared before translator_: members are built in declaration order, and the
    // translator is constructed with this sink.
    RecordingSink sink_;
    EventTranslator translator_;
};

// Twelve events give six notifications, because a change is compared with the last known state
// before it is passed on.
TEST_F(SdlEventsTest, WindowChangesBecomeNotificationsOnlyWhenNew) {
    WindowEvent(SDL_WINDOWEVENT_MOVED, 100, 50);  // where the core already has it
    WindowEvent(SDL_WINDOWEVENT_MOVED, 130, 60);
    // The size the window was added with, so it is no news.
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    WindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600);
    // The same new size as in the event before; the pair must give a single "sized".
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, 99);  // not one of ours

    std::vector<std::string> seen;
    for (const Call& call : sink_.calls) seen.push_back(call.what);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"moved", "sized", "minimized", "restored", "exposed", "close"}));
    EXPECT_EQ(sink_.calls[0].point, (Point{130, 60}));
    EXPECT_EQ(sink_.calls[1].point, (Point{800, 600}));
}

// When the core moves or minimizes a window it tells the translator first, and the events SDL then
// sends match the stored state and are dropped.
TEST_F(SdlEventsTest, ChangesTheCoreMadeItselfAreNotEchoed) {
    // 940 - 300 = 640 and 680 - 200 = 480, so both the move and the size event below agree with
    // this rectangle.
    translator_.SetKnownClient(kWindow, {300, 200, 940, 680});
    translator_.SetKnownMinimized(kWindow, true);
    WindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200);
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(sink_.calls.empty());
    // A close request is passed on for a known window, so silence after this shows that the id is
    // no longer mapped.
    translator_.RemoveWindow(kWindow);
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(sink_.calls.empty());
}

TEST_F(SdlEventsTest, QuitIsACloseRequestForTheMainWindow) {
    SDL_Event event{};
    // The quit event names no window, so the target has to come from the sink's MainWindow().
    event.type = SDL_QUIT;
    translator_.Translate(event);
    ASSERT_EQ(sink_.calls.size(), 1u);
    EXPECT_EQ(sink_.calls[0].what, "close");
    EXPECT_EQ(sink_.calls[0].window, kWindow);
}

TEST_F(SdlEventsTest, MouseMovesCarrySignedClientCoordinates) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = kWindowId;
    event.motion.x = 10;
    event.motion.y = 479;
    // The button state stays set for the second motion as well, since the same event is reused and
    // only its position changes.
    event.motion.state = SDL_BUTTON_LMASK;
    translator_.Translate(event);
    // Captured outside the client area (a button held): no cursor query, negative positions kept.
    event.motion.x = -5;
    event.motion.y = 700;
    translator_.Translate(event);

    EXPECT_EQ(sink_.Posted(), (std::vector<uint32_t>{WM_SETCURSOR, WM_MOUSEMOVE, WM_MOUSEMOVE}));
    const Message& cursor = sink_.calls[0].message;
    // The cursor query carries the window in wParam, and in lParam the hit code (low word) and the
    // mouse message that caused it (high word).
    EXPECT_EQ(cursor.wParam, reinterpret_cast<uintptr_t>(kWindow));
    EXPECT_EQ(LoWord(static_cast<uintptr_t>(cursor.lParam)), HTCLIENT);
    EXPECT_EQ(HiWord(static_cast<uintptr_t>(cursor.lParam)), WM_MOUSEMOVE);
    EXPECT_EQ(sink_.calls[1].message.wParam, MK_LBUTTON);
    EXPECT_EQ(XFromLParam(sink_.calls[1].message.lParam), 10);
    EXPECT_EQ(YFromLParam(sink_.calls[1].message.lParam), 479);
    // The coordinates are packed as 16-bit halves, so -5 travels as 0xFFFB and must be
    // sign-extended when read back.
    EXPECT_EQ(XFromLParam(sink_.calls[2].message.lParam), -5);
    EXPECT_EQ(YFromLParam(sink_.calls[2].message.lParam), 700);
}

TEST_F(SdlEventsTest, ButtonsAndDoubleClicksFollowTheClassStyle) {
    Focus(kWindowId, 0);
    // Clicks in both windows are expected without WM_MOUSEACTIVATE, so this second gain must not
    // undo the first.
    Focus(kOtherId, 0);  // both focused long ago: no activation clicks below
    // The rows are one sequence and cannot be reordered: buttons stay held from row to row. `keys`
    // is the state after the event, so a press includes its own button and a release does not. The
    // right button goes down before the middle one, which gives MK_RBUTTON | MK_MBUTTON and then
    // MK_RBUTTON alone.
    struct Case {
        uint8_t button;
        bool down;
        uint8_t clicks;
        uint32_t id;
        uint32_t expected;
        uintptr_t keys;
    } cases[] = {
        {SDL_BUTTON_LEFT, true, 1, kWindowId, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_BUTTON_LEFT, false, 1, kWindowId, WM_LBUTTONUP, 0},
        {SDL_BUTTON_LEFT, true, 2, kWindowId, WM_LBUTTONDBLCLK, MK_LBUTTON},
        {SDL_BUTTON_LEFT, false, 2, kWindowId, WM_LBUTTONUP, 0},
        {SDL_BUTTON_LEFT, true, 3, kWindowId, WM_LBUTTONDOWN, MK_LBUTTON},  // a third click starts over
        {SDL_BUTTON_LEFT, false, 3, kWindowId, WM_LBUTTONUP, 0},
        {SDL_BUTTON_RIGHT, true, 2, kWindowId, WM_RBUTTONDBLCLK, MK_RBUTTON},
        {SDL_BUTTON_MIDDLE, true, 1, kWindowId, WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON},
        {SDL_BUTTON_MIDDLE, false, 1, kWindowId, WM_MBUTTONUP, MK_RBUTTON},
        {SDL_BUTTON_RIGHT, false, 2, kWindowId, WM_RBUTTONUP, 0},
        {SDL_BUTTON_LEFT, true, 2, kOtherId, WM_LBUTTONDOWN, MK_LBUTTON},  // class without CS_DBLCLKS
    };
    for (const Case& c : cases) {
        // Clears only the record; the translator keeps its held buttons for the next row.
        sink_.calls.clear();
        Button(c.button, c.down, 30, 40, c.clicks, 99999, c.id);
        ASSERT_EQ(sink_.Posted(), (std::vector<uint32_t>{c.expected})) << "button " << int(c.button);
        EXPECT_EQ(sink_.LastPost().wParam, c.keys) << "message " << c.expected;
        EXPECT_EQ(sink_.LastPost().lParam, MakeLParam(30, 40));
    }
}

TEST_F(SdlEventsTest, TheClickThatActivatesAWindowComesWithMouseActivate) {
    // Not focused at all.
    Button(SDL_BUTTON_LEFT, true, 5, 6);
    Button(SDL_BUTTON_LEFT, false, 5, 6);
    // Only the press brings WM_MOUSEACTIVATE, and it comes ahead of the button message; the
    // release adds nothing.
    ASSERT_EQ(sink_.Posted(), (std::vector<uint32_t>{WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    const Message& activate = sink_.calls[0].message;
    EXPECT_EQ(activate.wParam, reinterpret_cast<uintptr_t>(kWindow));
    EXPECT_EQ(LoWord(static_cast<uintptr_t>(activate.lParam)), HTCLIENT);
    EXPECT_EQ(HiWord(static_cast<uintptr_t>(activate.lParam)), WM_LBUTTONDOWN);

    // Focus arriving with the click (the window manager focuses first), then a later click.
    sink_.calls.clear();
    Focus(kWindowId, 1000);
    // Exactly at the limit, which still counts as the activating click. The press at 1150 gets no
    // second WM_MOUSEACTIVATE.
    Button(SDL_BUTTON_RIGHT, true, 5, 6, 1, 1000 + EventTranslator::kActivationClickMs);
    Button(SDL_BUTTON_RIGHT, false, 5, 6, 1, 1100);
    Button(SDL_BUTTON_RIGHT, true, 5, 6, 1, 1150);
    EXPECT_EQ(sink_.Posted(),
              (std::vector<uint32_t>{WM_MOUSEACTIVATE, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN}));

    // Focus that came from the keyboard long before the click.
    sink_.calls.clear();
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Focus(kWindowId, 2000);
    // One millisecond past the limit: the window already had the focus, so the press arrives
    // alone.
    Button(SDL_BUTTON_LEFT, true, 5, 6, 1, 2000 + EventTranslator::kActivationClickMs + 1);
    EXPECT_EQ(sink_.Posted(), (std::vector<uint32_t>{WM_LBUTTONDOWN}));
}

TEST_F(SdlEventsTest, WheelNotchesAre120WithTheCursorInScreenCoordinates) {
    // Each notch is worth 120, so -2 gives -240, and a flipped wheel reverses the sign. 1000
    // notches would be 120000, which does not fit the signed 16-bit field, so the value stops at
    // 32767 instead of wrapping.
    struct Case {
        int32_t y;
        uint32_t direction;
        int16_t delta;
    } cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120},
                 {-2, SDL_MOUSEWHEEL_NORMAL, -240},
                 {1, SDL_MOUSEWHEEL_FLIPPED, -120},
                 {1000, SDL_MOUSEWHEEL_NORMAL, 32767}};
    for (const Case& c : cases) {
        sink_.calls.clear();
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = kWindowId;
        event.wheel.y = c.y;
        event.wheel.direction = c.direction;
        translator_.Translate(event);
        ASSERT_EQ(sink_.Posted(), (std::vector<uint32_t>{WM_MOUSEWHEEL}));
        // The delta is the high word of wParam and needs the cast to get its sign back: -240 is
        // stored as 0xFF10.
        EXPECT_EQ(static_cast<int16_t>(HiWord(sink_.LastPost().wParam)), c.delta);
        // The sink's cursor position, not a client position like the one in button messages.
        EXPECT_EQ(XFromLParam(sink_.LastPost().lParam), 1234);
        EXPECT_EQ(YFromLParam(sink_.LastPost().lParam), -20);
    }
}

TEST_F(SdlEventsTest, KeysBecomeKeyOrSystemKeyMessages) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool down;
        uint16_t mod;
        bool repeat;
        // Alt makes a key a system key, and F10 is one without Alt. Ctrl held together with Alt
        // turns it back into a plain WM_KEYDOWN. The release of Alt is still WM_SYSKEYUP although
        // its modifiers are already empty.
        uint32_t message;
        // Follows the keycode, not the position: on AZERTY the key at the Q position gives 'A',
        // while its scan code in lParam stays 0x10. Keypad Enter shares VK_RETURN with the main
        // key.
        uintptr_t vk;
        // The low word is the repeat count, 1 here, and the next byte is the scan code. Above it,
        // bit 24 marks an extended key, bit 29 Alt held, bit 30 a key that was already down and
        // bit 31 a release. A has scan code 0x1E: 0x001E0001 when pressed, 0x401E0001 on repeat,
        // 0xC01E0001 on release. Alt+Enter up adds bit 29 to the last pattern: 0xE01C0001.
        uint32_t lParam;
    } cases[] = {
        {"A", SDL_SCANCODE_A, SDLK_a, true, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x001E0001},
        {"A repeat", SDL_SCANCODE_A, SDLK_a, true, KMOD_NONE, true, WM_KEYDOWN, 'A', 0x401E0001},
        {"A up", SDL_SCANCODE_A, SDLK_a, false, KMOD_NONE, false, WM_KEYUP, 'A', 0xC01E0001},
        {"AZERTY A", SDL_SCANCODE_Q, SDLK_a, true, KMOD_NONE, false, WM_KEYDOWN, 'A', 0x00100001},
        {"right arrow", SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, KMOD_NONE, false, WM_KEYDOWN, VK_RIGHT,
         0x014D0001},
        {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, true, KMOD_NUM, false, WM_KEYDOWN, 0x68, 0x00480001},
        {"Alt", SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT, false, WM_SYSKEYDOWN, VK_RETURN,
         0x201C0001},
        {"Alt+Enter up", SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_LALT, false, WM_SYSKEYUP, VK_RETURN,
         0xE01C0001},
        {"Alt up", SDL_SCANCODE_LALT, SDLK_LALT, false, KMOD_NONE, false, WM_SYSKEYUP, VK_MENU, 0xC0380001},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, true, KMOD_NONE, false, WM_SYSKEYDOWN, VK_F10, 0x00440001},
        {"Ctrl+Alt+Q", SDL_SCANCODE_Q, SDLK_q, true, KMOD_LCTRL | KMOD_RALT, false, WM_KEYDOWN, 'Q',
         0x20100001},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, KMOD_NONE, false, WM_KEYDOWN, VK_RETURN,
         0x011C0001},
    };
    for (const Case& c : cases) {
        sink_.calls.clear();
        Key(c.scancode, c.keycode, c.down, c.mod, c.repeat);
        ASSERT_EQ(sink_.Posted(), (std::vector<uint32_t>{c.message})) << c.name;
        EXPECT_EQ(sink_.LastPost().wParam, c.vk) << c.name;
        // Compares the low 32 bits only, so neither the width of lParam nor the sign of a value
        // with bit 31 set matters.
        EXPECT_EQ(static_cast<uint32_t>(sink_.LastPost().lParam), c.lParam)
            << c.name << std::hex << " " << sink_.LastPost().lParam;
    }
    sink_.calls.clear();
    Key(SDL_SCANCODE_AC_BOOKMARKS, SDLK_AC_BOOKMARKS, true);
    // The highest scancode below SDL's count, with no keycode either: the lookup must cope with
    // the end of the range and post nothing.
    Key(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES - 1), 0, true);
    EXPECT_EQ(sink_.Posted().size(), 1u);  // the browser key has a code, the unknown one nothing
}

TEST_F(SdlEventsTest, MouseKeysIncludeShiftAndControlFromTheKeyboard) {
    Focus(kWindowId, 0);
    // A mouse button event has no modifier field, so the Shift and Control bits checked below must
    // be remembered from key events. One left and one right key show that either side counts.
    Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT);
    Key(SDL_SCANCODE_RCTRL, SDLK_RCTRL, true, KMOD_LSHIFT | KMOD_RCTRL);
    sink_.calls.clear();
    Button(SDL_BUTTON_LEFT, true, 1, 1, 1, 99999);
    EXPECT_EQ(sink_.LastPost().wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
}

TEST_F(SdlEventsTest, CommittedTextBecomesOneCharPerUtf16Unit) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = kWindowId;
    // Ten bytes and a terminator go into the event's fixed-size array, so a longer sample must be
    // checked against that size.
    std::strcpy(event.text.text, "a\xC3\xA9\xE5\x90\x8D\xF0\x9D\x84\x9E");  // a é 名 U+1D11E
    translator_.Translate(event);
    std::vector<uintptr_t> units;
    for (const Call& call : sink_.calls) {
        EXPECT_EQ(call.message.message, WM_CHAR);
        EXPECT_EQ(call.window, kWindow);
        units.push_back(call.message.wParam);
    }
    // Four characters, five units: U+1D11E lies above 0xFFFF and is split. 0x1D11E - 0x10000 =
    // 0xD11E; its upper bits 0x34 give 0xD834 and its low ten bits 0x11E give 0xDD1E, posted in
    // that order.
    EXPECT_EQ(units, (std::vector<uintptr_t>{u'a', 0xE9, 0x540D, 0xD834, 0xDD1E}));
}

TEST_F(SdlEventsTest, CompositionCaretCountsUtf16Units) {
    struct Case {
        const char* utf8;
        // Counted in characters, while the expected caret counts UTF-16 units. In the second row,
        // one character before the caret is a surrogate pair, so 1 becomes 2. A start past the
        // end, 9 in "ab", stops at the text's length, 2.
        int32_t start;
        std::u16string text;
        int32_t caret;
    } cases[] = {
        {"\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93", 2, u"にほん", 2},
        {"\xF0\x9D\x84\x9Ex", 1, u"\U0001D11Ex", 2},
        {"ab", 9, u"ab", 2},
        {"", 0, u"", 0},  // the composition ended
    };
    for (const Case& c : cases) {
        sink_.calls.clear();
        SDL_Event event{};
        event.type = SDL_TEXTEDITING_EXT;
        event.editExt.windowID = kWindowId;
        // The field is a plain char*, but it points to a string literal here, so nothing may write
        // to or free the text through it.
        event.editExt.text = const_cast<char*>(c.utf8);
        event.editExt.start = c.start;
        translator_.Translate(event);
        // Holds for the empty text too: the end of a composition is reported as a call with no
        // text and caret 0, not left out.
        ASSERT_EQ(sink_.calls.size(), 1u);
        EXPECT_EQ(sink_.calls[0].what, "composition");
        EXPECT_EQ(sink_.calls[0].text, c.text);
        EXPECT_EQ(sink_.calls[0].number, c.caret) << c.utf8;
    }
}

TEST(SdlKeymapTest, ScanIndicesAreTheKeyboardStateCodes) {
    // The codes the game's key maps store (arrows, keypad, Enter, Esc, Ctrl, function keys).
    struct Case {
        SDL_Scancode scancode;
        // Extended keys are the base code plus 128: keypad 8 is 72 and the Up arrow 200, Enter is
        // 28 and keypad Enter 156, left Ctrl is 29 and right Ctrl 157. A scancode without a key
        // gives 0.
        uint8_t index;
    } cases[] = {{SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_DOWN, 208},
                 {SDL_SCANCODE_KP_2, 80},      {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_KP_4, 75},
                 {SDL_SCANCODE_RIGHT, 205},    {SDL_SCANCODE_KP_6, 77},      {SDL_SCANCODE_RETURN, 28},
                 {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_BACKSPACE, 14},
                 {SDL_SCANCODE_PAGEUP, 201},   {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_LCTRL, 29},
                 {SDL_SCANCODE_RCTRL, 157},    {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_F5, 63},
                 {SDL_SCANCODE_F1, 59},        {SDL_SCANCODE_F12, 88},       {SDL_SCANCODE_K, 0x25},
                 {SDL_SCANCODE_LSHIFT, 0x2A},  {SDL_SCANCODE_KP_0, 0x52},    {SDL_SCANCODE_UNKNOWN, 0}};
    for (const Case& c : cases) EXPECT_EQ(sdl::ScanIndexFromScancode(c.scancode), c.index) << c.scancode;
}

}  // namespace
