#pragma once
// The code of one script file translated once for the interpreter. A compiled script spells every
// statement as a run of stack instructions ("push a; push i; push 16; mod; index; push i; set;
// drop" is one assignment), and the interpreter pays a dispatch, an operand decode and a stack move
// for each of them. Here every straight run of integer instructions that makes one whole statement
// (an assignment whose result is dropped, or a conditional jump on a computed value) becomes one
// step: the statement as a small expression tree with its operands decoded and its variables named
// by (area, index), evaluated in one go.
//
// The bytes stay what the script is: a step stands for the instructions from its position to its
// end, positions are still byte offsets, and the interpreter takes a step only when every variable
// it touches is ordinary integer storage and every division has a result. Anything else (system
// variables, out-of-range indices, division by zero) runs the instructions themselves, so every
// effect, warning and error is exactly the bytes' own; a step never has an effect before it knows
// it can finish.

#include <cstdint>
#include <limits>
#include <vector>

#include "script/vm/variable_memory.h"

// Wrap-around arithmetic on the 32-bit two's complement values of the script machine.
namespace script_int {
inline int32_t Add(int32_t l, int32_t r) {
    return static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(r));
}
inline int32_t Sub(int32_t l, int32_t r) {
    return static_cast<int32_t>(static_cast<uint32_t>(l) - static_cast<uint32_t>(r));
}
inline int32_t Mul(int32_t l, int32_t r) {
    return static_cast<int32_t>(static_cast<uint32_t>(l) * static_cast<uint32_t>(r));
}
inline int32_t ShiftLeft(int32_t l, int32_t r) {
    return static_cast<int32_t>(static_cast<uint32_t>(l) << (r & 31));
}
inline int32_t ShiftRight(int32_t l, int32_t r) {
    return l >> (r & 31);  // arithmetic: the sign bits come in
}
// Division and remainder have no result for a zero divisor, nor for the smallest integer divided by
// -1 (the quotient does not fit).
inline bool Divisible(int32_t l, int32_t r) {
    return r != 0 && !(l == std::numeric_limits<int32_t>::min() && r == -1);
}
// The two-operand instructions 0x83-0x96 (all but 0x8A and 0x8C, which take one).
constexpr bool IsBinary(uint8_t opcode) {
    return opcode >= 0x83 && opcode <= 0x96 && opcode != 0x8A && opcode != 0x8C;
}
constexpr bool IsUnary(uint8_t opcode) {
    return opcode == 0x82 || opcode == 0x8A || opcode == 0x8C || opcode == 0x97 || opcode == 0x98;
}
// The operator of a compound assignment 0x9B-0xA4.
constexpr uint8_t CompoundOperator(uint8_t opcode) {
    constexpr uint8_t kOperators[] = {0x85, 0x86, 0x87, 0x83, 0x84, 0x90, 0x8F, 0x89, 0x88, 0x8B};
    return kOperators[opcode - 0x9B];
}
// Applies X to each two-operand instruction, for the switches and tables built over them.
#define TESSALY_FOR_EACH_BINARY(X)                                                                          \
    X(0x83)                                                                                                 \
    X(0x84) X(0x85) X(0x86) X(0x87) X(0x88) X(0x89) X(0x8B) X(0x8D) X(0x8E) X(0x8F) X(0x90) X(0x91) X(0x92) \
        X(0x93) X(0x94) X(0x95) X(0x96)
// A two-operand instruction fixed at compile time (the evaluators' straight code); false (no
// result) for a division or remainder that has none.
template <uint8_t Opcode>
inline bool Binary(int32_t l, int32_t r, int32_t& out) {
    if constexpr (Opcode == 0x86 || Opcode == 0x87) {
        if (!Divisible(l, r)) return false;
        out = Opcode == 0x86 ? l / r : l % r;
        return true;
    } else if constexpr (Opcode == 0x83) {
        out = Add(l, r);
    } else if constexpr (Opcode == 0x84) {
        out = Sub(l, r);
    } else if constexpr (Opcode == 0x85) {
        out = Mul(l, r);
    } else if constexpr (Opcode == 0x8D) {
        out = l > r ? 1 : 0;
    } else if constexpr (Opcode == 0x8E) {
        out = l < r ? 1 : 0;
    } else if constexpr (Opcode == 0x88) {
        out = l | r;
    } else if constexpr (Opcode == 0x89) {
        out = l & r;
    } else if constexpr (Opcode == 0x8B) {
        out = l ^ r;
    } else if constexpr (Opcode == 0x8F) {
        out = ShiftRight(l, r);
    } else if constexpr (Opcode == 0x90) {
        out = ShiftLeft(l, r);
    } else if constexpr (Opcode == 0x91) {
        out = l != 0 || r != 0 ? 1 : 0;
    } else if constexpr (Opcode == 0x92) {
        out = l != 0 && r != 0 ? 1 : 0;
    } else if constexpr (Opcode == 0x93) {
        out = l == r ? 1 : 0;
    } else if constexpr (Opcode == 0x94) {
        out = l != r ? 1 : 0;
    } else if constexpr (Opcode == 0x95) {
        out = l >= r ? 1 : 0;
    } else {
        static_assert(Opcode == 0x96);
        out = l <= r ? 1 : 0;
    }
    return true;
}
// The same for an instruction known at run time (0 for an instruction without two operands).
inline bool Binary(uint8_t opcode, int32_t l, int32_t r, int32_t& out) {
    switch (opcode) {
#define TESSALY_BINARY_CASE(op) \
    case op:                    \
        return Binary<op>(l, r, out);
        TESSALY_FOR_EACH_BINARY(TESSALY_BINARY_CASE)
#undef TESSALY_BINARY_CASE
        default:
            out = 0;
            return true;
    }
}
inline int32_t Unary(uint8_t opcode, int32_t v) {
    switch (opcode) {
        case 0x82:
            return Sub(0, v);
        case 0x8A:
            return ~v;
        case 0x8C:
            return v == 0 ? 1 : 0;
        case 0x97:
            return Add(v, 1);
        default:
            return Sub(v, 1);
    }
}
}  // namespace script_int

struct TFusedNode;
// A node's evaluator, chosen at translation for its operator and the kinds of its operands, so the
// interpreter runs straight code for "variable % constant" instead of walking the tree and
// switching on the operator: false when the value needs the checked path (a variable that is no
// ordinary storage, a division without result). Nothing is written either way.
using TFusedEvaluator = bool (*)(const TFusedNode& node, gMemory& memory, int32_t& out);
// The storage a reference node names, or null when it is no ordinary integer.
using TFusedResolver = int32_t* (*)(const TFusedNode& node, gMemory& memory);

// One node of a statement's expression tree.
struct TFusedNode {
    enum Kind : uint8_t { kConstant, kVariable, kElement, kUnary, kBinary };
    Kind kind = kConstant;
    uint8_t opcode = 0;  // unary and binary: the instruction
    int32_t value = 0;   // constant; a division or remainder by a power of two: its exponent
    int32_t area = 0;    // variable (an integer variable of area 0-2)
    int32_t index = 0;   // variable
    // Element: the reference subscripted (variable or element) and the subscript; unary: the
    // operand (left); binary: the operands. Indices while translating, then pointers.
    int32_t leftIndex = -1;
    int32_t rightIndex = -1;
    const TFusedNode* left = nullptr;
    const TFusedNode* right = nullptr;
    TFusedEvaluator evaluate = nullptr;
    TFusedResolver resolve = nullptr;  // variables and elements only

    bool IsReference() const { return kind == kVariable || kind == kElement; }

    // The value: constants and variables read here, other nodes through their evaluator.
    bool Read(gMemory& memory, int32_t& out) const {
        if (kind == kConstant) {
            out = value;
            return true;
        }
        if (kind == kVariable) {
            const int32_t* slot = memory.IntSlot(area, index);
            if (slot == nullptr) return false;
            out = *slot;
            return true;
        }
        return evaluate(*this, memory, out);
    }
    // The storage of a reference node, a variable found here.
    int32_t* Slot(gMemory& memory) const {
        return kind == kVariable ? memory.IntSlot(area, index) : resolve(*this, memory);
    }
};

// One statement: the instructions from the step's position to End.
struct TFusedStep {
    enum Kind : uint8_t {
        // Target := Value, or Target := Target Operation Value when Operation is not 0; the result
        // dropped. Operation is the operator of a compound assignment (0x9B-0xA4), or of a plain
        // one that reads its own target again ("a[k] := a[k] + i", "i := i + 1"), which then
        // finds the target once.
        kAssign,
        kBranch,  // jump to Jump when Value is zero (0x08) or non-zero (0x09), else go on at End
    };
    Kind kind = kAssign;
    uint8_t opcode = 0;                  // the assignment or the jump instruction
    uint8_t operation = 0;               // assignment: a two-operand instruction, or 0
    const TFusedNode* target = nullptr;  // assignment: a reference node
    const TFusedNode* value = nullptr;
    int32_t targetIndex = -1;
    int32_t valueIndex = -1;
    // Branch: the operand as written. Assignment: the operand of the jump (0x07) that follows it, when
    // ThenJumps (a loop's last statement and its jump back are one step).
    int32_t jump = 0;
    bool thenJumps = false;
    uint32_t end = 0;
};

class TFusedCode {
  public:
    // Translates the code (not owned: it must stay as it is while this lives).
    TFusedCode(const uint8_t* data, uint32_t size);
    TFusedCode(const TFusedCode&) = delete;
    TFusedCode& operator=(const TFusedCode&) = delete;

    // True when this is the translation of exactly that buffer.
    bool Covers(const uint8_t* data, uint32_t size) const { return data == data_ && size == size_; }
    // The step that starts at the position (below the code's size), or null.
    const TFusedStep* StepAt(uint32_t position) const {
        const uint32_t n = stepAt_[position];
        return n == 0 ? nullptr : &steps_[n - 1];
    }
    size_t StepCount() const { return steps_.size(); }

  private:
    // The statement starting at the position, when the instructions there make one.
    bool Translate(uint32_t start, TFusedStep& step);
    int32_t AddNode(const TFusedNode& node);
    // True when the two nodes spell the same expression.
    bool Same(int32_t a, int32_t b) const;
    // An assignment whose value is its own target with one operator applied becomes the compound
    // form of that operator.
    void FoldSelfAssignment(TFusedStep& step);
    // Turns the indices into pointers and picks every node's evaluator.
    void Link();

    const uint8_t* data_;
    uint32_t size_;
    // Per code byte: 1 + the index of the step starting there, or 0.
    std::vector<uint32_t> stepAt_;
    std::vector<TFusedStep> steps_;
    std::vector<TFusedNode> nodes_;
};
