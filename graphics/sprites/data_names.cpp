#include "graphics/sprites/data_names.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

bool IsContainedDataName(std::u16string_view name) {
    if (name.empty()) return false;
    if (IsSeparator(name.front())) return false;
    if (name.find(u':') != std::u16string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        // Windows drops trailing dots and blanks of a component, so "...", ".. " climb like "..".
        const std::u16string_view part = name.substr(start, end - start);
        const bool onlyDotsAndBlanks = part.find_first_not_of(u". ") == std::u16string_view::npos;
        if (onlyDotsAndBlanks && part.find(u"..") != std::u16string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

bool IsContainedImageSpec(std::u16string_view spec) {
    return IsContainedDataName(spec.substr(0, spec.find(u';')));
}
