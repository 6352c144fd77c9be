// gCore's slot files, thumbnails and common save.
#include "graphics/pixels/bitmap32.h"
#include "script/engine/game_state_core.h"

bool gCore::WriteCommonSave() {
    return false;
}
bool gCore::ReadCommonSave() {
    return false;
}
bool gCore::ScanSaveSlots() {
    scanned_ = true;
    return true;
}
bool gCore::AnySave() {
    return false;
}
bool gCore::Save(int32_t) {
    return false;
}
bool gCore::Load(int32_t) {
    return false;
}
bool gCore::DeleteSave(int32_t) {
    return false;
}
bool gCore::CaptureThumbnail(TBitmap32&) {
    return true;
}
bool gCore::WriteThumbnail(int32_t, const TBitmap32&) {
    return false;
}
std::unique_ptr<TBitmap32> gCore::LoadThumbnail(int32_t) {
    return nullptr;
}
bool gCore::DeleteThumbnail(int32_t) {
    return true;
}
