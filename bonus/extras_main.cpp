// The bonus program: the game's shell with the product "Pellory Day" and the main window class
// "VELTRA TSY KIRRA CLASS".

#include <memory>
#include <string>

#include "foundation/app_shell.h"
#include "foundation/blank_application.h"
#include "foundation/window.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

class TBonusShell : public TAppShell {
  public:
    TBonusShell(std::u16string instanceName, std::unique_ptr<TShellApplication> application)
        : TAppShell(std::move(instanceName), std::move(application), u"VELTRA", u"Pellory Day") {}

    std::unique_ptr<TWindow> CreateMainWindow() override {
        auto window = std::make_unique<TWindow>(u"VELTRA TSY KIRRA CLASS");
        window->SetIcon(platform::LoadIcon(platform::kBonusIconId));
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
    TBonusShell shell(u"Pellory Day", std::make_unique<TBlankApplication>());
    return shell.Run(kProgramInstance, 0, CommandLine(argc, argv), platform::SW_SHOWDEFAULT);
}
