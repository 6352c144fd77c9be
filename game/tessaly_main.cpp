// The game program: product "Tessaly+", main window class "VELTRA TSY CLASS".

#include "game/blank_application.h"
#include "platform/resources.h"

int main(int argc, char** argv) {
    return RunBlankProgram({u"Tessaly+", u"VELTRA TSY CLASS", platform::kGameIconId}, argc, argv);
}
