// q8run: runs a game's script without a display and prints script variables afterwards.
//
//   q8run [options] <data folder | listing.q8s> [NAME ...]
//
// The folder is a game folder: the game starts on its data\main.q8 and data\main.q8m as the game
// program does with default settings, its root task running the script and carrying out the game
// commands, so the game's windows open, take the input and hand their choices to the script. A listing is
// assembled first into a temporary folder of that shape. The engine runs on the headless back end with a
// clock that moves only from frame to frame, so a run is the same every time; the script's random generator
// is seeded from a fixed wall time for the same reason. No settings file is read or written.
//
// The variables asked for are printed after the run, also after a fatal script error (their values
// as the error left them). With --png the frames the run composes are written as PNG files, the
// picture as the window would show it after that frame. With --window the same run is shown in a
// real window, one frame every 16 ms of real time, and takes its input from that window. String values are
// printed with C escapes (\\, \n, \r, \t, \xHH for the other control characters), so every value stays on its
// line.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/app/window.h"
#include "foundation/core/exceptions.h"
#include "foundation/pictures/file_manager.h"
#include "game/app/game_shell.h"
#include "game/app/root_game_task.h"
#include "platform/display/display.h"
#include "platform/files/files.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/window/window_system.h"
#include "script/engine/engine_core.h"
#include "script/vm/variable_memory.h"
#include "tools/command_line/command_line.h"
#include "tools/script_asm/assembler.h"
#include "tools/script_run/frame_output.h"

namespace headless = platform::headless;

namespace {

constexpr int kExitError = 1;
constexpr int kExitOutOfFrames = 3;
// Without --frames a script that never ends still stops here.
constexpr uint32_t kDefaultFrameCap = 100000;

const tool_cli::TUsage kUsage{
    "q8run",
    "usage: q8run [options] <game folder | listing.q8s> [NAME ...]\n"
    "Runs a game's script headless on a clock that moves only from frame to frame and prints the\n"
    "variables asked for as name=value (strings with C escapes such as \\n), also after a fatal error.\n"
    "  <game folder>    a folder holding data\\main.q8 and data\\main.q8m (not the data folder itself)\n"
    "  listing.q8s      a listing, assembled into a temporary game folder first\n"
    "  NAME, NAME[k]    variables printed as name=value after the run (a bare array name prints\n"
    "                   every element as NAME[k]=value)\n"
    "  --frames N       at most N frames (default: until the script ends, at most 100000);\n"
    "                   a script still running after them ends the run with exit code 3\n"
    "  --frame-ms MS    milliseconds the clock moves per frame (default 16)\n"
    "  --frame-timeout S  seconds of real time one frame may take (default 10, 0: no limit); a\n"
    "                   script looping without ever yielding ends the run with exit code 3\n"
    "  --input FILE     scripted input, one event a line, applied before the frame it names:\n"
    "                     <frame> key <name> down|up\n"
    "                     <frame> mouse <x> <y> [left|right down|up]\n"
    "                     <frame> wheel <notches>   (positive: away from the user)\n"
    "                     <frame> dialog click <id> | type <text> | text <id> <text>\n"
    "                   (the dialog lines of one frame are the actions of the next dialog that\n"
    "                   opens: a click on a control, text typed into the focused one, a control's\n"
    "                   text set; a dialog without actions is cancelled)\n"
    "                   keys: a-z 0-9 f1-f12 enter escape space tab backspace shift ctrl alt\n"
    "                   left up right down pageup pagedown home end insert delete\n"
    "  --png DIR        writes the picture of each frame composed as DIR/frame_NNN.png (NNN the\n"
    "                   frame number from 0, at least three digits; DIR is made when missing)\n"
    "  --png-frames LIST  only the frames of the list (default: every frame), items separated by\n"
    "                   commas: N, A-B (both included), A- (A and every later frame) and last (the\n"
    "                   last frame composed, where the script ended, ran out of frames or failed)\n"
    "  --window         shows the frames in a window on the display, one every 16 ms of real time,\n"
    "                   and takes the input from it (the clock still moves by --frame-ms a frame);\n"
    "                   not with --input\n"
    "exit codes: 0 the script ended, 1 an error, 2 a wrong command line, 3 out of frames (the\n"
    "variables are still printed)\n"};

// The shell's and window's names; no settings file.
const GameIdentity kRunnerIdentity{u"q8run", u"VELTRA Q8RUN CLASS", platform::kGameIconId, u""};

void PrintError(const std::string& message) {
    std::fprintf(stderr, "q8run: %s\n", message.c_str());
}

// ---------------------------------------------------------------------------------------------
// Options

struct TOptions {
    uint32_t frameMs = 16;
    uint32_t frames = kDefaultFrameCap;
    uint32_t frameTimeout = 10;
    std::string inputFile;
    std::string pngFolder;
    std::optional<std::string> pngFrames;
    TFrameSelection pngSelection;
    bool window = false;
    std::string target;
    std::vector<std::string> names;
};

bool ParseNumber(std::string_view text, uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool ParseNumber(std::string_view text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

// False (with the reason) for a malformed command line.
bool ParseOptions(int argc, char** argv, TOptions& options, std::string& error) {
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && arg == "--window") {
            options.window = true;
            continue;
        }
        if (!optionsDone && tool_cli::IsOption(arg)) {
            if (arg != "--frames" && arg != "--frame-ms" && arg != "--frame-timeout" && arg != "--input" &&
                arg != "--png" && arg != "--png-frames") {
                error = "unknown option " + std::string(arg);
                return false;
            }
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            const std::string_view value = argv[++i];
            if (arg == "--frames") {
                if (!ParseNumber(value, options.frames) || options.frames == 0) {
                    error = "--frames needs a positive number";
                    return false;
                }
            } else if (arg == "--frame-ms") {
                if (!ParseNumber(value, options.frameMs)) {
                    error = "--frame-ms needs a number";
                    return false;
                }
            } else if (arg == "--frame-timeout") {
                if (!ParseNumber(value, options.frameTimeout)) {
                    error = "--frame-timeout needs a number of seconds";
                    return false;
                }
            } else if (arg == "--png") {
                if (value.empty()) {
                    error = "--png needs a folder";
                    return false;
                }
                options.pngFolder = value;
            } else if (arg == "--png-frames") {
                if (!options.pngSelection.Parse(value, error)) return false;
                options.pngFrames = std::string(value);
            } else {
                options.inputFile = value;
            }
            continue;
        }
        if (options.target.empty()) {
            options.target = arg;
        } else {
            options.names.emplace_back(arg);
        }
    }
    if (options.target.empty()) {
        error = "no data folder or listing given";
        return false;
    }
    if (options.pngFrames && options.pngFolder.empty()) {
        error = "--png-frames needs --png DIR";
        return false;
    }
    if (options.window && !options.inputFile.empty()) {
        error = "--input does not go with --window: the window takes its input from the display";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scripted input

struct TKeyName {
    std::string_view name;
    uint32_t virtualKey;
    uint8_t scanCode;  // set 1; keys with the 0xE0 prefix carry 0x80
};

// The keys a script usually waits for; letters and digits are added by LookUpKey.
constexpr TKeyName kKeyNames[] = {
    {"enter", platform::VK_RETURN, 0x1C},
    {"escape", platform::VK_ESCAPE, 0x01},
    {"space", platform::VK_SPACE, 0x39},
    {"tab", 0x09, 0x0F},
    {"backspace", 0x08, 0x0E},
    {"shift", 0x10, 0x2A},
    {"ctrl", 0x11, 0x1D},
    {"alt", 0x12, 0x38},
    {"left", 0x25, 0xCB},
    {"up", 0x26, 0xC8},
    {"right", 0x27, 0xCD},
    {"down", 0x28, 0xD0},
    {"pageup", 0x21, 0xC9},
    {"pagedown", 0x22, 0xD1},
    {"home", 0x24, 0xC7},
    {"end", 0x23, 0xCF},
    {"insert", 0x2D, 0xD2},
    {"delete", 0x2E, 0xD3},
};

std::optional<TKeyName> LookUpKey(std::string_view name) {
    for (const TKeyName& key : kKeyNames) {
        if (key.name == name) return key;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        // Set-1 make codes of the letter rows, in alphabetical order.
        static constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        const int index = name[0] - 'a';
        return TKeyName{name, static_cast<uint32_t>('A' + index), kLetters[index]};
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        const int digit = name[0] - '0';
        return TKeyName{name, static_cast<uint32_t>('0' + digit),
                        static_cast<uint8_t>(digit == 0 ? 0x0B : 0x01 + digit)};
    }
    uint32_t function = 0;
    if (name.size() >= 2 && name[0] == 'f' && ParseNumber(name.substr(1), function) && function >= 1 &&
        function <= 12) {
        const uint8_t scan = function <= 10 ? static_cast<uint8_t>(0x3A + function)
                                            : static_cast<uint8_t>(0x57 + (function - 11));
        return TKeyName{name, 0x70 + (function - 1), scan};
    }
    return std::nullopt;
}

struct TInputEvent {
    enum class Kind { Key, Mouse, Wheel, Dialog };
    uint32_t frame = 0;
    Kind kind = Kind::Key;
    TKeyName key{};
    bool down = false;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t button = 0;            // VK_LBUTTON or VK_RBUTTON; 0 for a move alone
    int32_t notches = 0;            // the wheel's turn
    headless::DialogAction action;  // a dialog's step
};

// "<frame> dialog click <id>", "<frame> dialog type <text>" or "<frame> dialog text <id> <text>"; the
// text is the rest of the line, in UTF-8.
bool ParseDialogLine(const std::string& line, const std::vector<std::string>& w, TInputEvent& event,
                     std::string& error) {
    event.kind = TInputEvent::Kind::Dialog;
    int32_t id = 0;
    // The line after its first `words` words and the space that follows them.
    const auto rest = [&line](int words) {
        size_t at = 0;
        for (int i = 0; i < words && at != std::string::npos; ++i) {
            at = line.find_first_not_of(" \t", at);
            at = at == std::string::npos ? at : line.find_first_of(" \t", at);
        }
        return at == std::string::npos ? std::u16string() : platform::Utf8ToUtf16(line.substr(at + 1));
    };
    if (w.size() == 4 && w[2] == "click" && ParseNumber(w[3], id)) {
        event.action = headless::DialogAction::Click(id);
        return true;
    }
    if (w.size() >= 4 && w[2] == "type") {
        event.action = headless::DialogAction::Type(rest(3));
        return true;
    }
    if (w.size() >= 5 && w[2] == "text" && ParseNumber(w[3], id)) {
        event.action = headless::DialogAction::SetText(id, rest(4));
        return true;
    }
    error =
        "expected \"<frame> dialog click <id>\", \"<frame> dialog type <text>\" or \"<frame> dialog text "
        "<id> <text>\"";
    return false;
}

bool ParseInputLine(const std::string& line, TInputEvent& event, std::string& error) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.size() < 2 || !ParseNumber(w[0], event.frame)) {
        error = "expected \"<frame> key ...\", \"<frame> mouse ...\" or \"<frame> wheel ...\"";
        return false;
    }
    const auto upDown = [&](const std::string& word) {
        if (word != "down" && word != "up") return false;
        event.down = word == "down";
        return true;
    };
    if (w[1] == "key") {
        std::optional<TKeyName> key = w.size() == 4 ? LookUpKey(w[2]) : std::nullopt;
        if (!key || !upDown(w[3])) {
            error = "expected \"<frame> key <name> down|up\" with a known key name";
            return false;
        }
        event.kind = TInputEvent::Kind::Key;
        event.key = *key;
        return true;
    }
    if (w[1] == "mouse") {
        event.kind = TInputEvent::Kind::Mouse;
        if ((w.size() != 4 && w.size() != 6) || !ParseNumber(w[2], event.x) || !ParseNumber(w[3], event.y)) {
            error = "expected \"<frame> mouse <x> <y> [left|right down|up]\"";
            return false;
        }
        if (w.size() == 4) return true;
        if ((w[4] != "left" && w[4] != "right") || !upDown(w[5])) {
            error = "expected \"<frame> mouse <x> <y> [left|right down|up]\"";
            return false;
        }
        event.button = w[4] == "left" ? platform::VK_LBUTTON : platform::VK_RBUTTON;
        return true;
    }
    if (w[1] == "wheel") {
        event.kind = TInputEvent::Kind::Wheel;
        // A turn the 16-bit wheel delta can carry.
        if (w.size() != 3 || !ParseNumber(w[2], event.notches) || event.notches < -273 ||
            event.notches > 273) {
            error = "expected \"<frame> wheel <notches>\" with notches from -273 to 273";
            return false;
        }
        return true;
    }
    if (w[1] == "dialog") return ParseDialogLine(line, w, event, error);
    error = "unknown event \"" + w[1] + "\"";
    return false;
}

// The events in frame order (lines of one frame keep their order); blank lines and lines starting
// with '#' are skipped.
bool ReadInputFile(const std::string& path, std::vector<TInputEvent>& events, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        TInputEvent event;
        std::string why;
        if (!ParseInputLine(line, event, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        events.push_back(event);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TInputEvent& a, const TInputEvent& b) { return a.frame < b.frame; });
    return true;
}

// Hands an event to the headless back end as the devices would report it: the polled state the input
// manager reads each frame, and the window message the window sees.
void ApplyEvent(const TInputEvent& event, headless::HeadlessBackend& backend, TWindow* window) {
    const platform::WindowHandle handle = TWindow::GetHwnd(window);
    if (handle == nullptr) return;
    if (event.kind == TInputEvent::Kind::Key) {
        backend.Input().SetKey(event.key.scanCode, event.down);
        backend.InjectKey(handle, event.key.virtualKey, event.down);
        return;
    }
    if (event.kind == TInputEvent::Kind::Wheel) {
        // At the pointer, in screen coordinates as the message carries them.
        const platform::Point pointer = backend.CursorPos();
        platform::SendMessage(handle, platform::WM_MOUSEWHEEL,
                              platform::MakeWParam(0, static_cast<uint16_t>(event.notches * 120)),
                              platform::MakeLParam(pointer.x, pointer.y));
        return;
    }
    const platform::Point client{event.x, event.y};
    platform::Point screen = client;
    platform::ClientToScreen(handle, &screen);
    backend.SetCursorPos(screen);
    backend.InjectMouse(handle, platform::WM_MOUSEMOVE, client);
    if (event.button == 0) return;
    backend.Input().SetMouseButton(event.button, event.down);
    const bool left = event.button == platform::VK_LBUTTON;
    const uint32_t message = left ? (event.down ? platform::WM_LBUTTONDOWN : platform::WM_LBUTTONUP)
                                  : (event.down ? platform::WM_RBUTTONDOWN : platform::WM_RBUTTONUP);
    const uint32_t keys = event.down ? (left ? platform::MK_LBUTTON : platform::MK_RBUTTON) : 0;
    backend.InjectMouse(handle, message, client, keys);
}

// ---------------------------------------------------------------------------------------------
// Variables

// "NAME" or "NAME[k]"; false for a malformed subscript.
bool SplitName(const std::string& text, std::string& name, std::optional<int32_t>& subscript) {
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        name = text;
        subscript.reset();
        return !name.empty();
    }
    int32_t value = 0;
    if (open == 0 || text.back() != ']' ||
        !ParseNumber(std::string_view(text).substr(open + 1, text.size() - open - 2), value)) {
        return false;
    }
    name = text.substr(0, open);
    subscript = value;
    return true;
}

// The text with C escapes for the backslash and the control characters, so that it stays on one line
// and reads back unambiguously.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto unit = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (unit < 0x20 || unit == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", unit);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ValueText(gMemory& memory, const TVarNameEntry& entry, std::u16string_view name, int32_t k) {
    switch (entry.Type) {
        case 0:
            return std::to_string(memory.GetInt(name, k));
        case 1:
            return memory.GetBool(name, k) ? "1" : "0";
        default:
            return Escaped(platform::Utf16ToUtf8(memory.GetString(name, k)));
    }
}

struct TVariableReport {
    std::vector<std::string> lines;   // name=value, for stdout
    std::vector<std::string> errors;  // for stderr
};

void ReportVariable(gMemory& memory, const std::string& text, TVariableReport& report) {
    std::string name;
    std::optional<int32_t> subscript;
    if (!SplitName(text, name, subscript)) {
        report.errors.push_back(text + ": unknown variable");
        return;
    }
    const std::u16string wide = platform::Utf8ToUtf16(name);
    const TVarNameEntry* entry = memory.FindEntry(wide);
    if (entry == nullptr) {
        report.errors.push_back(text + ": unknown variable");
        return;
    }
    // A single variable is element 0 of itself; an array's elements stop at its count.
    const int32_t count = std::max(entry->Count, 1);
    if (subscript && (*subscript < 0 || *subscript >= count)) {
        report.errors.push_back(text + ": subscript out of range (0-" + std::to_string(count - 1) + ")");
        return;
    }
    try {
        if (subscript) {
            report.lines.push_back(text + "=" + ValueText(memory, *entry, wide, *subscript));
        } else if (entry->Count == 0) {
            report.lines.push_back(name + "=" + ValueText(memory, *entry, wide, 0));
        } else {
            for (int32_t k = 0; k < entry->Count; ++k) {
                report.lines.push_back(name + "[" + std::to_string(k) +
                                       "]=" + ValueText(memory, *entry, wide, k));
            }
        }
    } catch (TError& error) {
        report.errors.push_back(text + ": " + platform::Utf16ToUtf8(error.GetMessage()));
    }
}

// ---------------------------------------------------------------------------------------------
// The engine run

// Ends the process when one frame takes longer than the limit in real time. The engine's frame loop
// does not come back from a script that loops without ever yielding, and a test run must not hang on
// such a script.
class TFrameWatchdog {
  public:
    TFrameWatchdog(uint32_t seconds, std::string scratchFolder)
        : limit_(seconds), scratchFolder_(std::move(scratchFolder)) {
        if (seconds != 0) thread_ = std::thread([this] { Watch(); });
    }
    ~TFrameWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    TFrameWatchdog(const TFrameWatchdog&) = delete;
    TFrameWatchdog& operator=(const TFrameWatchdog&) = delete;

    // A frame begins.
    void Tick() { frames_.fetch_add(1, std::memory_order_relaxed); }

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        uint64_t seen = frames_.load(std::memory_order_relaxed);
        auto since = std::chrono::steady_clock::now();
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            const uint64_t now = frames_.load(std::memory_order_relaxed);
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
                continue;
            }
            if (stop_ || std::chrono::steady_clock::now() - since < limit_) continue;
            std::fprintf(stderr,
                         "q8run: frame %llu did not end within %lld s of real time (a script loop that "
                         "never yields?)\n",
                         static_cast<unsigned long long>(seen == 0 ? 0 : seen - 1),
                         static_cast<long long>(limit_.count()));
            std::error_code ignored;
            if (!scratchFolder_.empty()) std::filesystem::remove_all(scratchFolder_, ignored);
            // The main thread is inside the script and cannot be unwound: the process ends here.
            std::_Exit(kExitOutOfFrames);
        }
    }

    const std::chrono::seconds limit_;
    const std::string scratchFolder_;
    std::atomic<uint64_t> frames_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

struct TRunOutcome {
    bool started = false;
    bool scriptEnded = false;
    bool outOfFrames = false;
    uint32_t frames = 0;
    std::string error;  // the engine's error line, empty without one
    TVariableReport variables;
};

// "error %04x: text" as the engine's boxes show it; codes without a text of their own show only
// their argument, so the code is put in front of it here.
std::string ErrorLine(int32_t code, const std::u16string& message) {
    const std::string text = platform::Utf16ToUtf8(message);
    if (text.starts_with("error ")) return text;
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "error %04x: ", static_cast<unsigned>(code));
    return prefix + text;
}

// The engine core whose error boxes are taken down as the run's error instead of being shown.
class TRunnerCore : public TEngineCore {
  public:
    explicit TRunnerCore(TRunOutcome& outcome) : outcome_(outcome) {}

  protected:
    void ShowErrorBox(const std::u16string& text) override {
        if (outcome_.error.empty()) outcome_.error = platform::Utf16ToUtf8(text);
    }

  private:
    TRunOutcome& outcome_;
};

// The game application on the run's folder, clock and input: the root game task runs the script and
// carries out its game commands, so the game's windows open as in the game program. What differs is
// the frame: it is due at once (the clock moves by --frame-ms after it, not by waiting), and without
// --window its picture is composed but not handed to the display device.
class TRunnerApplication : public GameApplication {
  public:
    TRunnerApplication(const TOptions& options, std::u16string gameFolder, std::vector<TInputEvent> events,
                       TRunOutcome& outcome, headless::ScopedFakeClocks& clocks,
                       headless::HeadlessBackend* backend, TFrameWatchdog& watchdog)
        : GameApplication(u"", std::make_unique<TRunnerCore>(outcome)),
          options_(options),
          gameFolder_(std::move(gameFolder)),
          events_(std::move(events)),
          outcome_(outcome),
          clocks_(clocks),
          backend_(backend),
          watchdog_(watchdog) {
        // In a window, as the game with Windowed=1: the pointer's coordinates are the picture's.
        windowed_ = true;
    }

    bool SetupFileSystem() override {
        if (!GameApplication::SetupFileSystem()) return false;
        GetFileManager()->SetBaseFolder(gameFolder_);
        return true;
    }

    // No settings file is read or written: every run starts from the same defaults.
    bool LoadSettings(TProfileBase* /*store*/) override { return TEngineApplication::LoadSettings(nullptr); }
    bool SaveSettings(TProfileBase* /*store*/) override { return TEngineApplication::SaveSettings(nullptr); }

    // The game shows the error of a script that cannot start in a box; the run takes it as its error.
    int ShowMessageBox(std::u16string_view text, std::u16string_view /*caption*/,
                       uint32_t /*flags*/) override {
        if (outcome_.error.empty()) outcome_.error = platform::Utf16ToUtf8(text);
        return platform::IDOK;
    }

    bool Init(TInstanceHandle instance, TWindow* mainWindow) override {
        if (!GameApplication::Init(instance, mainWindow)) return false;
        // The game's first frame only starts the script; it is taken here, so that frame 0 of the run
        // is the first frame the script runs in and a script that cannot start ends the run before it.
        RootGameTask* root = Root();
        if (root == nullptr) return false;
        root->Update();
        if (root->ScriptStartFailed()) return false;
        // The pointer starts at the picture's top left corner, not somewhere off the window.
        platform::Point corner{0, 0};
        if (backend_ != nullptr && platform::ClientToScreen(TWindow::GetHwnd(GetWindow()), &corner))
            backend_->SetCursorPos(corner);
        outcome_.started = true;
        return true;
    }

    bool RunFrame() override {
        watchdog_.Tick();
        if (outcome_.scriptEnded) return false;
        if (outcome_.frames >= options_.frames) {
            outcome_.outOfFrames = true;
            return false;
        }
        std::vector<headless::DialogAction> dialog;
        while (nextEvent_ < events_.size() && events_[nextEvent_].frame <= outcome_.frames) {
            const TInputEvent& event = events_[nextEvent_++];
            if (event.kind == TInputEvent::Kind::Dialog) {
                dialog.push_back(event.action);
            } else {
                ApplyEvent(event, *backend_, GetWindow());
            }
        }
        if (!dialog.empty()) backend_->QueueDialogScript(std::move(dialog));
        bool alive = false;
        // A fatal script error ends the run here with its text; it never reaches a box.
        try {
            alive = GameApplication::RunFrame();
        } catch (TError& error) {
            outcome_.error = ErrorLine(error.GetCode(), error.GetMessage());
            return false;
        } catch (TException& exception) {
            outcome_.error = ErrorLine(exception.GetCode(), exception.GetText());
            return false;
        }
        ++outcome_.frames;
        clocks_.ticks.Advance(options_.frameMs);
        if (const RootGameTask* root = Root(); root != nullptr && root->IsScriptOver())
            outcome_.scriptEnded = true;
        return alive && !outcome_.scriptEnded;
    }

    // The variables are read while the engine still holds them: the shutdown empties the memory. After
    // a fatal script error they hold what the script had stored until then.
    void KillAllAndClear() override {
        gMemory* memory = GetEngineCore()->GetMemory();
        if (outcome_.started && memory != nullptr) {
            for (const std::string& name : options_.names) ReportVariable(*memory, name, outcome_.variables);
        }
        // The last picture composed is still on the back surface, whichever way the run ended.
        if (frameWriter_ && composedFrame_ && options_.pngSelection.WantsLast() &&
            !options_.pngSelection.Contains(*composedFrame_)) {
            WriteFrame(*composedFrame_);
        }
        GameApplication::KillAllAndClear();
    }

    void SetFrameWriter(const TFrameWriter* writer) { frameWriter_ = writer; }

  protected:
    // In a window the frames follow at the game's pace in real time; headless they follow at once.
    void WaitForFrameTime() override {
        if (options_.window) std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMilliseconds));
    }

    // The game's engine frame (input, tasks, the picture composed with its SPD animation step); headless
    // without handing the picture to the display device: nobody looks at it, and converting every
    // frame for the headless window would take most of the run's time.
    bool RunEngineFrame() override {
        if (options_.window) {
            if (!GameApplication::RunEngineFrame()) return false;
        } else {
            GetScreen().Layers().ClearAll();
            UpdateInput();
            if (!TShellApplication::RunFrame()) return false;
            Present();
        }
        // The back surface now holds this frame's picture, and keeps it until the next Present.
        composedFrame_ = outcome_.frames;
        if (frameWriter_ && options_.pngSelection.Contains(outcome_.frames))
            return WriteFrame(outcome_.frames);
        return true;
    }

  private:
    RootGameTask* Root() { return dynamic_cast<RootGameTask*>(Find(kRootTaskId)); }

    // Writes the picture the back surface holds as frame `frame`; false (with the run's error set)
    // when it cannot.
    bool WriteFrame(uint32_t frame) {
        const platform::DisplaySurface* back = GetDisplay().BackSurface;
        if (back == nullptr) return true;
        std::string why;
        if (frameWriter_->Write(frame, platform::SurfaceToArgb(*back), back->Width(), back->Height(), why)) {
            return true;
        }
        if (outcome_.error.empty()) outcome_.error = why;
        return false;
    }

    const TOptions& options_;
    const TFrameWriter* frameWriter_ = nullptr;
    std::optional<uint32_t> composedFrame_;
    std::u16string gameFolder_;
    std::vector<TInputEvent> events_;
    size_t nextEvent_ = 0;
    TRunOutcome& outcome_;
    headless::ScopedFakeClocks& clocks_;
    headless::HeadlessBackend* backend_;  // null in a window
    TFrameWatchdog& watchdog_;
};

// ---------------------------------------------------------------------------------------------
// The game folder

// A temporary folder removed with its contents at the end of the run.
class TScratchFolder {
  public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "q8run-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Assembles the listing into <scratch>/data/main.q8 and main.q8m.
bool BuildGameFolder(const std::string& listing, const TScratchFolder& scratch, std::string& error) {
    std::ifstream in(listing, std::ios::binary);
    if (!in) {
        error = "cannot read " + listing;
        return false;
    }
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    TAssembledScript assembled;
    if (!AssembleListing(source, listing, assembled, error)) return false;
    if (scratch.Path().empty()) {
        error = "cannot make a temporary folder";
        return false;
    }
    const std::filesystem::path data = std::filesystem::path(scratch.Path()) / "data";
    std::error_code ignored;
    std::filesystem::create_directories(data, ignored);
    if (!WriteFile(data / "main.q8", assembled.Script) || !WriteFile(data / "main.q8m", assembled.Memory)) {
        error = "cannot write the assembled script into " + scratch.Path();
        return false;
    }
    return true;
}

// Answers the reason when the folder is no game folder but its data folder: it holds main.q8 itself
// and no data\main.q8 (names in any letter case, as the engine finds them).
std::string DataFolderGiven(const std::filesystem::path& folder) {
    const std::u16string win = platform::FromHostPath(folder.string());
    if (platform::GetAttributes(win + u"\\data\\main.q8") != platform::kInvalidAttributes) return {};
    const uint32_t script = platform::GetAttributes(win + u"\\main.q8");
    if (script == platform::kInvalidAttributes || (script & platform::kAttributeDirectory) != 0) return {};
    return folder.string() + " is a data folder: give the game folder above it (" +
           folder.parent_path().string() + "), which holds data\\main.q8";
}

bool IsListing(const std::string& target) {
    std::string extension = std::filesystem::path(target).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".q8s";
}

}  // namespace

int main(int argc, char** argv) {
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(kUsage);
    TOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return tool_cli::UsageError(kUsage, error);
    // Every device of the platform layer (windows, input, sound) follows this switch: a run never
    // opens a display or a sound card unless it was asked for a window.
    if (!options.window) setenv("TESSALY_PLATFORM", "headless", 1);
    std::vector<TInputEvent> events;
    if (!options.inputFile.empty() && !ReadInputFile(options.inputFile, events, error)) {
        PrintError(error);
        return kExitError;
    }

    std::unique_ptr<TScratchFolder> scratch;
    std::string gameFolder = options.target;
    if (IsListing(options.target)) {
        scratch = std::make_unique<TScratchFolder>();
        if (!BuildGameFolder(options.target, *scratch, error)) {
            PrintError(error);
            return kExitError;
        }
        gameFolder = scratch->Path();
    }
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(gameFolder, ignored).lexically_normal();
    if (!scratch) {
        // A trailing separator would leave an empty last name: "game/data/" is "game/data".
        std::filesystem::path folder = absolute;
        if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();
        if (const std::string reason = DataFolderGiven(folder); !reason.empty()) {
            PrintError(reason);
            return kExitError;
        }
    }

    std::optional<TFrameWriter> frameWriter;
    if (!options.pngFolder.empty()) {
        frameWriter.emplace(options.pngFolder);
        if (!frameWriter->Prepare(error)) {
            PrintError(error);
            return kExitError;
        }
    }

    TRunOutcome outcome;
    {
        // A fixed start for both clocks: the game clock, play time and random numbers repeat run by run.
        headless::ScopedFakeClocks clocks(0);
        std::optional<headless::ScopedHeadless> backend;
        if (!options.window) {
            backend.emplace();
            (*backend)->SetFrameLimit(1);
            (*backend)->SetRecordDelivered(false);
        }
        TFrameWatchdog watchdog(options.frameTimeout, scratch ? scratch->Path() : std::string());
        auto application = std::make_unique<TRunnerApplication>(
            options, platform::FromHostPath(absolute.string()), std::move(events), outcome, clocks,
            backend ? &backend->Get() : nullptr, watchdog);
        if (frameWriter) application->SetFrameWriter(&*frameWriter);
        GameShell shell(kRunnerIdentity, std::move(application));
        shell.Run(kProgramInstance, 0, u"", platform::SW_SHOWNORMAL);
        // An error the engine reported through a box of its own (the shell's report of a failure, a
        // fatal error shown by the core) was answered at once by the headless back end; its text
        // stands for the error.
        const std::vector<headless::MessageBoxRecord> boxes =
            backend ? (*backend)->MessageBoxes() : std::vector<headless::MessageBoxRecord>();
        for (const headless::MessageBoxRecord& box : boxes) {
            if (!outcome.error.empty()) break;
            const std::string text = platform::Utf16ToUtf8(box.text);
            if (text.starts_with("error ") || !outcome.started) outcome.error = text;
        }
        if (outcome.error.empty() && !outcome.started) outcome.error = "the engine did not start";
    }

    for (const std::string& line : outcome.variables.lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& line : outcome.variables.errors) std::fprintf(stderr, "%s\n", line.c_str());
    if (!outcome.error.empty()) {
        PrintError(outcome.error);
        return kExitError;
    }
    if (outcome.outOfFrames) {
        PrintError("the script did not end within " + std::to_string(outcome.frames) + " frames");
    }
    if (!outcome.variables.errors.empty()) return kExitError;
    return outcome.outOfFrames ? kExitOutOfFrames : 0;
}
