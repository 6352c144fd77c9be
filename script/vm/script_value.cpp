/*
 * Implements the operands a script thread works on and the stack that owns them. Constants hold
 * their own value and refuse any access that does not fit, while variables hold only an area and
 * an index and go to gMemory at each read or write. Saving runs from ValueStack::Serialize through
 * each value's Store; loading reads the same fields in the same order, with LoadScriptValue
 * choosing the class from the two header bytes before Load fills in the payload. A change to one
 * direction therefore needs the matching change in the other.
 */
#include "script/vm/script_value.h"

#include <algorithm>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "script/vm/variable_memory.h"

namespace {

// The archive's error for stored data that cannot be right.
constexpr int32_t kErrorExchange = 0x100C;

// Each value's record starts with these two bytes, since the loader must know the class before it
// can read the payload. The casts keep the low 8 bits: an area of -1 is written as 255, which
// LoadScriptValue refuses.
void StoreHeader(TStateArchive& archive, const TScriptValue& value) {
    archive.WriteU8(static_cast<uint8_t>(value.Type()));
    archive.WriteU8(static_cast<uint8_t>(value.Area()));
}

// Bytes the archive still holds when loading; every stored slot of a real stack came with at least
// this much data behind it, so a stored capacity larger than this is damaged.
uint64_t ArchiveBytesLeft(const TStateArchive& archive) {
    TStream* stream = archive.GetStream();
    if (stream == nullptr) return 0;
    const uint32_t size = stream->Size();
    const uint32_t position = stream->Tell();
    // The comparison keeps the unsigned subtraction from wrapping: size 10 with position 12 gives
    // 0, not a number near four billion.
    return position < size ? size - position : 0;
}

}  // namespace

// ---- constants ----

int32_t TConstantValue::GetInt() {
    // TIntConstant overrides this read and TStringConstant overrides GetString, so only a read of
    // the wrong type ends here.
    ThrowError(kErrorConstantAccess);
}

const std::u16string& TConstantValue::GetString() {
    ThrowError(kErrorConstantAccess);
}

TScriptValue* TConstantValue::Subscript(int32_t) {
    ThrowError(kErrorConstantAccess);
}

void TConstantValue::SetString(std::u16string_view) {
    ThrowError(kErrorConstantAccess);
}

int32_t TConstantValue::SetInt(int32_t) {
    ThrowError(kErrorConstantAccess);
}

void TIntConstant::Store(TStateArchive& archive) {
    StoreHeader(archive, *this);
    archive.WriteInt(value_);
}

void TIntConstant::Load(TStateArchive& archive) {
    value_ = archive.ReadInt();
}

void TStringConstant::Store(TStateArchive& archive) {
    StoreHeader(archive, *this);
    archive.WriteString(value_);
}

void TStringConstant::Load(TStateArchive& archive) {
    value_ = archive.ReadString();
}

// ---- variables ----

void TVariableValue::Store(TStateArchive& archive) {
    StoreHeader(archive, *this);
    archive.WriteInt(index_);
}

// Area and memory were already set when the object was made; only the placeholder index 0 is
// replaced.
void TVariableValue::Load(TStateArchive& archive) {
    index_ = archive.ReadInt();
}

// The reference itself moves, so calls add up: from index 10, Subscript(3) and then Subscript(2)
// leave 15.
TScriptValue* TVariableValue::Subscript(int32_t n) {
    // Wraps like the 32-bit index it is; gMemory refuses whatever lands outside its storage.
    index_ = static_cast<int32_t>(static_cast<uint32_t>(index_) + static_cast<uint32_t>(n));
    return this;
}

gMemory& TVariableValue::Checked() const {
    // A reference made without a memory has nothing to read.
    if (memory_ == nullptr) ThrowError(kErrorMemoryAccess);
    return *memory_;
}

const std::u16string& TNumberVariable::GetString() {
    ThrowError(kErrorNumberAccess);
}

void TNumberVariable::SetString(std::u16string_view) {
    ThrowError(kErrorNumberAccess);
}

int32_t TIntVariable::GetInt() {
    return Checked().GetInt(area_, index_);
}

int32_t TIntVariable::SetInt(int32_t v) {
    Checked().SetInt(area_, index_, v);
    return v;
}

int32_t TBoolVariable::GetInt() {
    return Checked().GetBool(area_, index_) ? 1 : 0;
}

// SetInt(5) stores true and returns 5, but a later GetInt returns 1.
int32_t TBoolVariable::SetInt(int32_t v) {
    Checked().SetBool(area_, index_, v != 0);
    return v;
}

int32_t TStringVariable::GetInt() {
    ThrowError(kErrorStringAccess);
}

const std::u16string& TStringVariable::GetString() {
    return Checked().GetString(area_, index_);
}

void TStringVariable::SetString(std::u16string_view text) {
    Checked().SetString(area_, index_, text);
}

int32_t TStringVariable::SetInt(int32_t) {
    ThrowError(kErrorStringAccess);
}

// ---- construction ----

std::unique_ptr<TScriptValue> MakeScriptValue(gMemory* memory, int32_t type, int32_t area, int32_t index) {
    // Checked before the area, so a bad type is refused for constants too, and the default case
    // below can only mean a string.
    if (type < TScriptValue::kTypeInt || type > TScriptValue::kTypeString) {
        ThrowError(TScriptValue::kErrorMemoryAccess);
    }
    if (area == TScriptValue::kAreaConstant) {
        if (type == TScriptValue::kTypeString) return std::make_unique<TStringConstant>();
        return std::make_unique<TIntConstant>(0);
    }
    switch (type) {
        case TScriptValue::kTypeInt:
            return std::make_unique<TIntVariable>(memory, area, index);
        case TScriptValue::kTypeBool:
            return std::make_unique<TBoolVariable>(memory, area, index);
        default:
            return std::make_unique<TStringVariable>(memory, area, index);
    }
}

std::unique_ptr<TScriptValue> LoadScriptValue(TStateArchive& archive, gMemory* memory) {
    const int32_t type = archive.ReadU8();
    const int32_t area = archive.ReadU8();
    if (type > TScriptValue::kTypeString) ThrowError(TScriptValue::kErrorMemoryAccess);
    // MakeScriptValue would turn an area such as 7 into a variable, so the range has to be checked
    // before it is called.
    if (area > TScriptValue::kAreaConstant) ThrowError(TScriptValue::kErrorVariable);
    std::unique_ptr<TScriptValue> value = MakeScriptValue(memory, type, area, 0);
    value->Load(archive);
    return value;
}

// ---- ValueStack ----

ValueStack::~ValueStack() {
    while (!values_.empty()) values_.pop_back();
}

// capacity_ is counted apart from the vector's own capacity because it is written to the save.
// Pushing one value at a time takes it through 0, 1, 2, 3, 4, 6, 9; the minimum of needed matters
// while half of the capacity rounds down to 0.
void ValueStack::Grow(size_t needed) {
    size_t grown = capacity_ + capacity_ / 2;
    if (grown < needed) grown = needed;
    values_.reserve(grown);
    capacity_ = grown;
}

void ValueStack::PushVariable(int32_t area, int32_t type, int32_t index) {
    PushValue(MakeScriptValue(memory_, type, area, index));
}

void ValueStack::PushValue(std::unique_ptr<TScriptValue> value) {
    // Keeps null out of the stack, which lets Serialize call Store on every element unchecked.
    if (value == nullptr) return;
    if (values_.size() >= capacity_) Grow(values_.size() + 1);
    values_.push_back(std::move(value));
}

std::unique_ptr<TScriptValue> ValueStack::Pop() {
    if (values_.empty()) {
        underflow_ = true;
        return std::make_unique<TIntConstant>(0);
    }
    // Ownership must leave the slot first, because pop_back destroys whatever the slot still
    // holds.
    std::unique_ptr<TScriptValue> top = std::move(values_.back());
    values_.pop_back();
    return top;
}

// Unlike Pop, an empty stack is not noted as an underflow here.
void ValueStack::Drop() {
    if (!values_.empty()) values_.pop_back();
}

void ValueStack::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"ValueStack");
    if (archive.IsStoring()) {
        archive.WriteInt(static_cast<int>(capacity_));
        archive.WriteInt(static_cast<int>(values_.size()));
        for (const auto& value : values_) value->Store(archive);
        return;
    }
    const int capacity = archive.ReadInt();
    if (capacity > 0) {
        // The stored capacity is kept as the stack's own, but memory is set aside only as far as the
        // archive could back it: a damaged count must not allocate without bound.
        const size_t stored = static_cast<size_t>(capacity);
        capacity_ = std::max(capacity_, stored);
        // A stored capacity of 1000000 with 600 bytes left reserves 600 slots; capacity_ still
        // becomes 1000000, and the vector grows by itself if pushes go beyond the reserve.
        const size_t backed = static_cast<size_t>(std::min<uint64_t>(stored, ArchiveBytesLeft(archive)));
        values_.reserve(std::max(values_.size(), backed));
    }
    const int size = archive.ReadInt();
    if (size < 0) ThrowError(kErrorExchange);
    for (int i = 0; i < size; ++i) {
        std::unique_ptr<TScriptValue> value = LoadScriptValue(archive, memory_);
        // The stored size may exceed the stored capacity, or values may already be present, so
        // growth is checked for each value to keep capacity_ at least the number held.
        if (values_.size() >= capacity_) Grow(values_.size() + 1);
        values_.push_back(std::move(value));
    }
}
