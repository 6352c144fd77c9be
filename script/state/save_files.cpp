#include "script/state/save_files.h"

namespace save_files {

void WriteSlotHeader(TStream&, const TSaveSlotInfo&) {}
bool ReadSlotHeader(TStream&, TSaveSlotInfo&) {
    return false;
}
std::u16string FormatSlotName(std::u16string_view, int32_t) {
    return {};
}
bool WriteFileReplacing(std::u16string_view, const void*, size_t) {
    return false;
}

}  // namespace save_files
