#include "tools/mkdemo/settings_files.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "tools/mkdemo/demo_files.h"

namespace mkdemo {

namespace {

struct Setting {
    std::u16string_view section, key, value;
};

// A file with the settings, in their order, sections as they come.
std::u16string SettingsText(const std::vector<Setting>& settings) {
    std::u16string text, section;
    for (const Setting& setting : settings) {
        if (setting.section != section) {
            section = setting.section;
            text += u"[" + section + u"]\n";
        }
        text += std::u16string(setting.key) + u"=" + std::u16string(setting.value) + u"\n";
    }
    return text;
}

bool HasKey(const std::u16string& file, const Setting& setting) {
    for (const std::u16string& key : platform::GetProfileKeys(file, setting.section)) {
        if (platform::NamesEqualIgnoringCase(key, setting.key)) return true;
    }
    return false;
}

// A missing file gets every setting; a file that exists only those whose keys it lacks, so that
// a build folder made before gets what the demo needs and the player's values stay.
bool WriteSettings(TDemoFolder& folder, std::string_view name, const std::vector<Setting>& settings) {
    const std::filesystem::path path = folder.Root() / std::string(name);
    if (!std::filesystem::exists(path)) return folder.Write(name, Utf16File(SettingsText(settings)));
    const std::u16string file = platform::FromHostPath(std::filesystem::absolute(path).string());
    for (const Setting& setting : settings) {
        if (!HasKey(file, setting) &&
            !platform::WriteProfileString(file, setting.section, setting.key, setting.value))
            return folder.Fail(name);
    }
    return true;
}

}  // namespace

bool WriteSettingsFiles(TDemoFolder& folder) {
    // The window titles and the boxes' product names; the image-shown table is the album's list. The
    // bonus program starts its own script and keeps its own saves.
    return WriteSettings(folder, "game.ini",
                         {{u"Status", u"Windowed", u"1"},
                          {u"Q8Setting", u"Title", u"Tessaly+"},
                          {u"Q8Setting", u"Product", u"Tessaly+"},
                          {u"Q8Setting", u"ImgDisp", u"script\\imgdisp.txt"}}) &&
           WriteSettings(folder, "kirra.ini",
                         {{u"Status", u"Windowed", u"1"},
                          {u"Q8Setting", u"Title", u"Pellory Day"},
                          {u"Q8Setting", u"Product", u"Pellory Day"},
                          {u"Q8Setting", u"Name", u"data\\kirra.q8"},
                          {u"Q8Setting", u"MemName", u"data\\kirra.q8m"},
                          {u"Q8Setting", u"ImgDisp", u"script\\imgdisp.txt"},
                          {u"Q8Setting", u"Save", u"save\\kirra%02d.sav"},
                          {u"Q8Setting", u"SaveThumbnail", u"save\\kirra%02d.img"},
                          {u"Q8Setting", u"SaveCommon", u"save\\kirra00.sav"}});
}

}  // namespace mkdemo
