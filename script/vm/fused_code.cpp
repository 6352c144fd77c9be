#include "script/vm/fused_code.h"

#include <array>
#include <bit>
#include <utility>

#include "foundation/core/byte_order.h"
#include "script/vm/instruction_scan.h"

namespace {

// A statement longer than this is left to the instructions (a compiler's statements are short).
constexpr int kMaxInstructions = 48;
constexpr size_t kMaxDepth = 16;

// The area of an integer-variable push, or -1 for any other instruction.
int32_t IntVariableArea(uint8_t opcode) {
    switch (opcode) {
        case 0x40:
            return 0;
        case 0x44:
            return 1;
        case 0x51:
            return 2;
        default:
            return -1;
    }
}

// How an evaluator reads an operand: a constant, a variable and an element of a variable (a[i])
// inline, any other node through its own evaluator.
enum OperandKind : int { kOperandConstant = 0, kOperandVariable = 1, kOperandElement = 2, kOperandNode = 3 };
constexpr int kOperandKinds = 4;

int OperandKindOf(const TFusedNode& node) {
    switch (node.kind) {
        case TFusedNode::kConstant:
            return kOperandConstant;
        case TFusedNode::kVariable:
            return kOperandVariable;
        case TFusedNode::kElement:
            return node.left->kind == TFusedNode::kVariable ? kOperandElement : kOperandNode;
        default:
            return kOperandNode;
    }
}

// An element of a variable (the usual a[i]).
int32_t* ResolveElementOfVariable(const TFusedNode& node, gMemory& memory) {
    int32_t subscript = 0;
    if (!node.right->Read(memory, subscript)) return nullptr;
    return memory.IntSlot(node.left->area, script_int::Add(node.left->index, subscript));
}

template <int Kind>
inline bool Read(const TFusedNode& node, gMemory& memory, int32_t& out) {
    if constexpr (Kind == kOperandConstant) {
        out = node.value;
        return true;
    } else if constexpr (Kind == kOperandVariable) {
        const int32_t* slot = memory.IntSlot(node.area, node.index);
        if (slot == nullptr) return false;
        out = *slot;
        return true;
    } else if constexpr (Kind == kOperandElement) {
        int32_t subscript = 0;
        if (!node.right->Read(memory, subscript)) return false;
        const int32_t* slot = memory.IntSlot(node.left->area, script_int::Add(node.left->index, subscript));
        if (slot == nullptr) return false;
        out = *slot;
        return true;
    } else {
        return node.evaluate(node, memory, out);
    }
}

bool EvaluateConstant(const TFusedNode& node, gMemory& memory, int32_t& out) {
    return Read<kOperandConstant>(node, memory, out);
}
bool EvaluateVariable(const TFusedNode& node, gMemory& memory, int32_t& out) {
    return Read<kOperandVariable>(node, memory, out);
}
int32_t* ResolveVariable(const TFusedNode& node, gMemory& memory) {
    return memory.IntSlot(node.area, node.index);
}

// The (area, index) a reference names before any check: a subscript moves the index on with
// wrap-around, as the instruction does.
bool Reference(const TFusedNode& node, gMemory& memory, int32_t& area, int32_t& index) {
    if (node.kind == TFusedNode::kVariable) {
        area = node.area;
        index = node.index;
        return true;
    }
    int32_t subscript = 0;
    if (!Reference(*node.left, memory, area, index) || !node.right->Read(memory, subscript)) return false;
    index = script_int::Add(index, subscript);
    return true;
}

// An element of a subscripted element (rare): the chain walked.
int32_t* ResolveElement(const TFusedNode& node, gMemory& memory) {
    int32_t area = 0;
    int32_t index = 0;
    if (!Reference(node, memory, area, index)) return nullptr;
    return memory.IntSlot(area, index);
}
bool EvaluateElement(const TFusedNode& node, gMemory& memory, int32_t& out) {
    const int32_t* slot = node.resolve(node, memory);
    if (slot == nullptr) return false;
    out = *slot;
    return true;
}

template <uint8_t Opcode, int Left, int Right>
bool EvaluateBinary(const TFusedNode& node, gMemory& memory, int32_t& out) {
    int32_t l = 0;
    int32_t r = 0;
    if (!Read<Left>(*node.left, memory, l) || !Read<Right>(*node.right, memory, r)) return false;
    return script_int::Binary<Opcode>(l, r, out);
}
template <uint8_t Opcode, int Operand>
bool EvaluateUnary(const TFusedNode& node, gMemory& memory, int32_t& out) {
    int32_t v = 0;
    if (!Read<Operand>(*node.left, memory, v)) return false;
    out = script_int::Unary(Opcode, v);
    return true;
}

// Division and remainder by a constant power of two (a compiler's "i % 16"), as shifts and masks
// with the same truncation toward zero: the divide instruction costs tens of cycles. The
// constant's exponent is in the node's Value.
bool IsPowerOfTwo(int32_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}
template <int Left>
bool EvaluateDivideByPowerOfTwo(const TFusedNode& node, gMemory& memory, int32_t& out) {
    int32_t l = 0;
    if (!Read<Left>(*node.left, memory, l)) return false;
    const int32_t mask = node.right->value - 1;
    out = (l + ((l >> 31) & mask)) >> node.value;
    return true;
}
template <int Left>
bool EvaluateRemainderByPowerOfTwo(const TFusedNode& node, gMemory& memory, int32_t& out) {
    int32_t l = 0;
    if (!Read<Left>(*node.left, memory, l)) return false;
    const int32_t mask = node.right->value - 1;
    int32_t r = l & mask;
    if (l < 0 && r != 0) r |= ~mask;  // the sign of the dividend
    out = r;
    return true;
}

// The evaluators of one operator for every operand kind (and pair of kinds).
template <uint8_t Opcode, int Left, int... Right>
constexpr std::array<TFusedEvaluator, kOperandKinds> BinaryRow(std::integer_sequence<int, Right...>) {
    return {&EvaluateBinary<Opcode, Left, Right>...};
}
template <uint8_t Opcode, int... Left>
constexpr std::array<std::array<TFusedEvaluator, kOperandKinds>, kOperandKinds> BinaryTable(
    std::integer_sequence<int, Left...>) {
    return {BinaryRow<Opcode, Left>(std::make_integer_sequence<int, kOperandKinds>{})...};
}
template <uint8_t Opcode>
TFusedEvaluator BinaryOf(int left, int right) {
    static constexpr auto kTable = BinaryTable<Opcode>(std::make_integer_sequence<int, kOperandKinds>{});
    return kTable[static_cast<size_t>(left)][static_cast<size_t>(right)];
}
template <uint8_t Opcode, int... Kinds>
constexpr std::array<TFusedEvaluator, kOperandKinds> UnaryTable(std::integer_sequence<int, Kinds...>) {
    return {&EvaluateUnary<Opcode, Kinds>...};
}
template <uint8_t Opcode>
TFusedEvaluator UnaryOf(int operand) {
    static constexpr auto kTable = UnaryTable<Opcode>(std::make_integer_sequence<int, kOperandKinds>{});
    return kTable[static_cast<size_t>(operand)];
}

TFusedEvaluator PickBinary(uint8_t opcode, int left, int right) {
    switch (opcode) {
#define TESSALY_BINARY_CASE(op) \
    case op:                    \
        return BinaryOf<op>(left, right);
        TESSALY_FOR_EACH_BINARY(TESSALY_BINARY_CASE)
#undef TESSALY_BINARY_CASE
        default:
            return nullptr;
    }
}

TFusedEvaluator PowerOfTwoEvaluator(uint8_t opcode, int left) {
    static constexpr TFusedEvaluator kDivide[] = {
        &EvaluateDivideByPowerOfTwo<0>, &EvaluateDivideByPowerOfTwo<1>, &EvaluateDivideByPowerOfTwo<2>,
        &EvaluateDivideByPowerOfTwo<3>};
    static constexpr TFusedEvaluator kRemainder[] = {
        &EvaluateRemainderByPowerOfTwo<0>, &EvaluateRemainderByPowerOfTwo<1>,
        &EvaluateRemainderByPowerOfTwo<2>, &EvaluateRemainderByPowerOfTwo<3>};
    return opcode == 0x86 ? kDivide[left] : kRemainder[left];
}

TFusedEvaluator PickUnary(uint8_t opcode, int operand) {
    switch (opcode) {
        case 0x82:
            return UnaryOf<0x82>(operand);
        case 0x8A:
            return UnaryOf<0x8A>(operand);
        case 0x8C:
            return UnaryOf<0x8C>(operand);
        case 0x97:
            return UnaryOf<0x97>(operand);
        default:
            return UnaryOf<0x98>(operand);
    }
}

}  // namespace

TFusedCode::TFusedCode(const uint8_t* data, uint32_t size) : data_(data), size_(size), stepAt_(size, 0) {
    // Every instruction start met reading the code from position 0 may begin a statement, also one
    // inside a longer statement: a jump may land there, and the interpreter falls back to a later
    // start when a step cannot finish.
    uint32_t pos = 0;
    while (pos < size_) {
        const uint32_t start = pos;
        const uint8_t opcode = data_[pos++];
        if (!SkipOperand(opcode, data_, size_, pos)) break;
        TFusedStep step;
        const size_t nodeMark = nodes_.size();
        if (!Translate(start, step)) {
            nodes_.resize(nodeMark);
            continue;
        }
        steps_.push_back(step);
        stepAt_[start] = static_cast<uint32_t>(steps_.size());
    }
    Link();
}

int32_t TFusedCode::AddNode(const TFusedNode& node) {
    nodes_.push_back(node);
    return static_cast<int32_t>(nodes_.size() - 1);
}

// Runs the instructions symbolically: each push makes a leaf, each operator a node over the values
// it would pop. The run must start and end with nothing of its own on the stack and never reach
// below its start, so the step touches no value pushed before it.
bool TFusedCode::Translate(uint32_t start, TFusedStep& step) {
    std::vector<int32_t> stack;
    uint32_t pos = start;
    const auto readInt = [&](int32_t& value) {
        if (size_ - pos < 4) return false;
        value = LoadLeS32(data_ + pos);
        pos += 4;
        return true;
    };
    const auto isReference = [&](int32_t node) { return nodes_[static_cast<size_t>(node)].IsReference(); };
    for (int count = 0; count < kMaxInstructions && pos < size_; ++count) {
        const uint8_t opcode = data_[pos++];
        TFusedNode node;
        if (opcode == 0x03 || opcode == 0x13) {
            if (!readInt(node.value)) return false;
            if (stack.size() == kMaxDepth) return false;
            stack.push_back(AddNode(node));
            continue;
        }
        if (const int32_t area = IntVariableArea(opcode); area >= 0) {
            node.kind = TFusedNode::kVariable;
            node.area = area;
            if (!readInt(node.index)) return false;
            if (stack.size() == kMaxDepth) return false;
            stack.push_back(AddNode(node));
            continue;
        }
        if (script_int::IsUnary(opcode)) {
            if (stack.empty()) return false;
            node.kind = TFusedNode::kUnary;
            node.opcode = opcode;
            node.leftIndex = stack.back();
            stack.back() = AddNode(node);
            continue;
        }
        if (stack.size() < 2 &&
            (script_int::IsBinary(opcode) || opcode == 0xF0 || (opcode >= 0x9A && opcode <= 0xA4))) {
            return false;
        }
        if (script_int::IsBinary(opcode) || opcode == 0xF0) {
            node.kind = opcode == 0xF0 ? TFusedNode::kElement : TFusedNode::kBinary;
            node.opcode = opcode;
            node.rightIndex = stack.back();
            stack.pop_back();
            node.leftIndex = stack.back();
            // Only a variable reference can be subscripted; a constant refuses it with an error.
            if (opcode == 0xF0 && !isReference(node.leftIndex)) return false;
            stack.back() = AddNode(node);
            continue;
        }
        if (opcode >= 0x9A && opcode <= 0xA4) {
            // A whole assignment: its target and value are all the run pushed, and its result is
            // dropped at once. A constant target refuses the write with an error.
            if (stack.size() != 2 || !isReference(stack[0])) return false;
            if (pos >= size_ || data_[pos] != 0x04) return false;
            step.kind = TFusedStep::kAssign;
            step.opcode = opcode;
            step.targetIndex = stack[0];
            step.valueIndex = stack[1];
            if (opcode == 0x9A) {
                FoldSelfAssignment(step);
            } else {
                step.operation = script_int::CompoundOperator(opcode);
            }
            step.end = pos + 1;
            if (size_ - step.end >= 5 && data_[step.end] == 0x07) {
                step.thenJumps = true;
                step.jump = LoadLeS32(data_ + step.end + 1);
                step.end += 5;
            }
            return true;
        }
        if (opcode == 0x08 || opcode == 0x09) {
            if (stack.size() != 1) return false;
            step.kind = TFusedStep::kBranch;
            step.opcode = opcode;
            step.valueIndex = stack[0];
            if (!readInt(step.jump)) return false;
            step.end = pos;
            return true;
        }
        return false;
    }
    return false;
}

bool TFusedCode::Same(int32_t a, int32_t b) const {
    if (a == b) return true;
    if (a < 0 || b < 0) return false;
    const TFusedNode& x = nodes_[static_cast<size_t>(a)];
    const TFusedNode& y = nodes_[static_cast<size_t>(b)];
    return x.kind == y.kind && x.opcode == y.opcode && x.value == y.value && x.area == y.area &&
           x.index == y.index && Same(x.leftIndex, y.leftIndex) && Same(x.rightIndex, y.rightIndex);
}

// Reading the target for its own new value reads the same storage the write goes to, since nothing
// in the statement writes before the assignment: "T := T op V" is "T op= V".
void TFusedCode::FoldSelfAssignment(TFusedStep& step) {
    const TFusedNode& value = nodes_[static_cast<size_t>(step.valueIndex)];
    if (value.kind == TFusedNode::kBinary && Same(value.leftIndex, step.targetIndex)) {
        step.operation = value.opcode;
        step.valueIndex = value.rightIndex;
        return;
    }
    if (value.kind == TFusedNode::kUnary && (value.opcode == 0x97 || value.opcode == 0x98) &&
        Same(value.leftIndex, step.targetIndex)) {
        step.operation = value.opcode == 0x97 ? 0x83 : 0x84;
        TFusedNode one;
        one.value = 1;
        step.valueIndex = AddNode(one);
    }
}

void TFusedCode::Link() {
    for (TFusedNode& node : nodes_) {
        if (node.leftIndex >= 0) node.left = &nodes_[static_cast<size_t>(node.leftIndex)];
        if (node.rightIndex >= 0) node.right = &nodes_[static_cast<size_t>(node.rightIndex)];
    }
    for (TFusedNode& node : nodes_) {
        switch (node.kind) {
            case TFusedNode::kConstant:
                node.evaluate = &EvaluateConstant;
                break;
            case TFusedNode::kVariable:
                node.evaluate = &EvaluateVariable;
                node.resolve = &ResolveVariable;
                break;
            case TFusedNode::kElement:
                node.resolve =
                    node.left->kind == TFusedNode::kVariable ? &ResolveElementOfVariable : &ResolveElement;
                node.evaluate = &EvaluateElement;
                break;
            case TFusedNode::kUnary:
                node.evaluate = PickUnary(node.opcode, OperandKindOf(*node.left));
                break;
            case TFusedNode::kBinary:
                if ((node.opcode == 0x86 || node.opcode == 0x87) &&
                    node.right->kind == TFusedNode::kConstant && IsPowerOfTwo(node.right->value)) {
                    node.value = std::countr_zero(static_cast<uint32_t>(node.right->value));
                    node.evaluate = PowerOfTwoEvaluator(node.opcode, OperandKindOf(*node.left));
                    break;
                }
                node.evaluate =
                    PickBinary(node.opcode, OperandKindOf(*node.left), OperandKindOf(*node.right));
                break;
        }
    }
    for (TFusedStep& step : steps_) {
        if (step.targetIndex >= 0) step.target = &nodes_[static_cast<size_t>(step.targetIndex)];
        step.value = &nodes_[static_cast<size_t>(step.valueIndex)];
    }
}
