// The bonus program: product "Pellory Day", main window class "VELTRA TSY KIRRA CLASS", settings in
// "kirra.ini".

#include "game/engine_program.h"
#include "platform/resources/resources.h"

int main(int argc, char** argv) {
    return RunEngineProgram({u"Pellory Day", u"VELTRA TSY KIRRA CLASS", platform::kBonusIconId, u"kirra.ini"},
                            argc, argv);
}
