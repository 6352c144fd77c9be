#pragma once
// Operands of a script thread and the stack that holds them.
//   TScriptValue:    an operand read with GetInt/GetString and written with SetInt/SetString; a
//                    handler never needs to know whether an argument was a constant or a variable.
//   TIntConstant, TStringConstant: values pushed by the code; they refuse every write
//                    (TConstantValue holds the refusals).
//   TIntVariable, TBoolVariable, TStringVariable: a reference (area, index) to an element of gMemory,
//                    read and written only when asked, so a write through one reference is seen
//                    through every other one.
//   ValueStack:      the owned operands of one thread, bottom first, saved with the thread.
//
// Saved form of a value (inside the surrounding section): Type and Area as unsigned bytes, then the
// payload: a compact int for an integer constant, a string for a string constant, the compact-int
// Index for a variable. The memory a variable reads is not saved; the loader supplies it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStateArchive;
class gMemory;

class TScriptValue {
  public:
    // Error codes of the value kinds.
    static constexpr int32_t kErrorStringAccess = 0x1003;    // integer use of a string variable
    static constexpr int32_t kErrorConstantAccess = 0x1004;  // a write to or subscript of a constant
    static constexpr int32_t kErrorNumberAccess = 0x1006;    // string use of an integer variable
    static constexpr int32_t kErrorMemoryAccess = 0x100A;    // a type code outside 0-2
    static constexpr int32_t kErrorVariable = 0x1012;        // a loaded area outside 0-3

    static constexpr int32_t kAreaConstant = 3;
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeBool = 1;
    static constexpr int32_t kTypeString = 2;

    TScriptValue() = default;
    TScriptValue(const TScriptValue&) = delete;
    TScriptValue& operator=(const TScriptValue&) = delete;

    // Writes Type, Area and the payload.
    virtual void Store(TStateArchive& archive) = 0;
    // Reads the payload only (Type and Area were read to choose the kind).
    virtual void Load(TStateArchive& archive) = 0;
    // 0-2 for a variable of that memory area, 3 for a constant.
    virtual int32_t Area() const = 0;
    // 0 integer, 1 boolean, 2 string.
    virtual int32_t Type() const = 0;
    virtual int32_t GetInt() = 0;
    // Valid until the value or the variable changes.
    virtual const std::u16string& GetString() = 0;
    // Moves a variable reference n elements on; returns this value.
    virtual TScriptValue* Subscript(int32_t n) = 0;
    virtual void SetString(std::u16string_view text) = 0;
    // Stores v and returns it.
    virtual int32_t SetInt(int32_t v) = 0;
    virtual ~TScriptValue() = default;
};

// What the two constant kinds share: the constant area and the refusal of every access but the read
// of their own type.
class TConstantValue : public TScriptValue {
  public:
    int32_t Area() const override { return kAreaConstant; }
    int32_t GetInt() override;
    const std::u16string& GetString() override;
    TScriptValue* Subscript(int32_t n) override;
    void SetString(std::u16string_view text) override;
    int32_t SetInt(int32_t v) override;
};

// Not final: the script thread's frame markers are integer constants 0 of a kind of their own.
class TIntConstant : public TConstantValue {
  public:
    explicit TIntConstant(int32_t value = 0) : value_(value) {}

    void Store(TStateArchive& archive) override;
    void Load(TStateArchive& archive) override;
    int32_t Type() const override { return kTypeInt; }
    int32_t GetInt() override { return value_; }

  private:
    int32_t value_;
};

class TStringConstant final : public TConstantValue {
  public:
    explicit TStringConstant(std::u16string value = {}) : value_(std::move(value)) {}

    void Store(TStateArchive& archive) override;
    void Load(TStateArchive& archive) override;
    int32_t Type() const override { return kTypeString; }
    const std::u16string& GetString() override { return value_; }

  private:
    std::u16string value_;
};

// What the three variable kinds share: the memory (not owned), the area and the index. The area is
// kept as given; gMemory checks area and index at every access.
class TVariableValue : public TScriptValue {
  public:
    TVariableValue(gMemory* memory, int32_t area, int32_t index)
        : memory_(memory), area_(area), index_(index) {}

    void Store(TStateArchive& archive) override;
    void Load(TStateArchive& archive) override;
    int32_t Area() const override { return area_; }
    TScriptValue* Subscript(int32_t n) override;

    int32_t Index() const { return index_; }
    gMemory* Memory() const { return memory_; }

  protected:
    gMemory& Checked() const;

    gMemory* memory_;
    int32_t area_;
    int32_t index_;
};

// What the integer and boolean variables share: the refusal of string access.
class TNumberVariable : public TVariableValue {
  public:
    using TVariableValue::TVariableValue;

    const std::u16string& GetString() override;
    void SetString(std::u16string_view text) override;
};

class TIntVariable final : public TNumberVariable {
  public:
    using TNumberVariable::TNumberVariable;

    int32_t Type() const override { return kTypeInt; }
    int32_t GetInt() override;
    int32_t SetInt(int32_t v) override;
};

class TBoolVariable final : public TNumberVariable {
  public:
    using TNumberVariable::TNumberVariable;

    int32_t Type() const override { return kTypeBool; }
    // 0 or 1.
    int32_t GetInt() override;
    // Stores v != 0 and returns v itself.
    int32_t SetInt(int32_t v) override;
};

class TStringVariable final : public TVariableValue {
  public:
    using TVariableValue::TVariableValue;

    int32_t Type() const override { return kTypeString; }
    int32_t GetInt() override;
    const std::u16string& GetString() override;
    void SetString(std::u16string_view text) override;
    int32_t SetInt(int32_t v) override;
};

// Area 3 makes a constant (type 0 or 1 an integer 0, there is no boolean constant; type 2 the empty
// string); any other area the variable kind of the type over (memory, area, index). A type outside
// 0-2 raises TError 0x100A.
std::unique_ptr<TScriptValue> MakeScriptValue(gMemory* memory, int32_t type, int32_t area, int32_t index);

// Reads one stored value; variables use memory. A type byte outside 0-2 raises TError 0x100A and an
// area byte outside 0-3 TError 0x1012, so a damaged save never yields a reference into nowhere.
std::unique_ptr<TScriptValue> LoadScriptValue(TStateArchive& archive, gMemory* memory);

class ValueStack {
  public:
    // Variables pushed or loaded refer to memory (not owned).
    explicit ValueStack(gMemory* memory = nullptr) : memory_(memory) {}
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    // Deletes the values from the top down.
    virtual ~ValueStack();

    void PushInt(int32_t v) { PushValue(std::make_unique<TIntConstant>(v)); }
    void PushString(std::u16string text) { PushValue(std::make_unique<TStringConstant>(std::move(text))); }
    // A variable of (area, type, index) over the stack's memory; a type outside 0-2 raises 0x100A.
    void PushVariable(int32_t area, int32_t type, int32_t index);
    // The stack takes ownership; null is ignored.
    void PushValue(std::unique_ptr<TScriptValue> value);
    // The top value, now the caller's. An empty stack gives a new integer 0 and notes the underflow
    // for TakeUnderflow, so the thread can warn instead of crashing.
    std::unique_ptr<TScriptValue> Pop();
    // Deletes the top value; nothing on an empty stack.
    void Drop();
    // The top value without taking it, or null.
    TScriptValue* Top() const { return values_.empty() ? nullptr : values_.back().get(); }
    // The value at depth from the top (0 the top), or null.
    TScriptValue* Peek(size_t depth) const {
        return depth < values_.size() ? values_[values_.size() - 1 - depth].get() : nullptr;
    }
    size_t Size() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    // Slots the stack has grown to: from 0 by half of itself (at least to the size needed) whenever
    // a push finds it full; it never shrinks.
    size_t Capacity() const { return capacity_; }
    // Slots of memory actually set aside; a load sets aside no more than its archive could fill.
    size_t ReservedSlots() const { return values_.capacity(); }
    // True once after a Pop found the stack empty.
    bool TakeUnderflow() {
        const bool underflow = underflow_;
        underflow_ = false;
        return underflow;
    }
    gMemory* Memory() const { return memory_; }

    // Section "ValueStack": "Capacity", "Size", then each value from the bottom up. Loading appends
    // the values on top of what the stack holds; a stored size below 0 raises TError 0x100C.
    virtual void Serialize(TStateArchive& archive);

  private:
    void Grow(size_t needed);

    std::vector<std::unique_ptr<TScriptValue>> values_;
    size_t capacity_ = 0;
    gMemory* memory_;
    bool underflow_ = false;
};
