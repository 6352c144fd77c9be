// The game program: its shell with the product "Tessaly+" and the main window class
// "VELTRA TSY CLASS", driving the application object until the window closes.

#include <memory>
#include <string>

#include "foundation/app_shell.h"
#include "foundation/blank_application.h"
#include "foundation/window.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

class TGameShell : public TAppShell {
  public:
    TGameShell(std::u16string instanceName, std::unique_ptr<TShellApplication> application)
        : TAppShell(std::move(instanceName), std::move(application), u"VELTRA", u"Tessaly+") {}

    std::unique_ptr<TWindow> CreateMainWindow() override {
        auto window = std::make_unique<TWindow>(u"VELTRA TSY CLASS");
        window->SetIcon(platform::LoadIcon(platform::kGameIconId));
        window->SetSize(TBlankApplication::kFrameWidth, TBlankApplication::kFrameHeight);
        return window;
    }
};

std::u16string CommandLine(int argc, char** argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += u' ';
        line += platform::Utf8ToUtf16(argv[i]);
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    TGameShell shell(u"Tessaly+", std::make_unique<TBlankApplication>());
    return shell.Run(kProgramInstance, 0, CommandLine(argc, argv), platform::SW_SHOWDEFAULT);
}
