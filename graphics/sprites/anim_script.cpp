#include "graphics/sprites/anim_script.h"

#include <algorithm>
#include <vector>

#include "foundation/core/stream.h"
#include "graphics/sprites/anim_object.h"
#include "platform/text/text.h"

namespace {

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r';
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// A number token runs over these units, although only its leading decimal digits give its value:
// "0x1A" is one token worth 0.
bool IsNumberUnit(char16_t unit) {
    return IsDigit(unit) || unit == u'-' || unit == u'x' || unit == u'X' || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

std::u16string FoldCase(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& unit : folded) unit = platform::AsciiLower(unit);
    return folded;
}

// Command letters and what the first unit of the command word chooses.
int32_t CommandOfLetter(char16_t letter) {
    switch (letter) {
        case u's':
            return kAsSize;
        case u'i':
            return kAsImage;
        case u'o':
            return kAsOffset;
        case u'm':
            return kAsMove;
        case u'b':
            return kAsBlend;
        case u'j':
            return kAsJump;
        case u'f':
            return kAsBranch;
        case u'w':
            return kAsWait;
        default:
            return -1;
    }
}

int32_t SelectorOfLetter(char16_t letter) {
    switch (letter) {
        case u'x':
            return kAsSelectX;
        case u'y':
            return kAsSelectY;
        case u'b':
            return kAsSelectOpacity;
        case u'r':
            return kAsSelectRandom;
        default:
            return -1;
    }
}

int32_t OperatorOfWord(std::u16string_view word) {
    static constexpr std::u16string_view kOperators[] = {u">", u">=", u"<", u"<=", u"==", u"!="};
    for (int32_t i = 0; i < 6; ++i) {
        if (word == kOperators[i]) return i;
    }
    return -1;
}

}  // namespace

TAsScript::TAsScript(TAnimScript& animation) : animation_(animation) {}

void TAsScript::ReadCharacter() {
    current_ = lookAhead_;
    currentAtEnd_ = lookAheadAtEnd_;
    lookAhead_ = stream_->ReadChar();
    // A unit read while the stream reports its end is not part of the text.
    lookAheadAtEnd_ = stream_->IsEof();
}

void TAsScript::AppendToToken(char16_t unit) {
    if (tokenText_.size() >= kMaxTokenLength) throw TInvalidError();
    tokenText_.push_back(unit);
}

int32_t TAsScript::NextToken() {
    tokenText_.clear();
    tokenValue_ = 0;
    while (!currentAtEnd_) {
        const char16_t unit = current_;
        if (unit == u'\n') {
            ReadCharacter();
            return tokenKind_ = kTokenNewline;
        }
        if (IsBlank(unit)) {
            while (!currentAtEnd_ && IsBlank(current_)) ReadCharacter();
            continue;
        }
        if (unit == u';') {
            while (!currentAtEnd_ && current_ != u'\n') ReadCharacter();
            continue;
        }
        if (unit == u'-' || IsDigit(unit)) {
            while (!currentAtEnd_ && IsNumberUnit(current_)) {
                AppendToToken(current_);
                ReadCharacter();
            }
            tokenValue_ = platform::WideToLong(tokenText_, 10);
            return tokenKind_ = kTokenNumber;
        }
        if (unit == u'"') {
            ReadCharacter();
            while (!currentAtEnd_ && current_ != u'"') {
                AppendToToken(current_);
                ReadCharacter();
            }
            if (!currentAtEnd_) ReadCharacter();
            return tokenKind_ = kTokenString;
        }
        while (!currentAtEnd_ && !IsBlank(current_) && current_ != u';' && current_ != u'\n') {
            AppendToToken(current_);
            ReadCharacter();
        }
        return tokenKind_ = kTokenWord;
    }
    return tokenKind_ = kTokenEnd;
}

bool TAsScript::NextIsText() {
    const int32_t kind = NextToken();
    return kind == kTokenWord || kind == kTokenString;
}

bool TAsScript::NextIsNumber() {
    return NextToken() == kTokenNumber;
}

int32_t TAsScript::AddImageName(std::u16string_view name) {
    std::vector<std::u16string>& names = animation_.imageNames_;
    std::u16string key = FoldCase(name);
    auto found = nameIndex_.find(key);
    // The index is rebuilt when the list changed behind the parser's back (another parse, a copy).
    const bool current = indexedNames_ == names.size() &&
                         (found == nameIndex_.end() ||
                          (static_cast<size_t>(found->second) < names.size() &&
                           platform::WideICompare(names[static_cast<size_t>(found->second)], name) == 0));
    if (!current) {
        nameIndex_.clear();
        // The first of names that differ only in case is the one that answers.
        for (size_t i = 0; i < names.size(); ++i)
            nameIndex_.emplace(FoldCase(names[i]), static_cast<int32_t>(i));
        indexedNames_ = names.size();
        found = nameIndex_.find(key);
    }
    if (found != nameIndex_.end()) return found->second;
    const int32_t index = static_cast<int32_t>(names.size());
    names.emplace_back(name);
    nameIndex_.emplace(std::move(key), index);
    indexedNames_ = names.size();
    return index;
}

// One line: a time, a command word whose first unit chooses the command, the command's operands.
// A missing operand drops the command, except for the size and image commands whose line simply
// ended early: they keep the defaults of what is missing. A line that yields no command is not
// skipped as a whole; the next call starts at the token that stopped this one.
std::unique_ptr<TAsCommand> TAsScript::ParseLine() {
    if (!NextIsNumber()) return nullptr;
    const int32_t time = tokenValue_;
    if (!NextIsText()) return nullptr;
    const int32_t type = tokenText_.empty() ? -1 : CommandOfLetter(tokenText_.front());

    std::unique_ptr<TAsCommand> command;
    switch (type) {
        case kAsSize: {
            auto size = std::make_unique<TAsSize>(time);
            bool complete = false;
            if (NextIsNumber()) {
                size->width = tokenValue_;
                if (NextIsNumber()) {
                    size->height = tokenValue_;
                    complete = true;
                }
            }
            if (!complete && !StoppedAtLineEnd()) return nullptr;
            // The first complete size command gives the animation its size while parsing.
            if (complete && animation_.scriptWidth_ == -1)
                animation_.SetScriptSize(size->width, size->height);
            command = std::move(size);
            break;
        }
        case kAsImage: {
            auto image = std::make_unique<TAsImage>(time);
            bool complete = false;
            if (NextIsText()) {
                image->imageIndex = AddImageName(tokenText_);
                if (NextIsNumber()) {
                    image->x = tokenValue_;
                    if (NextIsNumber()) {
                        image->y = tokenValue_;
                        complete = true;
                    }
                }
            }
            if (!complete && !StoppedAtLineEnd()) return nullptr;
            command = std::move(image);
            break;
        }
        case kAsOffset:
        case kAsMove: {
            if (!NextIsNumber()) return nullptr;
            const int32_t dx = tokenValue_;
            if (!NextIsNumber()) return nullptr;
            if (type == kAsOffset) {
                auto offset = std::make_unique<TAsOffset>(time);
                offset->dx = dx;
                offset->dy = tokenValue_;
                command = std::move(offset);
            } else {
                auto move = std::make_unique<TAsMove>(time);
                move->dx = dx;
                move->dy = tokenValue_;
                command = std::move(move);
            }
            break;
        }
        case kAsBlend: {
            if (!NextIsNumber()) return nullptr;
            auto blend = std::make_unique<TAsBlend>(time);
            blend->opacity = tokenValue_;
            command = std::move(blend);
            break;
        }
        case kAsJump: {
            if (!NextIsNumber()) return nullptr;
            auto jump = std::make_unique<TAsJump>(time);
            jump->targetTime = tokenValue_;
            command = std::move(jump);
            break;
        }
        case kAsBranch: {
            auto branch = std::make_unique<TAsBranch>(time);
            if (!NextIsText() || tokenText_.empty()) return nullptr;
            branch->selector = SelectorOfLetter(tokenText_.front());
            if (branch->selector < 0) return nullptr;
            if (!NextIsText()) return nullptr;
            branch->op = OperatorOfWord(tokenText_);
            if (branch->op < 0) return nullptr;
            if (!NextIsNumber()) return nullptr;
            branch->value = tokenValue_;
            if (!NextIsNumber()) return nullptr;
            branch->targetTime = tokenValue_;
            command = std::move(branch);
            break;
        }
        case kAsWait:
            command = std::make_unique<TAsWait>(time);
            break;
        default:
            return nullptr;
    }

    // Whatever follows the operands is ignored up to the end of the line. A command whose line
    // already ended while its operands were read stops here, or it would eat the next line.
    while (!StoppedAtLineEnd()) NextToken();
    return command;
}

// Each jump goes to the first command, in list order, whose time is at or after its target time
// (both unsigned); to the first command when there is none. The running maximum of the times is
// non-decreasing, and the first command at or after a time is where that maximum first reaches it,
// so one binary search serves each jump even when the file's times are out of order.
void TAsScript::ResolveJumpTargets() {
    const std::vector<std::unique_ptr<TAsCommand>>& commands = animation_.commands_;
    std::vector<uint32_t> runningMax;
    runningMax.reserve(commands.size());
    uint32_t highest = 0;
    for (const auto& command : commands) {
        highest = std::max(highest, static_cast<uint32_t>(command->time));
        runningMax.push_back(highest);
    }
    auto lineOf = [&runningMax](int32_t targetTime) {
        auto it = std::lower_bound(runningMax.begin(), runningMax.end(), static_cast<uint32_t>(targetTime));
        return it == runningMax.end() ? 0 : static_cast<int32_t>(it - runningMax.begin());
    };
    for (const auto& command : commands) {
        if (command->type == kAsJump) {
            auto& jump = static_cast<TAsJump&>(*command);
            jump.targetLine = lineOf(jump.targetTime);
        } else if (command->type == kAsBranch) {
            auto& branch = static_cast<TAsBranch&>(*command);
            branch.targetLine = lineOf(branch.targetTime);
        }
    }
}

int32_t TAsScript::Parse(TStream& stream) {
    std::vector<std::unique_ptr<TAsCommand>>& commands = animation_.commands_;
    commands.clear();
    stream_ = &stream;
    currentAtEnd_ = lookAheadAtEnd_ = false;
    tokenKind_ = kTokenEnd;
    tokenText_.clear();
    // Two reads make the stream's first unit current and its second the look-ahead.
    ReadCharacter();
    ReadCharacter();
    try {
        while (!currentAtEnd_) {
            std::unique_ptr<TAsCommand> command = ParseLine();
            if (command) commands.push_back(std::move(command));
        }
    } catch (const TInvalidError&) {
        // A failed script does not load at all, so no half of it stays behind.
        commands.clear();
        stream_ = nullptr;
        return 0;
    }
    stream_ = nullptr;
    ResolveJumpTargets();
    return static_cast<int32_t>(std::min<size_t>(commands.size(), INT32_MAX));
}
