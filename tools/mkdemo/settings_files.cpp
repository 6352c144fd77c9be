#include "tools/mkdemo/settings_files.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

namespace {

bool WriteSettings(TDemoFolder& folder, std::string_view name, std::u16string_view title) {
    const std::filesystem::path path = folder.Root() / std::string(name);
    if (!std::filesystem::exists(path)) {
        return folder.Write(
            name, Utf16File(u"[Status]\nWindowed=1\n[Q8Setting]\nTitle=" + std::u16string(title) + u"\n"));
    }
    const std::u16string file = platform::FromHostPath(std::filesystem::absolute(path).string());
    for (const std::u16string& key : platform::GetProfileKeys(file, u"Status")) {
        if (platform::NamesEqualIgnoringCase(key, u"Windowed")) return true;
    }
    return platform::WriteProfileString(file, u"Status", u"Windowed", u"1") || folder.Fail(name);
}

}  // namespace

bool WriteSettingsFiles(TDemoFolder& folder) {
    return WriteSettings(folder, "game.ini", u"Tessaly+") &&
           WriteSettings(folder, "kirra.ini", u"Pellory Day");
}

}  // namespace mkdemo
