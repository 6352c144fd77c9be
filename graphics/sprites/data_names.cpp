#include "graphics/sprites/data_names.h"

bool IsContainedImageSpec(std::u16string_view spec) {
    return IsContainedDataName(spec.substr(0, spec.find(u';')));
}
