#pragma once
// Animation-script objects.
//
// - TAnimScript holds a parsed animation script (graphics/sprites/anim_script.h): the script's
//   folder, a tag for its owner, the animation's size, the image names and the owned commands.
// - AnisObj joins a TAnimScript and a picture sprite (SprObj): each Update with the game clock runs
//   the commands whose time has come, changing its picture, position and opacity or jumping back.
//   Showing a named picture and giving it back are left to subclasses (ShowImage, ReleaseImage),
//   which know where pictures come from.
// - Every AnisObj is entered in a process-wide set; TickAnisObjs(syncId, now) updates the objects of
//   one sync id. One random generator, shared by all objects, serves the random branches; it is
//   seeded from the calendar time whenever the count of live objects goes from 0 to 1.
//
// Times are milliseconds of the game clock, which the caller passes in; they are unsigned 32-bit
// numbers and compared as such. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/surface_sprite.h"
#include "graphics/pixels/geometry.h"
#include "graphics/sprites/anim_script.h"

class TStream;

class TAnimScript {
  public:
    TAnimScript() = default;
    // Deep copy: the commands are cloned.
    TAnimScript(const TAnimScript& other);
    TAnimScript& operator=(const TAnimScript&) = delete;
    virtual ~TAnimScript();

    virtual const std::u16string& GetTag() const { return tag_; }
    virtual void SetTag(std::u16string_view tag) { tag_ = std::u16string(tag); }
    virtual bool HasCommands() const { return !commands_.empty(); }
    // Folder, size, image names and a clone of every command of other, in place of this script's
    // own (a command list that mixed two scripts would jump and show pictures by the other's
    // indices). True.
    virtual bool CopyFrom(const TAnimScript& other);
    // Parses the stream (UTF-16 text after the byte-order mark) in place of the current script; with
    // at least one command the folder is stored and the result is true. A failed parse leaves the
    // script as it was.
    virtual bool ParseScript(TStream& stream, std::u16string_view folder);
    // Opens the name through the file manager, checks the byte-order mark and parses the rest with
    // the name's folder. False when the file cannot be opened, lacks the mark or yields no command.
    virtual bool Load(std::u16string_view name);
    // Deletes every command.
    virtual void ClearCommands() { commands_.clear(); }

    // The script's folder (its path before the last backslash); picture names are relative to it.
    const std::u16string& GetFolder() const { return folder_; }
    // The animation's size; width -1 means no size command has set it.
    int32_t GetScriptWidth() const { return scriptWidth_; }
    int32_t GetScriptHeight() const { return scriptHeight_; }
    const std::vector<std::u16string>& GetImageNames() const { return imageNames_; }
    const std::vector<std::unique_ptr<TAsCommand>>& GetCommands() const { return commands_; }

  protected:
    void SetScriptSize(int32_t width, int32_t height) {
        scriptWidth_ = width;
        scriptHeight_ = height;
    }

  private:
    // The parser fills size, names and commands.
    friend class TAsScript;

    void TakeScriptFrom(TAnimScript& parsed);

    std::u16string folder_;
    std::u16string tag_;
    int32_t scriptWidth_ = -1;
    int32_t scriptHeight_ = 0;
    std::vector<std::u16string> imageNames_;
    std::vector<std::unique_ptr<TAsCommand>> commands_;
};

// The playing state of an animation object, as a whole (for copies and save states).
struct TAnisState {
    int32_t syncId = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool stopped = true;
    uint32_t startTime = 0;
    uint32_t lastTime = 0;
    uint32_t nextTime = 0;
    int32_t curLine = 0;
};

class AnisObj : public TAnimScript, public SprObj {
  public:
    // Commands one Update runs at most. A jump loop whose commands share one time (such as "0 j 0")
    // would otherwise run for ever inside one frame; the bound is generous enough that a late update
    // still catches up a long script or about two thousand turns of a short loop, and after it the
    // lag is dropped as for any late update.
    static constexpr size_t kMinCommandsPerUpdate = 4096;
    static size_t MaxCommandsPerUpdate(size_t commandCount) {
        return commandCount * 2 > kMinCommandsPerUpdate ? commandCount * 2 : kMinCommandsPerUpdate;
    }

    // Stopped, at (0, 0), sync id 0; entered in the set.
    AnisObj();
    // The script (commands cloned), picture part, face and playing state of other; entered in the set.
    AnisObj(const AnisObj& other);
    AnisObj& operator=(const AnisObj&) = delete;
    // Leaves the set. Subclasses give their picture back in their own destructor.
    ~AnisObj() override;

    // As TAnimScript's, and a success leaves the object stopped until Start.
    bool CopyFrom(const TAnimScript& other) override;
    bool ParseScript(TStream& stream, std::u16string_view folder) override;
    bool Load(std::u16string_view name) override;

    virtual TPoint GetBasePosition() const { return TPoint(state_.x, state_.y); }
    virtual TPoint GetOffset() const { return TPoint(state_.offsetX, state_.offsetY); }
    // Plays the script from its first command with the next Update's time as its start; nothing
    // without commands. The picture is given back until an image command runs.
    virtual void Start();
    // Stops playing and gives the picture back.
    virtual void Stop();
    // Runs the commands due at the game-clock time `now` (see the .cpp).
    virtual void Update(uint32_t now);
    // Makes the named picture (a name from the script's image names) the picture part's picture.
    virtual void ShowImage(std::u16string_view name) = 0;
    // Gives the current picture back and leaves the picture part without one.
    virtual void ReleaseImage() = 0;
    // CopyFrom(other), then the picture part and face, and the whole playing state. True.
    virtual bool CopyAnimState(const AnisObj& other);

    int32_t GetSyncId() const { return state_.syncId; }
    void SetSyncId(int32_t syncId) { state_.syncId = syncId; }
    bool IsStopped() const { return state_.stopped; }
    const TAnisState& GetAnimState() const { return state_; }
    // Puts a saved state back; the face's position follows base + offset.
    void SetAnimState(const TAnisState& state);

    // The face.
    // (width, height) of the script when a size command set it, else the picture's destination size
    // plus the offset.
    TPoint GetSize() const override;
    int32_t GetWidth() const override { return GetSize().x; }
    int32_t GetHeight() const override { return GetSize().y; }
    // Showing starts the script from the beginning, hiding stops it and gives the picture back.
    void SetVisible(bool visible) override;
    // Set and move the base position; the face follows at base + offset.
    void SetX(int32_t x) override;
    void SetY(int32_t y) override;
    void SetPosition(const TPoint& p) override { SetPosition(p.x, p.y); }
    void SetPosition(int32_t x, int32_t y) override;
    void MoveBy(const TPoint& d) override { MoveBy(d.x, d.y); }
    void MoveBy(int32_t dx, int32_t dy) override;
    int16_t GetKind() const override { return kKindAnimation; }
    // Not clonable at this level: the picture handling belongs to the subclass.
    std::unique_ptr<TGraphicObject> Clone() const override { return nullptr; }

  protected:
    // The path of a picture named by the script: folder + "\" + name (the name alone when the
    // script has no folder). Empty for a name that is absolute (rooted or with a drive) or whose
    // path, resolved against the folder, leaves the game's folders (IsContainedImageSpec: from
    // "data\ui", "..\common\x.bmp" stays inside); subclasses show nothing then. Options after a
    // ";" are kept as they are: they name no file.
    std::u16string PicturePath(std::u16string_view name) const;

  private:
    // Puts the face at base + offset.
    void PlaceFace();
    // The face's rectangle with the picture's destination size.
    TRect CurrentRect() const;
    // Runs one command; true when it changed the picture.
    bool RunCommand(const TAsCommand& command, TRect& dirty);
    void Jump(int32_t targetLine, int32_t targetTime);
    bool BranchHolds(const TAsBranch& branch);

    TAnisState state_;
};

// Calls Update(now) on every live animation object whose sync id equals syncId, in the order the
// objects were created. Objects created or destroyed by an update are handled safely: a destroyed
// object is skipped, a created one waits for the next tick.
void TickAnisObjs(int32_t syncId, uint32_t now);
// The number of live animation objects.
size_t LiveAnisObjCount();
// The random branch's number for a generator output: the absolute value of the output taken as a
// signed 32-bit number, modulo 100 (INT32_MIN, whose absolute value is 2^31, gives 48).
int32_t AnisRandomPercent(uint32_t output);
// The next output of the generator shared by all animation objects.
uint32_t NextAnisRandom();
// Seeds the shared generator (tests make the random branch repeatable with it; live objects are
// seeded from the calendar time when the first one is created).
void SeedAnisRandom(uint32_t seed);
