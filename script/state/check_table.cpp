#include "script/state/check_table.h"

CheckTbl::~CheckTbl() = default;
bool CheckTbl::Create(int32_t) {
    return false;
}
bool CheckTbl::Grow(int32_t) {
    return false;
}
void CheckTbl::Free() {
    data_.clear();
}
void CheckTbl::Serialize(TStateArchive&) {}
bool CheckTbl::Test(int32_t) const {
    return false;
}
void CheckTbl::Set(int32_t) {}
void CheckTbl::Clear(int32_t) {}

bool ReadCheck::Init(std::u16string_view name, int32_t bits) {
    name_ = name;
    return Create(bits);
}
void ReadCheck::Serialize(TStateArchive&) {}

ReadCheckList::~ReadCheckList() = default;
void ReadCheckList::Clear() {
    items_.clear();
}
void ReadCheckList::Serialize(TStateArchive&) {}
ReadCheck* ReadCheckList::FindOrAdd(std::u16string_view, int32_t) {
    return nullptr;
}
