#include "graphics/sprites/data_names.h"

#include <string>

#include "foundation/pictures/file_manager.h"
#include "platform/text/text.h"

namespace {

bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

// Rooted, or with a drive or device prefix.
bool IsAbsolute(std::u16string_view path) {
    return (!path.empty() && IsSeparator(path.front())) || path.find(u':') != std::u16string_view::npos;
}

// The folder's part below the game's base folder: a relative folder as it stands; for an absolute
// folder the part after the file manager's base folder (compared without regard to case), or nothing
// when the folder is the base folder itself or lies elsewhere.
std::u16string_view BelowBaseFolder(std::u16string_view folder) {
    if (!IsAbsolute(folder)) return folder;
    TFileManager* files = GetFileManager();
    if (files == nullptr) return {};
    const std::u16string base = files->GetBaseFolder();
    if (base.empty() || folder.size() <= base.size() + 1) return {};
    if (platform::WideICompare(folder.substr(0, base.size()), base) != 0) return {};
    if (!IsSeparator(folder[base.size()])) return {};
    return folder.substr(base.size() + 1);
}

}  // namespace

bool IsContainedImageSpec(std::u16string_view spec, std::u16string_view folder) {
    const std::u16string_view name = spec.substr(0, spec.find(u';'));
    if (name.empty() || IsAbsolute(name)) return false;
    const std::u16string_view below = BelowBaseFolder(folder);
    if (below.empty()) return IsContainedDataName(name);
    std::u16string path(below);
    path.push_back(u'\\');
    path.append(name);
    return IsContainedDataName(path);
}
