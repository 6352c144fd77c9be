#pragma once
// Animation scripts (".as"): a timed list of commands that says which picture an animation shows
// where and when, how it moves and fades, and where it jumps back to.
//
// - TAsCommand and its eight subclasses are the command records, one per script line that yields a
//   command. The animation (TAnimScript, graphics/sprites/anim_object.h) owns them.
// - TAsScript is the lexer and parser that fills an animation from a stream of UTF-16 text: one
//   command per line, "time word operands", ";" comments, quoted names. Jump targets are given as
//   times in the file and resolved to command indices once the whole list is read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class TStream;
class TAnimScript;

// Command types, the record's `type` field.
enum : int32_t {
    kAsSize = 0,
    kAsImage = 1,
    kAsOffset = 2,
    kAsMove = 3,
    kAsBlend = 4,
    kAsJump = 5,
    kAsBranch = 6,
    kAsWait = 7,
};

// Branch selectors: what a branch compares.
enum : int32_t {
    kAsSelectX = 0,
    kAsSelectY = 1,
    kAsSelectOpacity = 2,
    kAsSelectRandom = 3,
};

// Branch operators.
enum : int32_t {
    kAsGreater = 0,
    kAsGreaterEqual = 1,
    kAsLess = 2,
    kAsLessEqual = 3,
    kAsEqual = 4,
    kAsNotEqual = 5,
};

class TAsCommand {
  public:
    TAsCommand(int32_t commandTime, int32_t commandType) : time(commandTime), type(commandType) {}
    virtual ~TAsCommand() = default;
    TAsCommand(const TAsCommand&) = default;
    TAsCommand& operator=(const TAsCommand&) = default;

    // A new record with the same fields.
    virtual std::unique_ptr<TAsCommand> Clone() const = 0;

    // Milliseconds from the start of the animation; compared as an unsigned number when played.
    int32_t time;
    int32_t type;
};

// Sets the animation's size when played.
class TAsSize : public TAsCommand {
  public:
    explicit TAsSize(int32_t t) : TAsCommand(t, kAsSize) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsSize>(*this); }

    int32_t width = 0;
    int32_t height = 0;
};

// Shows the picture of an image-name index at an offset from the base position.
class TAsImage : public TAsCommand {
  public:
    explicit TAsImage(int32_t t) : TAsCommand(t, kAsImage) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsImage>(*this); }

    // -1: no picture.
    int32_t imageIndex = -1;
    int32_t x = 0;
    int32_t y = 0;
};

// Moves the current picture's offset.
class TAsOffset : public TAsCommand {
  public:
    explicit TAsOffset(int32_t t) : TAsCommand(t, kAsOffset) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsOffset>(*this); }

    int32_t dx = 0;
    int32_t dy = 0;
};

// Moves the base position.
class TAsMove : public TAsCommand {
  public:
    explicit TAsMove(int32_t t) : TAsCommand(t, kAsMove) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsMove>(*this); }

    int32_t dx = 0;
    int32_t dy = 0;
};

// Sets the picture's opacity.
class TAsBlend : public TAsCommand {
  public:
    explicit TAsBlend(int32_t t) : TAsCommand(t, kAsBlend) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsBlend>(*this); }

    int32_t opacity = 255;
};

// Continues the script at the first command at or after the target time.
class TAsJump : public TAsCommand {
  public:
    explicit TAsJump(int32_t t) : TAsCommand(t, kAsJump) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsJump>(*this); }

    int32_t targetTime = 0;
    // Resolved by the parser once every command is read.
    int32_t targetLine = 0;
};

// A jump taken only when (selected value) (operator) (value) holds.
class TAsBranch : public TAsCommand {
  public:
    explicit TAsBranch(int32_t t) : TAsCommand(t, kAsBranch) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsBranch>(*this); }

    int32_t selector = kAsSelectX;
    int32_t op = kAsGreater;
    int32_t value = 0;
    int32_t targetTime = 0;
    int32_t targetLine = 0;
};

// Does nothing; marks a time (typically the end of the last picture).
class TAsWait : public TAsCommand {
  public:
    explicit TAsWait(int32_t t) : TAsCommand(t, kAsWait) {}
    std::unique_ptr<TAsCommand> Clone() const override { return std::make_unique<TAsWait>(*this); }
};

class TAsScript {
  public:
    // Raised by the lexer for a token that does not fit its buffer; only Parse catches it.
    class TInvalidError {};

    // Token kinds.
    enum TokenKind : int32_t {
        kTokenEnd = 1,
        kTokenNumber = 2,
        kTokenString = 3,
        kTokenWord = 4,
        kTokenNewline = 5,
    };

    // The longest token text; one unit more makes the whole parse fail.
    static constexpr size_t kMaxTokenLength = 1022;

    // Fills `animation`, which must outlive the parser.
    explicit TAsScript(TAnimScript& animation);
    virtual ~TAsScript() = default;
    TAsScript(const TAsScript&) = delete;
    TAsScript& operator=(const TAsScript&) = delete;

    // Replaces the animation's commands by those of the stream (read with its ReadChar) and resolves
    // the jump targets. Answers the number of commands; 0 for a script without commands or a failed
    // parse, which leaves the animation without commands.
    virtual int32_t Parse(TStream& stream);
    // The index of the name in the animation's image names, letters A-Z compared without case; a
    // new name is appended.
    virtual int32_t AddImageName(std::u16string_view name);
    // One command from the current line, or null for a line that yields none (see the .cpp).
    virtual std::unique_ptr<TAsCommand> ParseLine();
    // Read the next token; true when it is a word or a string / a number.
    virtual bool NextIsText();
    virtual bool NextIsNumber();

    // The last token read: its kind, text and (for numbers) value.
    int32_t TokenKindRead() const { return tokenKind_; }
    const std::u16string& TokenText() const { return tokenText_; }
    int32_t TokenValue() const { return tokenValue_; }

  private:
    void ReadCharacter();
    int32_t NextToken();
    void AppendToToken(char16_t unit);
    bool StoppedAtLineEnd() const { return tokenKind_ == kTokenNewline || tokenKind_ == kTokenEnd; }
    void ResolveJumpTargets();

    TAnimScript& animation_;
    TStream* stream_ = nullptr;
    char16_t current_ = 0;
    char16_t lookAhead_ = 0;
    bool currentAtEnd_ = true;
    bool lookAheadAtEnd_ = true;
    int32_t tokenKind_ = kTokenEnd;
    std::u16string tokenText_;
    int32_t tokenValue_ = 0;
    // Image names folded to lower case -> index, kept in step with the animation's list so that a
    // script with many names is not searched name by name.
    std::unordered_map<std::u16string, int32_t> nameIndex_;
    size_t indexedNames_ = 0;
};
