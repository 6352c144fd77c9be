// The game program: product "Tessaly+", main window class "VELTRA TSY CLASS", settings in "game.ini".

#include "game/engine_program.h"
#include "platform/resources/resources.h"

int main(int argc, char** argv) {
    return RunEngineProgram({u"Tessaly+", u"VELTRA TSY CLASS", platform::kGameIconId, u"game.ini"}, argc,
                            argv);
}
