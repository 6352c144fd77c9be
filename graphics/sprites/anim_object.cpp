#include "graphics/sprites/anim_object.h"

#include <algorithm>
#include <ctime>

#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/display/layer_container.h"
#include "graphics/sprites/data_names.h"

namespace {

// The process-wide set of animation objects, in order of creation. While a tick walks it, a
// destroyed object's entry is only cleared, so the walk never reaches a dead object; the holes are
// closed when the outermost walk ends.
struct AnisRegistry {
    std::vector<AnisObj*> objects;
    size_t live = 0;
    int walking = 0;
    bool hasHoles = false;
    TMt19937 random;
};

AnisRegistry& Registry() {
    static AnisRegistry registry;
    return registry;
}

void Enter(AnisObj* object) {
    AnisRegistry& registry = Registry();
    registry.objects.push_back(object);
    if (registry.live++ == 0) registry.random.Seed(static_cast<uint32_t>(std::time(nullptr)));
}

void Leave(AnisObj* object) {
    AnisRegistry& registry = Registry();
    auto it = std::find(registry.objects.begin(), registry.objects.end(), object);
    if (it == registry.objects.end()) return;
    --registry.live;
    if (registry.walking > 0) {
        *it = nullptr;
        registry.hasHoles = true;
        return;
    }
    registry.objects.erase(it);
}

// The union of two rectangles, an empty one adding nothing.
void Join(TRect& dirty, const TRect& rect) {
    if (rect.IsEmpty()) return;
    if (dirty.IsEmpty()) {
        dirty = rect;
        return;
    }
    dirty = TRect::FromEdges(std::min(dirty.left, rect.left), std::min(dirty.top, rect.top),
                             std::max(dirty.right, rect.right), std::max(dirty.bottom, rect.bottom));
}

bool Compare(int32_t value, int32_t op, int32_t operand) {
    switch (op) {
        case kAsGreater:
            return value > operand;
        case kAsGreaterEqual:
            return value >= operand;
        case kAsLess:
            return value < operand;
        case kAsLessEqual:
            return value <= operand;
        case kAsEqual:
            return value == operand;
        case kAsNotEqual:
            return value != operand;
        default:
            return false;
    }
}

// The game clock has reached the script time t of a script that started at startTime.
bool IsDue(uint32_t now, uint32_t startTime, uint32_t t) {
    return now >= static_cast<uint32_t>(startTime + t);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TAnimScript

TAnimScript::TAnimScript(const TAnimScript& other)
    : folder_(other.folder_),
      tag_(other.tag_),
      scriptWidth_(other.scriptWidth_),
      scriptHeight_(other.scriptHeight_),
      imageNames_(other.imageNames_) {
    commands_.reserve(other.commands_.size());
    for (const auto& command : other.commands_) commands_.push_back(command->Clone());
}

TAnimScript::~TAnimScript() = default;

bool TAnimScript::CopyFrom(const TAnimScript& other) {
    if (&other == this) return true;
    folder_ = other.folder_;
    scriptWidth_ = other.scriptWidth_;
    scriptHeight_ = other.scriptHeight_;
    imageNames_ = other.imageNames_;
    commands_.clear();
    commands_.reserve(other.commands_.size());
    for (const auto& command : other.commands_) commands_.push_back(command->Clone());
    return true;
}

void TAnimScript::TakeScriptFrom(TAnimScript& parsed) {
    scriptWidth_ = parsed.scriptWidth_;
    scriptHeight_ = parsed.scriptHeight_;
    imageNames_ = std::move(parsed.imageNames_);
    commands_ = std::move(parsed.commands_);
}

bool TAnimScript::ParseScript(TStream& stream, std::u16string_view folder) {
    // Parsed aside, so that a script that fails to load leaves the current one untouched and a
    // script that loads does not inherit the previous one's names or size.
    TAnimScript parsed;
    TAsScript parser(parsed);
    if (parser.Parse(stream) <= 0) return false;
    TakeScriptFrom(parsed);
    folder_ = std::u16string(folder);
    return true;
}

bool TAnimScript::Load(std::u16string_view name) {
    TFileManager* files = GetFileManager();
    if (files == nullptr) return false;
    std::unique_ptr<TStream> stream = files->OpenStream(name);
    if (!stream) return false;
    stream->SetEncoding(kEncodingUtf16);
    if (stream->ReadU16() != 0xFEFF) return false;
    return ParseScript(*stream, DirectoryPart(name));
}

// ---------------------------------------------------------------------------------------------
// AnisObj

AnisObj::AnisObj() {
    Enter(this);
}

AnisObj::AnisObj(const AnisObj& other) : TAnimScript(other), SprObj(other), state_(other.state_) {
    Enter(this);
}

AnisObj::~AnisObj() {
    ClearCommands();
    Leave(this);
}

bool AnisObj::CopyFrom(const TAnimScript& other) {
    if (!TAnimScript::CopyFrom(other)) return false;
    state_.stopped = true;
    return true;
}

bool AnisObj::ParseScript(TStream& stream, std::u16string_view folder) {
    if (!TAnimScript::ParseScript(stream, folder)) return false;
    state_.stopped = true;
    return true;
}

bool AnisObj::Load(std::u16string_view name) {
    if (!TAnimScript::Load(name)) return false;
    state_.stopped = true;
    return true;
}

bool AnisObj::CopyAnimState(const AnisObj& other) {
    if (&other == this) return true;
    CopyFrom(other);
    // The face's own fields are copied as they stand: the overrides here would start or stop the
    // script and move the base position.
    TSurfaceSprite::CopyState(other);
    TGraphicObject::SetVisible(other.IsVisible());
    SetDepth(other.GetDepth());
    TGraphicObject::SetPosition(other.GetX(), other.GetY());
    SetBlend(other.GetBlend());
    state_ = other.state_;
    return true;
}

void AnisObj::SetAnimState(const TAnisState& state) {
    state_ = state;
    PlaceFace();
}

void AnisObj::PlaceFace() {
    TGraphicObject::SetPosition(AddClamped(state_.x, state_.offsetX), AddClamped(state_.y, state_.offsetY));
}

TRect AnisObj::CurrentRect() const {
    return RectOfSize(GetX(), GetY(), GetDestWidth(), GetDestHeight());
}

std::u16string AnisObj::PicturePath(std::u16string_view name) const {
    if (!IsContainedImageSpec(name, GetFolder())) return std::u16string();
    // Without a folder the name stands alone: "\" + name would be the root of the drive.
    if (GetFolder().empty()) return std::u16string(name);
    return GetFolder() + u"\\" + std::u16string(name);
}

void AnisObj::Start() {
    if (!HasCommands()) return;
    // The picture shown so far is about to go; its area must be redrawn without it.
    if (IsVisible()) Invalidate();
    state_.stopped = false;
    state_.curLine = 0;
    state_.startTime = 0;
    state_.lastTime = 0;
    state_.nextTime = static_cast<uint32_t>(GetCommands().front()->time);
    state_.offsetX = 0;
    state_.offsetY = 0;
    ReleaseImage();
    PlaceFace();
    if (IsVisible()) Invalidate();
}

void AnisObj::Stop() {
    if (IsVisible()) Invalidate();
    state_.stopped = true;
    ReleaseImage();
}

// Runs every command that is due, in order, for the game-clock time `now`:
// - all commands of one time run in the same update;
// - once a time whose commands changed the picture is finished, the update ends even when later
//   commands are due as well, so every picture is shown for at least one frame; the lag is then
//   dropped (the script's start moves forward) instead of being caught up;
// - running past the last command stops the script with its last picture still shown;
// - at most MaxCommandsPerUpdate commands run, so a loop of commands that all share one time ends
//   the frame like a late update does.
// Everything the commands change on screen is collected into one dirty rectangle.
void AnisObj::Update(uint32_t now) {
    state_.lastTime = now;
    if (state_.startTime == 0) state_.startTime = now;
    if (!IsVisible() || state_.stopped) return;

    const std::vector<std::unique_ptr<TAsCommand>>& commands = GetCommands();
    const size_t budget = MaxCommandsPerUpdate(commands.size());
    size_t run = 0;
    bool changedImage = false;
    TRect dirty;
    while (IsDue(now, state_.startTime, state_.nextTime)) {
        if (state_.curLine < 0 || static_cast<size_t>(state_.curLine) >= commands.size()) {
            state_.stopped = true;
            break;
        }
        if (run++ == budget) break;
        const TAsCommand& command = *commands[static_cast<size_t>(state_.curLine)];
        ++state_.curLine;
        if (RunCommand(command, dirty)) changedImage = true;
        if (static_cast<size_t>(state_.curLine) >= commands.size()) {
            state_.stopped = true;
            break;
        }
        const uint32_t following = static_cast<uint32_t>(commands[static_cast<size_t>(state_.curLine)]->time);
        if (following != state_.nextTime) {
            state_.nextTime = following;
            if (changedImage) break;
        }
    }
    if (IsDue(now, state_.startTime, state_.nextTime)) state_.startTime = now - state_.nextTime;

    if (dirty.IsEmpty()) return;
    if (TScreenLayers* screen = TScreenLayers::Current()) screen->AddDirtyRect(dirty);
}

bool AnisObj::RunCommand(const TAsCommand& command, TRect& dirty) {
    switch (command.type) {
        case kAsSize: {
            const auto& size = static_cast<const TAsSize&>(command);
            SetScriptSize(size.width, size.height);
            return false;
        }
        case kAsImage: {
            const auto& image = static_cast<const TAsImage&>(command);
            Join(dirty, CurrentRect());
            const std::vector<std::u16string>& names = GetImageNames();
            if (image.imageIndex < 0 || static_cast<size_t>(image.imageIndex) >= names.size()) {
                ReleaseImage();
            } else {
                ShowImage(names[static_cast<size_t>(image.imageIndex)]);
            }
            state_.offsetX = image.x;
            state_.offsetY = image.y;
            PlaceFace();
            Join(dirty, CurrentRect());
            return true;
        }
        case kAsOffset: {
            const auto& offset = static_cast<const TAsOffset&>(command);
            Join(dirty, CurrentRect());
            state_.offsetX = AddClamped(state_.offsetX, offset.dx);
            state_.offsetY = AddClamped(state_.offsetY, offset.dy);
            PlaceFace();
            Join(dirty, CurrentRect());
            return false;
        }
        case kAsMove: {
            const auto& move = static_cast<const TAsMove&>(command);
            Join(dirty, CurrentRect());
            state_.x = AddClamped(state_.x, move.dx);
            state_.y = AddClamped(state_.y, move.dy);
            PlaceFace();
            Join(dirty, CurrentRect());
            return false;
        }
        case kAsBlend:
            SetOpacity(static_cast<uint32_t>(static_cast<const TAsBlend&>(command).opacity));
            Join(dirty, CurrentRect());
            return false;
        case kAsJump: {
            const auto& jump = static_cast<const TAsJump&>(command);
            Jump(jump.targetLine, jump.targetTime);
            return false;
        }
        case kAsBranch: {
            const auto& branch = static_cast<const TAsBranch&>(command);
            if (BranchHolds(branch)) Jump(branch.targetLine, branch.targetTime);
            return false;
        }
        default:
            return false;
    }
}

// The script's clock continues from the target time: the start moves so that the jump's own time
// (nextTime) falls on the target time.
void AnisObj::Jump(int32_t targetLine, int32_t targetTime) {
    state_.curLine = targetLine;
    state_.startTime = state_.startTime + state_.nextTime - static_cast<uint32_t>(targetTime);
}

bool AnisObj::BranchHolds(const TAsBranch& branch) {
    int32_t value = 0;
    switch (branch.selector) {
        case kAsSelectX:
            value = state_.x;
            break;
        case kAsSelectY:
            value = state_.y;
            break;
        case kAsSelectOpacity:
            value = static_cast<int32_t>(GetOpacity());
            break;
        case kAsSelectRandom:
            value = AnisRandomPercent(NextAnisRandom());
            break;
        default:
            return false;
    }
    return Compare(value, branch.op, branch.value);
}

TPoint AnisObj::GetSize() const {
    if (GetScriptWidth() != -1) return TPoint(GetScriptWidth(), GetScriptHeight());
    return TPoint(AddClamped(GetDestWidth(), state_.offsetX), AddClamped(GetDestHeight(), state_.offsetY));
}

void AnisObj::SetVisible(bool visible) {
    if (visible != IsVisible()) {
        if (visible) {
            Start();
        } else {
            Stop();
        }
    }
    TGraphicObject::SetVisible(visible);
}

void AnisObj::SetX(int32_t x) {
    state_.x = x;
    PlaceFace();
}

void AnisObj::SetY(int32_t y) {
    state_.y = y;
    PlaceFace();
}

void AnisObj::SetPosition(int32_t x, int32_t y) {
    state_.x = x;
    state_.y = y;
    PlaceFace();
}

void AnisObj::MoveBy(int32_t dx, int32_t dy) {
    state_.x = AddClamped(state_.x, dx);
    state_.y = AddClamped(state_.y, dy);
    PlaceFace();
}

// ---------------------------------------------------------------------------------------------
// The set

void TickAnisObjs(int32_t syncId, uint32_t now) {
    AnisRegistry& registry = Registry();
    ++registry.walking;
    // Objects created by an update are appended behind this count and wait for the next tick.
    const size_t count = registry.objects.size();
    for (size_t i = 0; i < count; ++i) {
        AnisObj* object = registry.objects[i];
        if (object != nullptr && object->GetSyncId() == syncId) object->Update(now);
    }
    if (--registry.walking > 0 || !registry.hasHoles) return;
    std::erase(registry.objects, nullptr);
    registry.hasHoles = false;
}

size_t LiveAnisObjCount() {
    return Registry().live;
}

int32_t AnisRandomPercent(uint32_t output) {
    // Widened before the sign is dropped: the absolute value of INT32_MIN does not fit 32 bits.
    const int64_t value = static_cast<int32_t>(output);
    return static_cast<int32_t>((value < 0 ? -value : value) % 100);
}

uint32_t NextAnisRandom() {
    return Registry().random.Next();
}

void SeedAnisRandom(uint32_t seed) {
    Registry().random.Seed(seed);
}
