// The bonus program: product "Pellory Day", main window class "VELTRA TSY KIRRA CLASS".

#include "game/blank_application.h"
#include "platform/resources.h"

int main(int argc, char** argv) {
    return RunBlankProgram({u"Pellory Day", u"VELTRA TSY KIRRA CLASS", platform::kBonusIconId}, argc, argv);
}
