/*
 * Answers lookups in two constant tables, instructions and commands, and counts the values a
 * command frame pushes. The lookups share one linear search that hands back a pointer to a table
 * row, or null when nothing matches. The frame check builds on them: Open starts a count at zero,
 * Instruction adds the stack effect found in the instruction table, and Close compares the total
 * with the argument range found in the command table. Those calls have to arrive in code order,
 * because the check keeps a single running count and no stack of frames.
 */
#include "tools/script_asm/command_table.h"

#include <array>

namespace {

// Short name for the table rows. Its value, -100, is a marker and not an effect, so it has to be
// tested for before an effect is added to a count, as TFrameCheck::Instruction does.
constexpr int8_t kU = kUnknownEffect;

// Columns are mnemonic, opcode, operand kind and net stack effect. A binary operator such as add
// takes two values and leaves one, hence -1; neg takes one and leaves one, hence 0. A kU row, such
// as jz, makes the count of an open frame unknown. The array size must equal the number of rows:
// one row too many does not compile, and one too few leaves a zeroed row that a search for opcode
// 0 would return.
constexpr std::array<TInstructionInfo, 68> kInstructions{{
    {"text", 0x01, EOperand::kString, 0},    {"push.s", 0x02, EOperand::kString, 1},
    {"push.i", 0x03, EOperand::kInt, 1},     {"drop", 0x04, EOperand::kNone, -1},
    {"exec", 0x05, EOperand::kInt, kU},      {"frame", 0x06, EOperand::kNone, kU},
    {"jmp", 0x07, EOperand::kPosition, kU},  {"jz", 0x08, EOperand::kPosition, kU},
    {"jnz", 0x09, EOperand::kPosition, kU},  {"call", 0x0A, EOperand::kPosition, kU},
    {"nop", 0x0B, EOperand::kInt, 0},        {"blob", 0x0C, EOperand::kBlob, 0},
    {"case", 0x0D, EOperand::kNone, 0},      {"ret", 0x0E, EOperand::kNone, kU},
    {"debug", 0x0F, EOperand::kString, 0},   {"filegoto", 0x10, EOperand::kNone, kU},
    {"filecall", 0x11, EOperand::kNone, kU}, {"push.alt", 0x13, EOperand::kInt, 1},
    {"retpoint", 0x14, EOperand::kInt, 0},   {"sgoto", 0x15, EOperand::kNone, kU},
    {"scall", 0x16, EOperand::kNone, kU},    {"mark", 0x20, EOperand::kInt, 0},
    {"mark.save", 0x21, EOperand::kInt, 0},  {"mark.save1", 0x22, EOperand::kInt, 0},
    {"var.gi", 0x40, EOperand::kInt, 1},     {"var.gb", 0x41, EOperand::kInt, 1},
    {"var.gs", 0x42, EOperand::kInt, 1},     {"var.ci", 0x44, EOperand::kInt, 1},
    {"var.cb", 0x45, EOperand::kInt, 1},     {"var.cs", 0x46, EOperand::kInt, 1},
    {"var.ti", 0x51, EOperand::kInt, 1},     {"var.tb", 0x52, EOperand::kInt, 1},
    {"var.ts", 0x53, EOperand::kInt, 1},     {"neg", 0x82, EOperand::kNone, 0},
    {"add", 0x83, EOperand::kNone, -1},      {"sub", 0x84, EOperand::kNone, -1},
    {"mul", 0x85, EOperand::kNone, -1},      {"div", 0x86, EOperand::kNone, -1},
    {"mod", 0x87, EOperand::kNone, -1},      {"or", 0x88, EOperand::kNone, -1},
    {"and", 0x89, EOperand::kNone, -1},      {"not", 0x8A, EOperand::kNone, 0},
    {"xor", 0x8B, EOperand::kNone, -1},      {"lnot", 0x8C, EOperand::kNone, 0},
    {"gt", 0x8D, EOperand::kNone, -1},       {"lt", 0x8E, EOperand::kNone, -1},
    {"shr", 0x8F, EOperand::kNone, -1},      {"shl", 0x90, EOperand::kNone, -1},
    {"lor", 0x91, EOperand::kNone, -1},      {"land", 0x92, EOperand::kNone, -1},
    {"eq", 0x93, EOperand::kNone, -1},       {"ne", 0x94, EOperand::kNone, -1},
    {"ge", 0x95, EOperand::kNone, -1},       {"le", 0x96, EOperand::kNone, -1},
    {"inc", 0x97, EOperand::kNone, 0},       {"dec", 0x98, EOperand::kNone, 0},
    {"set", 0x9A, EOperand::kNone, -1},      {"set.mul", 0x9B, EOperand::kNone, -1},
    {"set.div", 0x9C, EOperand::kNone, -1},  {"set.mod", 0x9D, EOperand::kNone, -1},
    {"set.add", 0x9E, EOperand::kNone, -1},  {"set.sub", 0x9F, EOperand::kNone, -1},
    {"set.shl", 0xA0, EOperand::kNone, -1},  {"set.shr", 0xA1, EOperand::kNone, -1},
    {"set.and", 0xA2, EOperand::kNone, -1},  {"set.or", 0xA3, EOperand::kNone, -1},
    {"set.xor", 0xA4, EOperand::kNone, -1},  {"index", 0xF0, EOperand::kNone, -1},
}};

// This is the largest int32_t, so the upper-bound test in TFrameCheck::Close can never fail for a
// row that uses it.
constexpr int32_t kAny = kAnyArgumentCount;

// Columns are mnemonic, code, smallest and largest argument count, and the return-point flag,
// which only menu.open sets. Both counts are inclusive: spr.image accepts 2 to 6 values. Rows need
// not be sorted by code, and are not (0xF000 stands before 0x2100), because lookups scan the
// table. Codes and mnemonics must stay unique, since a search stops at the first match. The array
// size has to follow when a row is added or removed.
constexpr std::array<TCommandInfo, 201> kCommands{{
    // Message window.
    {"msg.newline", 0x1001, 0, 0, false},
    {"msg.clear", 0x1002, 0, 0, false},
    {"msg.ruby", 0x1003, 1, 2, false},
    {"msg.pitch", 0x1004, 1, 1, false},
    {"msg.lineheight", 0x1005, 1, 1, false},
    {"msg.pos", 0x1006, 2, 2, false},
    {"msg.x", 0x1007, 1, 1, false},
    {"msg.y", 0x1008, 1, 1, false},
    {"msg.indent", 0x1009, 1, 2, false},
    {"msg.text", 0x100A, 1, 1, false},
    {"msg.number", 0x100B, 1, 2, false},
    {"msg.symbol", 0x100D, 2, 2, false},
    {"msg.size", 0x100E, 1, 1, false},
    {"msg.color", 0x100F, 1, 2, false},
    {"msg.font", 0x1010, 1, 1, false},
    {"msg.area", 0x1011, 4, 4, false},
    {"msg.bold.on", 0x1012, 0, 0, false},
    {"msg.bold.off", 0x1013, 0, 0, false},
    {"msg.shadow.on", 0x1014, 0, 0, false},
    {"msg.shadow.off", 0x1015, 0, 0, false},
    {"msg.outline.on", 0x1016, 0, 0, false},
    {"msg.outline.off", 0x1017, 0, 0, false},
    {"msg.skip", 0x1018, 1, 1, false},
    {"msg.depth", 0x101D, 1, 1, false},
    {"msg.visible", 0x101E, 1, 1, false},
    {"msg.button", 0x101F, 2, 4, false},
    {"msg.window", 0x1020, 1, 1, false},
    {"msg.show", 0x1021, 0, 0, false},
    {"msg.hide", 0x1022, 0, 0, false},
    {"msg.attr200.on", 0x1023, 0, 0, false},
    {"msg.attr200.off", 0x1024, 0, 0, false},
    {"msg.interval", 0x1025, 1, 1, false},
    {"msg.interval.off", 0x1026, 0, 0, false},
    {"msg.interval.on", 0x1027, 0, 0, false},
    {"msg.halfspace", 0x1028, 1, 1, false},
    {"msg.group.hide", 0x1040, 0, 0, false},
    {"msg.group.show", 0x1041, 0, 0, false},
    // Backlog.
    {"log.mode", 0x1080, 1, 1, false},
    {"log.capacity", 0x1081, 1, 1, false},
    {"log.clear", 0x1082, 0, 0, false},
    {"log.depth", 0x1083, 1, 1, false},
    {"log.area", 0x1084, 4, 4, false},
    {"log.indent", 0x1085, 1, 2, false},
    {"log.pitch", 0x1086, 1, 1, false},
    {"log.lineheight", 0x1087, 1, 1, false},
    {"log.button", 0x1088, 2, 4, false},
    {"log.font", 0x1089, 1, 1, false},
    {"log.size", 0x108A, 1, 1, false},
    {"log.color", 0x108B, 1, 2, false},
    {"log.bold.on", 0x108C, 0, 0, false},
    {"log.bold.off", 0x108D, 0, 0, false},
    {"log.shadow.on", 0x108E, 0, 0, false},
    {"log.shadow.off", 0x108F, 0, 0, false},
    {"log.outline.on", 0x1090, 0, 0, false},
    {"log.outline.off", 0x1091, 0, 0, false},
    {"log.attr200.on", 0x1092, 0, 0, false},
    {"log.attr200.off", 0x1093, 0, 0, false},
    {"log.text", 0x1094, 1, 1, false},
    // Waits and clicks.
    {"wait", 0x1101, 1, 1, false},
    {"wait.until", 0x1102, 1, 1, false},
    {"click", 0x1103, 0, 1, false},
    {"click.line", 0x1104, 0, 0, false},
    {"click.page", 0x1105, 0, 0, false},
    {"click.goto", 0x1106, 1, 1, false},
    {"click.mode", 0x1107, 1, 3, false},
    {"click.icon", 0x1108, 2, 4, false},
    {"click.goto.off", 0x1109, 0, 0, false},
    // Choice menus and their appearance.
    {"menu.pic", 0x1180, 4, 7, false},
    {"menu.pic.jump", 0x1181, 4, 7, false},
    {"menu.pic.call", 0x1182, 4, 7, false},
    {"menu.clear", 0x1186, 0, 0, false},
    {"menu.text", 0x1187, 2, 2, false},
    {"menu.open", 0x1188, 0, 1, true},
    {"menu.place", 0x118C, 1, 3, false},
    {"menu.size", 0x118E, 2, 2, false},
    {"menu.text.jump", 0x118F, 2, 2, false},
    {"menu.text.call", 0x1190, 2, 2, false},
    {"menu.close", 0x1191, 0, 0, false},
    {"menu.gap", 0x1194, 1, 1, false},
    {"menu.cancel", 0x1195, 1, 1, false},
    {"menu.textplace", 0x1196, 1, 3, false},
    {"menu.textcolor", 0x1197, 2, 3, false},
    {"menu.panel", 0x1198, 2, 3, false},
    {"menu.panel.image", 0x1199, 3, 6, false},
    {"menu.panel.clear", 0x119A, 0, 0, false},
    {"menu.image", 0x119B, 2, 5, false},
    {"menu.image.clear", 0x119C, 0, 0, false},
    {"menu.default", 0x119D, 0, 0, false},
    {"menu.font", 0x11A0, 1, 1, false},
    {"menu.textsize", 0x11A1, 1, 1, false},
    {"menu.bold.on", 0x11A2, 0, 0, false},
    {"menu.bold.off", 0x11A3, 0, 0, false},
    {"menu.shadow.on", 0x11A4, 0, 0, false},
    {"menu.shadow.off", 0x11A5, 0, 0, false},
    {"menu.outline.on", 0x11A6, 0, 0, false},
    {"menu.outline.off", 0x11A7, 0, 0, false},
    {"menu.attr200.on", 0x11A8, 0, 0, false},
    {"menu.attr200.off", 0x11A9, 0, 0, false},
    // Game state.
    {"sys.exit", 0x1201, 0, 0, false},
    {"sys.title", 0x1202, 1, 1, false},
    {"sys.restart", 0x1203, 0, 0, false},
    {"sys.cursor.show", 0x1204, 0, 0, false},
    {"sys.cursor.hide", 0x1205, 0, 0, false},
    {"sys.present", 0x1206, 0, 0, false},
    {"sys.frameflag.off", 0x1207, 0, 0, false},
    {"sys.frameflag.on", 0x1208, 0, 0, false},
    {"sys.submenu", 0x1281, 1, 1, false},
    {"sys.submenu.button", 0x1282, 2, 4, false},
    // Records and saves.
    {"rec.info", 0x1301, 2, 2, false},
    {"rec.enable", 0x1302, 1, 1, false},
    {"rec.present", 0x1303, 0, 0, false},
    {"rec.save", 0x1304, 1, 1, false},
    {"rec.stock", 0x1305, 1, 1, false},
    // Sprites.
    {"spr.image", 0x1501, 2, 6, false},
    {"spr.remove", 0x1502, 1, 3, false},
    {"spr.fill", 0x1503, 2, 4, false},
    {"spr.rect", 0x1504, 2, 8, false},
    {"spr.visible", 0x1505, 2, 2, false},
    {"spr.blend", 0x1506, 2, 4, false},
    {"spr.blendtype", 0x1507, 2, 2, false},
    {"spr.screen", 0x1508, 2, 4, false},
    {"spr.noop", 0x1509, 1, 1, false},
    {"spr.move", 0x150A, 3, 5, false},
    {"spr.moveresize", 0x150B, 5, 7, false},
    {"spr.connect", 0x150C, 2, 2, false},
    {"spr.connect2", 0x150D, 2, 2, false},
    {"spr.connect.window", 0x150E, 3, 3, false},
    {"spr.offset", 0x1510, 2, 2, false},
    {"spr.depth", 0x1511, 2, 2, false},
    // Backgrounds.
    {"bg.visible", 0x1540, 2, 2, false},
    {"bg.image", 0x1541, 2, 4, false},
    {"bg.remove", 0x1542, 1, 2, false},
    {"bg.fill", 0x1543, 2, 2, false},
    {"bg.rect", 0x1544, 2, 6, false},
    {"bg.blend", 0x1545, 2, 3, false},
    {"bg.blendtype", 0x1546, 2, 2, false},
    {"bg.screen", 0x1547, 2, 2, false},
    {"bg.move", 0x1548, 3, 3, false},
    {"bg.moveresize", 0x1549, 5, 5, false},
    {"bg.offset", 0x154A, 2, 2, false},
    {"bg.depth", 0x154B, 2, 2, false},
    {"bg.show", 0x1550, 0, 2, false},
    {"bg.split", 0x1551, 1, 2, false},
    {"bg.on", 0x1552, 0, 0, false},
    {"bg.off", 0x1553, 0, 0, false},
    // Banks.
    {"style", 0x1581, 2, 4, false},
    {"bank.load", 0x15A0, 1, 1, false},
    {"bank.release", 0x15A1, 1, 1, false},
    {"bank.noop", 0x15A2, 1, 1, false},
    {"shown.id", 0x15B0, 1, 1, false},
    {"shown.name", 0x15B1, 1, 1, false},
    {"spd.load", 0x15C0, 2, 2, false},
    {"spd.release", 0x15C1, 1, 1, false},
    // Sound effects, voices, music, CD and movies.
    {"se.play", 0x1601, 2, 4, false},
    {"se.stop", 0x1602, 1, 3, false},
    {"se.volume", 0x1603, 2, 4, false},
    {"se.deftime", 0x1604, 2, 2, false},
    {"se.wait", 0x1605, 1, 1, false},
    {"voice.play", 0x1620, 1, 2, false},
    {"voice.wait", 0x1621, 0, 0, false},
    {"voice.clickstop.on", 0x1622, 0, 0, false},
    {"voice.clickstop.off", 0x1623, 0, 0, false},
    {"bgm.play", 0x1681, 1, 3, false},
    {"bgm.stop", 0x1682, 0, 2, false},
    {"bgm.volume", 0x1683, 1, 3, false},
    {"bgm.deftime", 0x1684, 1, 1, false},
    {"bgm.wait", 0x1685, 0, 0, false},
    {"cd.play", 0x1691, 1, 2, false},
    {"cd.stop", 0x1692, 0, 0, false},
    {"cd.volume", 0x1693, 1, 1, false},
    {"movie.play", 0x16A0, 1, 2, false},
    {"movie.stop", 0x16A1, 0, 0, false},
    {"movie.rect", 0x16A2, 2, 4, false},
    // Threads.
    {"thread.create", 0x1701, 4, 4, false},
    {"thread.kill", 0x1702, 1, 1, false},
    {"thread.select", 0x1703, 0, 1, false},
    // Strings.
    {"str.set", 0x1801, 2, 2, false},
    {"str.compare", 0x1802, 2, 2, false},
    {"str.length", 0x1803, 1, 1, false},
    {"str.clear", 0x1804, 1, 1, false},
    {"str.append", 0x1805, 2, 2, false},
    {"str.wnumber", 0x1806, 2, 3, false},
    {"str.wformat", 0x1807, 2, 10, false},
    {"str.number", 0x1808, 2, 3, false},
    {"str.format", 0x1809, 2, 10, false},
    // Miscellaneous.
    {"quake", 0x1900, 0, 4, false},
    {"quake.fade", 0x1901, 0, 4, false},
    {"fade.in", 0x1910, 2, 3, false},
    {"fade.out", 0x1911, 2, 3, false},
    // No operation.
    {"nop.2001", 0x2001, 0, kAny, false},
    {"nop.2002", 0x2002, 0, kAny, false},
    {"nop.2003", 0x2003, 0, kAny, false},
    {"nop.drop2", 0xF000, 1, 2, false},
    {"nop.drop1", 0xF001, 1, 1, false},
    // Actors and voices.
    {"actor.speak", 0x2100, 0, 2, false},
    {"actor.define", 0x2101, 3, 4, false},
    {"actor.color", 0x2102, 2, 2, false},
    {"actor.name", 0x2103, 2, 2, false},
    {"actor.voice", 0x2104, 2, 3, false},
    {"actor.frame", 0x2105, 2, 2, false},
    // Game request.
    {"game", 0xE000, 1, 3, false},
}};

// The first row of the table that `matches` accepts, or null.
template <typename Row, size_t N, typename Matches>
const Row* FindRow(const std::array<Row, N>& table, Matches matches) {
    for (const Row& row : table) {
        // The row is bound by reference, so this is the address of the element in the table
        // itself. Both tables have static storage, which keeps the pointer valid for the whole
        // run; callers must not free it.
        if (matches(row)) return &row;
    }
    return nullptr;
}

}  // namespace

std::span<const TInstructionInfo> Instructions() {
    return kInstructions;
}

// Null means that no instruction has this opcode. There are gaps in the numbering, 0x12 for
// example, so callers have to test the result unless the opcode was checked before.
const TInstructionInfo* FindInstruction(uint8_t opcode) {
    return FindRow(kInstructions, [&](const TInstructionInfo& info) { return info.Opcode == opcode; });
}

// The comparison is exact, including letter case and the dots inside names such as "set.add".
const TInstructionInfo* FindInstruction(std::string_view mnemonic) {
    return FindRow(kInstructions, [&](const TInstructionInfo& info) { return info.Mnemonic == mnemonic; });
}

uint8_t VariableOpcode(int area, int type) {
    // The three groups are not evenly spaced, so the first opcodes are listed instead of being
    // computed from the area.
    static constexpr uint8_t kBase[3] = {0x40, 0x44, 0x51};
    return static_cast<uint8_t>(kBase[area] + type);
}

// Inverts VariableOpcode by trying its nine results, so the two cannot drift apart when a base
// changes. For 0x45 the area 0 opcodes 0x40 to 0x42 miss, then area 1 with type 1 matches. For an
// opcode in a gap, such as 0x43, the answer is false and area and type keep whatever the caller
// put there.
bool IsVariableOpcode(uint8_t opcode, int& area, int& type) {
    for (int a = 0; a < 3; ++a) {
        for (int t = 0; t < 3; ++t) {
            if (VariableOpcode(a, t) != opcode) continue;
            area = a;
            type = t;
            return true;
        }
    }
    return false;
}

std::span<const TCommandInfo> Commands() {
    return kCommands;
}

// Null is an ordinary answer for a code without a row; TFrameCheck::Close accepts such a command,
// while the disassembler's one-line form refuses it.
const TCommandInfo* FindCommand(uint32_t code) {
    return FindRow(kCommands, [&](const TCommandInfo& info) { return info.Code == code; });
}

const TCommandInfo* FindCommand(std::string_view mnemonic) {
    return FindRow(kCommands, [&](const TCommandInfo& info) { return info.Mnemonic == mnemonic; });
}

// Starts counting at the frame instruction. Nested frames are not stacked: the inner command
// closes the only frame there is, so the outer command that follows is reported as having no open
// frame.
void TFrameCheck::Open() {
    // A frame opened inside another one is a nested command whose count cannot be followed.
    known_ = !open_;
    // Has to come after the line that reads open_ to detect nesting; set any earlier, it would
    // make every frame look nested.
    open_ = true;
    depth_ = 0;
}

// Adds the effect of one instruction between the frame and its command. Once known_ is false it
// stays false until the next Open, so a later harmless instruction cannot make a lost count look
// right again.
void TFrameCheck::Instruction(uint8_t opcode) {
    // Code outside a frame is legal and has nothing to count.
    if (!open_) return;
    const TInstructionInfo* info = FindInstruction(opcode);
    if (!info || info->StackEffect == kUnknownEffect) {
        known_ = false;
        return;
    }
    // Pushing 1 and 2 and then adding them moves the depth 1, 2, 1, so the command receives one
    // argument.
    depth_ += info->StackEffect;
    // Taking more than was pushed reaches under the frame's base.
    if (depth_ < 0) known_ = false;
}

// Ends the frame at its command and judges the count. The tests run from the most basic cause to
// the most specific, so reason names the first thing that prevents an answer. It is written only
// when the result is false.
bool TFrameCheck::Close(uint32_t code, std::string& reason) {
    const bool wasOpen = open_;
    // Cleared before the early returns, so a rejected frame is over too and the next Open is not
    // taken for a nested one.
    open_ = false;
    if (!wasOpen) {
        reason = "command without an open frame";
        return false;
    }
    if (!known_) {
        reason =
            "the argument count of this frame cannot be followed (jumps, calls, labels or nested frames)";
        return false;
    }
    const TCommandInfo* info = FindCommand(code);
    // Without a table row there is no range to compare with, so a followed count is accepted as it
    // is.
    if (!info) return true;
    if (depth_ < info->MinArgs || depth_ > info->MaxArgs) {
        // The range is worded by its shape. One value given to msg.pos reads "msg.pos takes 2
        // arguments, not 1", and three given to msg.ruby read "msg.ruby takes 1-2 arguments, not
        // 3". The open-ended case is tested before the plain range so that the marker value is not
        // printed as a number.
        reason = std::string(info->Mnemonic) + " takes " + std::to_string(info->MinArgs) +
                 (info->MaxArgs == info->MinArgs       ? std::string()
                  : info->MaxArgs == kAnyArgumentCount ? std::string(" or more")
                                                       : "-" + std::to_string(info->MaxArgs)) +
                 " arguments, not " + std::to_string(depth_);
        return false;
    }
    return true;
}
