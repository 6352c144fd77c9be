#include "graphics/sprites/data_names.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Windows drops trailing dots and blanks of a component, so "...", ".. " and the like climb like
// "..": a component of only dots and blanks with two or more dots is taken for the parent folder.
bool IsParentComponent(std::u16string_view component) {
    size_t dots = 0;
    for (char16_t unit : component) {
        if (unit == u'.') {
            ++dots;
        } else if (unit != u' ') {
            return false;
        }
    }
    return dots >= 2;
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
        if (IsParentComponent(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

bool IsContainedImageSpec(std::u16string_view spec) {
    return IsContainedDataName(spec.substr(0, spec.find(u';')));
}
