/*
 * Runs a whole frame demo from its command line to its exit code. RunFrameDemo parses the options,
 * settles the back end, fills the data folder, opens the window, canvas and device in that order,
 * and hands them to the demo's play callback as a FrameDemo. The callback is expected to loop over
 * Pump and Present and to end through Finish, which turns the count of frames done into the
 * result. The back end must be settled before anything touches the window system, and teardown
 * runs in the reverse order of opening. Failures travel up as reason strings or as the exit code
 * 1.
 */
#include "tools/demo_support/frame_demo.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/png_filter.h"
#include "graphics/resources/resource_manager.h"
#include "platform/files/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/time/clock.h"
#include "platform/window/window_backend.h"
#include "tools/command_line/command_line.h"
#include "tools/demo_support/demo_support.h"

namespace demo {

namespace {

// Written under a temporary name and renamed, so that a reader never sees half a frame.
bool WriteFrame(const std::filesystem::path& folder, long frame, const std::vector<uint32_t>& argb) {
    // An empty picture, as when the headless back end captured nothing, fails here; so does one
    // too small for the rows WritePng would read.
    if (argb.size() != static_cast<size_t>(kWidth) * kHeight) return false;
    char name[32];
    // The width of three is a minimum: frame 7 gives frame_007.png and frame 1000 gives
    // frame_1000.png.
    std::snprintf(name, sizeof name, "frame_%03ld.png", frame);
    const std::filesystem::path final = folder / name;
    // The temporary file sits in the target folder so that the rename stays within one file
    // system.
    const std::filesystem::path part = folder / (std::string(name) + ".part");
    if (!WritePng(part.string(), argb, kWidth, kHeight)) return false;
    std::error_code error;
    std::filesystem::rename(part, final, error);
    return !error;
}

// Empty on success, else the reason.
std::string ParseOptions(int argc, char** argv, Options& options,
                         const std::function<bool(std::string_view flag)>& flag) {
    // A value is taken whatever it looks like: "--out --hold" writes into a folder named --hold
    // and does not set hold.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            // The first test catches an empty value, which strtol reads as 0; the second catches
            // trailing text such as "12x". Negative counts are refused because -1 stands for no
            // count given.
            if (*argv[i] == '\0' || *end != '\0' || options.frames < 0)
                return "--frames needs a count of 0 or more";
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--data" && hasValue) {
            options.data = argv[++i];
        } else if (arg == "--frames" || arg == "--out" || arg == "--data") {
            return std::string(arg) + " needs a value";
        } else if (arg == "--windowed") {
            options.windowed = true;
        } else if (arg == "--hold") {
            options.hold = true;
        } else if (!flag || !flag(arg)) {
            // The demo's callback is asked last, so it cannot take over a shared option, and it
            // may be empty. It sees only the one argument, not the value that might follow.
            return (tool_cli::IsOption(arg) ? "unknown option " : "unknown argument ") + std::string(arg);
        }
    }
    return {};
}

// Removes the generated data at the end when it went to a folder of our own.
class TempData {
  public:
    ~TempData() {
        std::error_code ignored;
        // An empty path means Make was not called or failed, so a folder given with --data is not
        // removed. The error_code form keeps remove_all from throwing file system errors out of
        // the destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Make(const std::string& program) {
        std::string pattern = (std::filesystem::temp_directory_path() / (program + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so the pattern must be writable and holds the
        // real folder name afterwards.
        if (!mkdtemp(pattern.data())) return false;
        path_ = pattern;
        return true;
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

int FailLine(const std::string& program, const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), reason.c_str());
    return 1;
}

}  // namespace

const char kOptionsHelp[] =
    "  --frames N   play N frames (default: to the demo's end, or until the window is closed)\n"
    "  --out DIR    write each presented frame as DIR/frame_000.png, frame_001.png, ...\n"
    "  --data DIR   where the generated data goes (default: a temporary folder, removed afterwards)\n"
    "  --windowed   use the SDL back end (a window) even with --out\n"
    "  --hold       after the frames keep showing the last one until the window is closed\n"
    "Without --windowed the demo runs headless when --out is given or TESSALY_PLATFORM=headless.\n"
    "exit codes: 0 played, 1 a failure (one line on stderr), 2 a wrong command line\n";

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int FrameDemo::Fail(const std::string& reason) const {
    return FailLine(spec_.program, reason);
}

bool FrameDemo::Pump() {
    return PumpMessages(window_);
}

int FrameDemo::Present(long frame) {
    platform::headless::HeadlessBackend* headless = platform::headless::Current();
    canvas_.Layers().RequestFullRedraw();
    // A lost back surface is restored for the next frame; the loop keeps its pace meanwhile.
    if (!canvas_.PresentTo(device_.BackSurface)) {
        device_.RestoreSurfaces();
        if (!headless) platform::Sleep(16);
        return -1;
    }
    std::vector<uint32_t> presented;
    // Read before the device presents, while the back surface still holds what PresentTo has just
    // drawn.
    if (!options_.out.empty() && !headless) presented = platform::SurfaceToArgb(*device_.BackSurface);
    device_.UpdateClientRect(window_);
    device_.Present(false);
    if (headless && !headless->Frames().empty()) {
        presented = headless->Frames().back().argb;
        // Dropping the captured frames each time keeps memory level over a long run.
        headless->ClearFrames();
    }
    if (!options_.out.empty() && !WriteFrame(options_.out, frame, presented))
        return Fail("cannot write frame " + std::to_string(frame) + " into " + options_.out);
    if (!headless) platform::Sleep(16);
    return 0;
}

int FrameDemo::Finish(long frame, int result) {
    // Headless runs are left out because this loop ends only when the window goes, and nobody is
    // there to close it.
    if (result == 0 && (options_.hold || options_.frames < 0) && !platform::headless::Current()) {
        while (PumpMessages(window_)) {
            device_.UpdateClientRect(window_);
            device_.Present(false);
            platform::Sleep(16);
        }
    }
    // Here frame is the number of frames done, not the last index: with --frames 10 and --out, a
    // window closed after 4 frames gives exit code 1, while passing 10 leaves the result at 0.
    // Without --out an early close is no failure.
    if (result == 0 && options_.frames > 0 && frame < options_.frames && !options_.out.empty()) {
        result = Fail("the window closed after " + std::to_string(frame) + " of " +
                      std::to_string(options_.frames) + " frames");
    }
    return result;
}

int RunFrameDemo(int argc, char** argv, const DemoSpec& spec, std::string_view usage,
                 const std::function<bool(std::string_view flag)>& flag,
                 const std::function<int(FrameDemo& demo)>& play) {
    const tool_cli::TUsage usageText{spec.program, usage};
    if (tool_cli::AsksForHelp(argc, argv)) return tool_cli::PrintHelp(usageText);
    Options options;
    if (const std::string error = ParseOptions(argc, argv, options, flag); !error.empty())
        return tool_cli::UsageError(usageText, error);
    // The back end is chosen on first use of the window system, so the choice is made here first.
    const char* platformEnv = std::getenv("TESSALY_PLATFORM");
    // Compared before setenv runs, since that call may invalidate the pointer getenv returned.
    const bool headlessAsked = platformEnv && std::string_view(platformEnv) == "headless";
    if (options.windowed) {
        // The final 1 overwrites an existing value, so --windowed wins over both --out and the
        // environment. With none of the three, the variable stays as it was.
        setenv("TESSALY_PLATFORM", "sdl", 1);
    } else if (headlessAsked || !options.out.empty()) {
        setenv("TESSALY_PLATFORM", "headless", 1);
    }

    // Without a display the window system ends the program on its first use; that happens here,
    // before a temporary data folder exists that the ending would leave behind.
    platform::BackendName();

    // Declared ahead of the resource manager, canvas and device, so it is destroyed after them and
    // the folder outlives its users.
    TempData tempData;
    if (options.data.empty()) {
        if (!tempData.Make(spec.program))
            return FailLine(spec.program, "cannot make a temporary folder for the data");
        options.data = tempData.Path();
    }
    std::error_code error;
    std::filesystem::create_directories(options.data, error);
    // The error code is tested, not the return value, because create_directories also answers
    // false when the folder already exists.
    if (error) return FailLine(spec.program, "cannot make the data folder " + options.data);
    if (!options.out.empty()) {
        std::filesystem::create_directories(options.out, error);
        if (error) return FailLine(spec.program, "cannot make the output folder " + options.out);
    }
    // writeData must be set, as calling an empty std::function throws.
    if (const std::string failure = spec.writeData(options.data); !failure.empty())
        return FailLine(spec.program, failure);

    // The resource manager becomes the process's file manager; names resolve in the data folder.
    TResourceManager files;
    files.AddFilter(std::make_unique<TBmpFilter>());
    files.AddFilter(std::make_unique<TPngFilter>());
    files.SetBaseFolder(platform::FromHostPath(std::filesystem::absolute(options.data).string()));

    platform::WindowClass cls;
    cls.name = spec.windowClass;
    cls.procedure = DemoWindowProc;
    if (!platform::RegisterClass(cls)) {
        platform::ShutdownWindowSystem();
        return FailLine(spec.program, "cannot register the window class");
    }
    const platform::WindowHandle window = platform::CreateWindow(
        0, spec.windowClass, spec.title, platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_VISIBLE,
        100, 100, kWidth, kHeight, nullptr, 0, 0);
    // The window system is shut down on every way out once it has started.
    const auto finish = [&](int result) {
        // The user may have closed the window during play, so it is destroyed only if it still
        // exists, and before the window system shuts down.
        if (window && platform::IsWindow(window)) platform::DestroyWindow(window);
        platform::ShutdownWindowSystem();
        return result;
    };
    if (!window) return finish(FailLine(spec.program, "cannot open the window"));

    TScreenCanvas canvas;
    if (!canvas.SetSizeAndLayers(kWidth, kHeight, spec.layers))
        return finish(FailLine(spec.program, "cannot make the screen canvas"));
    TDDrawDevice device;
    if (const int32_t opened = device.Open(window, false, kWidth, kHeight, 32); opened != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot open the display: %#x", static_cast<unsigned>(opened));
        return finish(FailLine(spec.program, text));
    }

    int result = 0;
    {
        // The inner block ends the FrameDemo, which holds only references to the canvas and
        // device, before those are cleared and closed.
        FrameDemo demo(spec, options, window, canvas, device);
        result = play(demo);
    }
    canvas.Layers().ClearAll();
    // The device closes while the window system is still up; finish then takes down the window.
    device.Close(true);
    return finish(result);
}

}  // namespace demo
