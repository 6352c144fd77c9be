// tessaly_mkdemo <folder>: writes the demo's data into the folder, the same bytes on every run.
// The build runs it into the build folder, next to the programs and the demo script that q8asm
// assembles from tools/demo_data/main.q8s into data.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/command_line/command_line.h"
#include "tools/mkdemo/demo_files.h"
#include "tools/mkdemo/message_art.h"
#include "tools/mkdemo/screen_art.h"
#include "tools/mkdemo/settings_files.h"
#include "tools/mkdemo/sounds.h"
#include "tools/mkdemo/text_tables.h"

namespace {

// The file names in this text are typed by hand, not taken from the writers. A button stem added
// to or removed from kButtons in message_art.cpp, for instance, has to be changed here too.
const tool_cli::TUsage kUsage{
    "tessaly_mkdemo",
    "usage: tessaly_mkdemo <folder>\n"
    "Writes the demo's data into the folder. The settings files of the two programs (game.ini,\n"
    "kirra.ini) are written when they are missing: Windowed=1 in section \"Status\", so the demo\n"
    "opens a window, their window titles, product names and ImgDisp, and the bonus program's script\n"
    "(data\\kirra.q8, data\\kirra.q8m) and saves (save\\kirra*); a settings file that exists gets\n"
    "only the keys it lacks. Into <folder>/data, the system folder, go the message\n"
    "system's art: the click-wait icons line.as and page.as, the buttons txauto, txskip, txoff,\n"
    "smsave, smload, smcfg, lgon, lgup, lgdown, lgskip, lgoff and lgvoice in their states (<stem>.as,\n"
    "<stem>_on.as, <stem>_disable.as, <stem>_over.as), each with its PNG picture. Into <folder>/sound\n"
    "the fifteen system sounds sys_se/SE_00.ogg to SE_14.ogg, the voices voice/kirra_01.wav and\n"
    "kirra_02.wav and the music bgm/demo.ogg (loop start 2000 ms); into <folder>/script the text\n"
    "tables item_nam.txt, item_msg.txt and album.txt and the image-shown list imgdisp.txt; into\n"
    "<folder>/gd the game screens' sprite definitions (.spd, one PNG texture each) and into\n"
    "<folder>/cg the album's pictures, the town and arena pictures and the bonus program's picture\n"
    "menu.\n"
    "exit codes: 0 written, 1 a file that cannot be written, 2 a wrong command line\n"};

}  // namespace

// Runs the writers one after another on the same TDemoFolder and stops at the first that fails.
// Files already written stay in the folder, and the exit code is then 1.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    // A returned value is the exit code to end with at once. Otherwise args holds exactly one
    // argument, as the two 1s demand, so args[0] below exists.
    if (const auto exit = tool_cli::TakePlainArguments(argc, argv, kUsage, 1, 1, args)) return *exit;
    mkdemo::TDemoFolder folder(args[0]);
    // The writers report only true or false; the path for the message comes from the folder
    // object, which remembers the first failure.
    if (!mkdemo::WriteSettingsFiles(folder)) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write the settings files: %s\n",
                     folder.FirstFailure().c_str());
        return 1;
    }
    if (!mkdemo::WriteMessageArt(folder)) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write the icons and buttons: %s\n",
                     folder.FirstFailure().c_str());
        return 1;
    }
    // The || stops at the first writer that fails, so one message serves all three: FirstFailure
    // names the file, whichever writer it belongs to.
    if (!mkdemo::WriteSounds(folder) || !mkdemo::WriteTextTables(folder) || !mkdemo::WriteScreenArt(folder)) {
        std::fprintf(stderr, "tessaly_mkdemo: cannot write %s\n", folder.FirstFailure().c_str());
        return 1;
    }
    return 0;
}
