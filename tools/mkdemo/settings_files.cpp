#include "tools/mkdemo/settings_files.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

namespace {

bool WriteSettings(TDemoFolder& folder, std::string_view name, std::u16string_view title,
                   std::u16string_view extra) {
    const std::filesystem::path path = folder.Root() / std::string(name);
    if (!std::filesystem::exists(path)) {
        return folder.Write(name, Utf16File(u"[Status]\nWindowed=1\n[Q8Setting]\nTitle=" +
                                            std::u16string(title) + u"\n" + std::u16string(extra)));
    }
    const std::u16string file = platform::FromHostPath(std::filesystem::absolute(path).string());
    for (const std::u16string& key : platform::GetProfileKeys(file, u"Status")) {
        if (platform::NamesEqualIgnoringCase(key, u"Windowed")) return true;
    }
    return platform::WriteProfileString(file, u"Status", u"Windowed", u"1") || folder.Fail(name);
}

}  // namespace

bool WriteSettingsFiles(TDemoFolder& folder) {
    // The game's boxes carry its product name; its image-shown table is the album's list.
    return WriteSettings(folder, "game.ini", u"Tessaly+",
                         u"Product=Tessaly+\nImgDisp=script\\imgdisp.txt\n") &&
           WriteSettings(folder, "kirra.ini", u"Pellory Day", u"Product=Pellory Day\n");
}

}  // namespace mkdemo
