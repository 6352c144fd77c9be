#pragma once
// gCore: the game-state core of the script engine, owned by the engine core. It runs the script
// engine's part of every host frame, keeps the game clock (the millisecond tick less every stretch
// during which a suspend reason was set), the play-time counters, the script's result registers,
// the window title and the quit request.
//
// It owns the 256 script-thread slots and the list of running Dwarfs (per-frame tasks), and it is
// the host the threads ask for warnings, text output, read marks, save points and the script hook.
// Each pass of its frame loop steps the selected thread once and then every running Dwarf once.
// It owns one of each user-interface Dwarf (text output, click waits, menu, waits, fades, the
// message-window buttons) and the script's choice menu, and offers the confirmations for leaving
// the game, the skip gate and the save records.
//
// It keeps the player's progress: the state taken as a snapshot at the script's save points, the
// numbered slot files that hold a snapshot each, and the common save (read-mark tables, speakers'
// voice settings, total play time, common variables, image-shown bits) that outlives single games.
// The slot files and the common save are game_state_save.cpp; the saved sections and snapshots
// game_state_sections.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/stream.h"
#include "foundation/core/utilities.h"
#include "script/state/actor_map.h"
#include "script/state/check_table.h"
#include "script/state/image_shown_table.h"
#include "script/state/save_files.h"
#include "script/vm/script_thread.h"

class BgmFadeDwarf;
class ClickDwarf;
class ClickGotoDwarf;
class Dwarf;
class LogViewDwarf;
class MediaDwarf;
class Menu;
class MenuDwarf;
class QuakeDwarf;
class SeFadeDwarf;
class SoundWaitDwarf;
class SubmenuDwarf;
class TextAutoDwarf;
class TextOffDwarf;
class TextOutDwarf;
class TextSkipDwarf;
class TransitionWaitDwarf;
class TDwarfList;
class TGraphicObject;
class TScriptCursor;
class TScriptValue;
class TStateArchive;
class TBitmap32;
class WaitDwarf;

class gCore : public TScriptHost {
  public:
    static constexpr int32_t kSuspendReasons = 5;
    // Suspend reasons in use.
    static constexpr int32_t kReasonEngine = 0;
    static constexpr int32_t kReasonApplication = 1;
    static constexpr int32_t kReasonBacklog = 2;
    static constexpr int32_t kReasonTextHidden = 3;
    // Script thread that cannot be started.
    static constexpr int32_t kErrorThreadLoad = 0x1008;
    // A read mark the script's already-read table has no room for (not one of the warning box's
    // coded texts: the line names the script and the mark).
    static constexpr int32_t kWarningReadMark = 0x10FF;
    // Input bits that cancel: pad bit 5 or the right mouse button.
    static constexpr uint32_t kCancelMask = 0x20000020;
    // Turns in a row of one host frame in which the selected thread stays held by a Dwarf and
    // nothing asks to be shown, after which Run ends the host frame all the same.
    static constexpr int32_t kHeldTurnsPerFrame = 64;
    // The play time counts in steps of this many milliseconds of game clock.
    static constexpr uint32_t kPlayTimeStepMs = 10000;

    gCore();
    virtual ~gCore();
    gCore(const gCore&) = delete;
    gCore& operator=(const gCore&) = delete;

    // Creates what is missing (the menu, the Dwarf list, the user-interface Dwarfs, the 256
    // sound-effect fades), TotalGameTime := 0 (the common save restores it), the image-shown table
    // loads the list the setting "ImgDisp" names (none when empty), no skip gate; the Dwarfs load
    // their pictures and sounds; the five message-window button Dwarfs join the list
    // for good; then Reset; true.
    virtual bool Init();
    // Thread 0 on the script (empty: the setting "Name") at the label (empty: "START"; a label the
    // script does not have starts at its first byte). A script that cannot be read, or a thread 0
    // that already exists, raises TError 0x1008 with the script name.
    virtual void Start(std::u16string_view name, std::u16string_view label);
    // Before deletion: the Dwarfs that are deleted when finished are deleted and the list emptied;
    // every thread is deleted; the read-check list is emptied (no skip gate); the user-interface
    // Dwarfs give back their pictures and sounds.
    virtual void ReleaseAll();
    // The common save: the common section of gCore, the common variables and the image-shown bits,
    // in the files the settings "SaveCommon", "SaveMemory" and "SaveImgDisp" name. Writing replaces
    // each file whole (a failed write leaves the old file) and answers false when a file could not
    // be written. Reading skips a file that does not open; a damaged file leaves its parts at
    // their defaults, warns on the error output and answers false.
    virtual bool WriteCommonSave();
    virtual bool ReadCommonSave();
    // Back to the start state: generator seeded with the wall time, registers 0, skipping suspended
    // (bit 2) and no unread text, title from the setting "Title", no suspend reason, clock
    // restarted, frame flag and present request set, no skip gate, submenu and records off, no save
    // point pending, save counter 0, no record values or codes, the menu cleared, actor 0, every
    // thread deleted, the Dwarfs that are not transient unlinked (deleted when they ask to be), and
    // every user-interface Dwarf reset.
    virtual void Reset();
    // One host frame of the script engine: turns of (a requested return to the title, play time, a
    // decide press that interrupts skip mode, the selected thread's step, every Dwarf's step, a
    // pending snapshot, the right click's submenu request) until something is to be shown (true),
    // or false once Exit was asked or when the script is over (the selected slot's thread ended, or
    // no thread is left). A turn that steps no thread (suspended, or an empty selected slot) ends
    // the host frame.
    virtual bool Run(uint32_t now);
    // Empties the snapshot stream and serializes gCore into it (storing).
    virtual void TakeSnapshot();
    // The last save-point snapshot (a state-archive stream of section "gCore").
    TMemoryStream& GetSnapshot() { return snapshot_; }
    // Restores the game from the snapshot stream: unless the settings ask for the variables only,
    // the engine is reset (TEngineCore::ResetAll); then Serialize loads from the stream's start.
    // A stream that does not load (a section marker that does not match, data that end early, an
    // index out of range) leaves the game as it was before the call and answers false.
    virtual bool RestoreSnapshot();
    // The slot-save section "gCore", storing or loading by the archive's direction.
    virtual void Serialize(TStateArchive& archive);
    // The common section "gCore": the read-check list, the speakers' common part, TotalGameTime.
    virtual void SerializeCommon(TStateArchive& archive);

    // Sets a suspend reason (0-4; others ignored, answer false); the first one freezes the clock.
    // Answers the reason's previous state.
    virtual bool Suspend(int32_t reason);
    // Clears a reason; when none is left the suspended stretch is added to the clock offset, so it
    // never counts. A reason that was not set is ignored.
    virtual void Resume(int32_t reason);
    bool IsSuspended() const;
    bool IsSuspendedFor(int32_t reason) const;
    bool IsSuspendedExcept(int32_t reason) const;

    // The cached game clock (ms).
    uint32_t GetClock() const { return clock_; }
    // Unless suspended: clock := tick - clock offset. Answers the clock.
    uint32_t UpdateClock();
    void AddClockOffset(uint32_t ms) { clockOffset_ += ms; }

    // ---- leaving the game ----
    // Yes/No box "タイトルに戻ります。\nよろしいですか？" through the main window's message box, the
    // setting "Product" as caption; IDYES (6) or IDNO (7).
    virtual int AskReturnToTitle();
    // With ask and the answer No: nothing, IDNO. Otherwise the engine is reset (TEngineCore::ResetAll),
    // thread 0 starts on the setting "Name" at "START" (TError 0x1008 with the name when it cannot),
    // the first save-point snapshot of the new start is taken and a present is requested; the answer
    // is IDYES.
    virtual int ReturnToTitle(bool ask);
    // Yes/No box "ゲームを終了します。\nよろしいですか？" as AskReturnToTitle.
    virtual int AskExit();
    // With ask and the answer No: nothing, IDNO. Otherwise quit is set, a present requested and the
    // next Run answers false; the answer is IDYES.
    virtual int Exit(bool ask);
    bool IsQuitRequested() const { return quit_; }
    // The next turn of Run returns to the title without asking.
    void RequestRestart() { restart_ = true; }
    bool IsRestartRequested() const { return restart_; }

    // ---- skipping (fast-forwarding through text) ----
    // Skip-suspend bits in use: 1 while a menu is open, 2 while the script suspends skipping (set
    // by every Reset).
    static constexpr int32_t kSkipSuspendMenu = 1;
    static constexpr int32_t kSkipSuspendScript = 2;
    // At every read mark: the previous gate's mark is marked as read in its table; then (table,
    // mark) become the gate, and the text from here on counts as unread unless the table reports
    // the mark as read (no table: unread).
    virtual void SetSkipGate(ReadCheck* table, int32_t mark);
    // set: the bits are added to the skip-suspend bits; clear: removed.
    virtual void SuspendSkip(int32_t bits, bool set);
    bool IsSkipSuspended() const { return skipSuspend_ != 0; }
    int32_t GetSkipSuspendBits() const { return skipSuspend_; }
    // The text at the current read mark has not been read before.
    bool IsUnreadTextStop() const { return unreadStop_; }
    // False while skipping is suspended. Otherwise skip mode (the setting "SkipMessage") skips read
    // text; at unread text it is switched off (the setting becomes 0). Last, holding the skip key
    // (the setting "skip key held") skips any text.
    virtual bool IsSkipping() const;

    // A script warning: one line "warning 0x%04x: <text>" (UTF-8) on the error output, followed by
    // " (<script> @ <position>)" while a thread runs. The warning box is off for the whole run, so
    // the script simply continues.
    void Warning(int32_t code, std::u16string_view text) override;
    // The warning's text: for codes 0x1000-0x100D the warning's own sentence with the argument in
    // place ("#se.play で指定された"<argument>"を開くことができません。"), otherwise the argument.
    static std::u16string WarningText(int32_t code, std::u16string_view argument);
    static constexpr int32_t kFirstWarning = 0x1000;

    // The title, also put on the main window's caption.
    virtual void SetTitle(std::u16string_view title);
    const std::u16string& GetTitle() const { return title_; }
    void SetCursor(bool cursor) { cursor_ = cursor; }
    bool GetCursor() const { return cursor_; }
    int32_t GetResult() const { return result_; }
    void SetResult(int32_t value) { result_ = value; }
    int32_t GetSelect() const { return select_; }
    void SetSelect(int32_t value) { select_ = value; }
    void SetSubmenuEnabled(bool on) { submenuEnabled_ = on; }
    bool IsSubmenuEnabled() const { return submenuEnabled_; }
    bool GetFrameFlag() const { return frameFlag_; }
    void SetFrameFlag(bool on) { frameFlag_ = on; }
    bool IsPresentRequested() const { return presentRequested_; }
    void RequestPresent() { presentRequested_ = true; }
    void SetHold(bool hold) { hold_ = hold; }
    bool GetHold() const { return hold_; }
    TMt19937& GetRandom() { return random_; }

    // ---- script threads (256 slots, owned) ----
    static constexpr int32_t kThreadSlots = 256;
    // A new thread in the slot (0-255, empty) on the script at the label with the type; false when
    // the slot is taken or out of range, or the script cannot be opened.
    virtual bool CreateThread(int32_t index, std::u16string_view name, std::u16string_view label,
                              int32_t type);
    // Deletes the thread of the slot (0-255); other indices and empty slots do nothing. Dwarfs bound
    // to it lose their link.
    virtual void KillThread(int32_t index);
    // n = -1: the next slot after ThreadNo (wrapping, ThreadNo itself excluded) that holds a thread
    // becomes ThreadNo; with none ThreadNo stays and the answer is (ThreadNo + 255) mod 256.
    // Otherwise n (0-255) becomes ThreadNo and is the answer, also for an empty slot, which then
    // runs nothing; any other n is refused: ThreadNo stays and is the answer.
    virtual int32_t SelectThread(int32_t n);
    // The thread of the slot; null outside 0-255 or for an empty slot.
    virtual Thread* GetThread(int32_t index) const;
    // The thread of slot ThreadNo, or null.
    virtual Thread* GetCurrentThread() const { return GetThread(threadNo_); }
    virtual int32_t GetThreadCount() const { return threadCount_; }
    int32_t GetThreadNo() const { return threadNo_; }
    // True when the slot (0-255) holds a thread.
    virtual bool HasThread(int32_t slot) const { return GetThread(slot) != nullptr; }
    // The script name of the selected thread, empty without one.
    std::u16string GetCurrentScriptName() const;
    // The handlers of the numbered commands the threads run.
    TCommandTable& GetCommandTable() { return commands_; }

    // ---- Dwarfs ----
    static constexpr int32_t kSeFadeCount = 256;
    // Null before Init.
    TDwarfList* GetDwarfList() const { return dwarfList_.get(); }
    // Appends the Dwarf to the running list (ignored before Init).
    virtual void AddDwarf(Dwarf* dwarf);
    // Finish on every listed Dwarf except the given one.
    virtual void FinishOthers(Dwarf* dwarf);
    // The user-interface Dwarfs gCore owns (null before Init).
    TextOutDwarf* GetTextOutDwarf() const { return textOut_.get(); }
    ClickDwarf* GetClickDwarf() const { return click_.get(); }
    ClickGotoDwarf* GetClickGotoDwarf() const { return clickGoto_.get(); }
    MenuDwarf* GetMenuDwarf() const { return menuDwarf_.get(); }
    SoundWaitDwarf* GetSoundWaitDwarf() const { return soundWait_.get(); }
    WaitDwarf* GetWaitDwarf() const { return wait_.get(); }
    LogViewDwarf* GetLogViewDwarf() const { return logView_.get(); }
    QuakeDwarf* GetQuakeDwarf() const { return quake_.get(); }
    MediaDwarf* GetMediaDwarf() const { return media_.get(); }
    TextOffDwarf* GetTextOffDwarf() const { return textOff_.get(); }
    TextSkipDwarf* GetTextSkipDwarf() const { return textSkip_.get(); }
    TextAutoDwarf* GetTextAutoDwarf() const { return textAuto_.get(); }
    BgmFadeDwarf* GetBgmFadeDwarf() const { return bgmFade_.get(); }
    TransitionWaitDwarf* GetTransitionWaitDwarf() const { return transitionWait_.get(); }
    SubmenuDwarf* GetSubmenuDwarf() const { return submenu_.get(); }
    // Shows (blend 255) or hides (blend 0) message windows, then adds the Dwarf when there is one.
    // Mask 1: the current window, when its visibility bits include bit 0 (shown: the document
    // manager shows its windows too); other masks: every window whose visibility bits share a bit
    // with the mask.
    virtual void ShowWindows(int32_t mask, bool show, Dwarf* dwarf);

    // ---- the script's choice menu ----
    Menu* GetMenu() const { return menu_.get(); }
    virtual void MenuClear();
    virtual int32_t MenuAddText(int32_t type, int32_t value, std::u16string_view text);
    virtual int32_t MenuAddPicture(int32_t type, int32_t value,
                                   const std::array<TGraphicObject*, 4>& pictures);
    virtual int32_t MenuAddCancel(int32_t value);
    // Default := the last unit; answers its index (-1 when empty).
    virtual int32_t MenuDefaultToLast();
    // The menu Dwarf opens the menu for the thread, then the windows of the menus' group (16) are hidden
    // and the Dwarf is started.
    virtual void MenuOpen(Thread* thread, int32_t returnPointId, int32_t flags);
    virtual void MenuClose();

    // gCore's own Dwarf of a JobCode (1-14, 256, 257-512), or null while it has none.
    Dwarf* GetCoreDwarf(int32_t code) const;
    // The sound-effect fade of a channel (0-255), or null.
    SeFadeDwarf* GetSeFadeDwarf(int32_t channel) const;
    // ---- records and save points ----
    // The submenu's save and load buttons: 1 both allowed, any other nonzero value load only, 0
    // neither.
    void SetRecordEnabled(int32_t mode) { recordEnabled_ = mode; }
    int32_t GetRecordEnabled() const { return recordEnabled_; }
    bool IsRecordEnabled() const { return recordEnabled_ == 1; }
    bool IsRecordAllowed() const { return recordEnabled_ != 0; }
    // The record texts a save takes when no provider gives one.
    void SetRecordTexts(std::u16string_view text1, std::u16string_view text2);
    const std::u16string& GetRecordText(int32_t which) const {
        return which == 2 ? recordText2_ : recordText1_;
    }
    // Takes the two script values whose strings become the record texts at save time (null: none);
    // the pair kept before is deleted.
    void SetRecordInfoProviders(std::unique_ptr<TScriptValue> value1, std::unique_ptr<TScriptValue> value2);
    TScriptValue* GetRecordInfo(int32_t which) const {
        return which == 2 ? recordInfo2_.get() : recordInfo1_.get();
    }
    void SetRecordCodes(int32_t code1, int32_t code2) {
        recordCode1_ = code1;
        recordCode2_ = code2;
    }
    int32_t GetRecordCode(int32_t which) const { return which == 2 ? recordCode2_ : recordCode1_; }
    // The title of the next save (a slot file's text 3).
    void SetSaveTitle(std::u16string_view text) { saveTitle_ = text; }
    const std::u16string& GetSaveTitle() const { return saveTitle_; }
    int32_t GetSaveCounter() const { return saveCounter_; }

    // ---- slot files (slot numbers from 0; file numbers from 1) ----
    // Rebuilds the slot table from the slot files: RecordMax entries, a slot without a valid file
    // (missing, foreign, cut short, or whose header length disagrees with its texts) has an empty
    // path. True.
    virtual bool ScanSaveSlots();
    bool IsScanned() const { return scanned_; }
    // The slot's entry; the slot must be inside the scanned table.
    const TSaveSlotInfo& GetSlotInfo(int32_t slot) const { return slots_[static_cast<size_t>(slot)]; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }
    // Whether any slot file numbered 1 to RecordMax exists as a plain file.
    virtual bool AnySave();
    // Writes the last snapshot as the slot's file (header, then the snapshot bytes). A slot
    // outside the table does nothing and answers false; a file that cannot be written answers
    // false and leaves the old file.
    virtual bool Save(int32_t slot);
    // Reads the slot's file and restores the game from it (RestoreSnapshot). False, with the game
    // and the snapshot as they were, for a slot outside the table or a file that is missing,
    // foreign or does not load.
    virtual bool Load(int32_t slot);
    // Deletes the slot's file (the table is unchanged until the next scan); true when deleted.
    virtual bool DeleteSave(int32_t slot);
    // Draws the current screen, without the message windows, shrunk into the picture. True.
    virtual bool CaptureThumbnail(TBitmap32& picture);
    // Writes the picture as the slot's 24-bit BMP thumbnail; false when it cannot be written.
    virtual bool WriteThumbnail(int32_t slot, const TBitmap32& picture);
    // The slot's thumbnail through the resource manager (no mask), or null.
    virtual std::unique_ptr<TBitmap32> LoadThumbnail(int32_t slot);
    // Deletes the slot's thumbnail; true when nothing is left under its name (also when there was
    // none).
    virtual bool DeleteThumbnail(int32_t slot);
    // The same as RequestPresent (the script's present request).
    void RequestPresentMark() { RequestPresent(); }
    // Save points: StockRequest 0 takes every kind, 1 only kind 1, anything else none.
    void SetStockRequest(int32_t value) { stockRequest_ = value; }
    int32_t GetStockRequest() const { return stockRequest_; }
    bool IsSnapshotPending() const { return snapshotPending_; }
    // The stage's name of the game clock: the value last computed.
    uint32_t GetGameTime() const { return clock_; }
    // Marks the image-shown table's entry whose names list the text.
    virtual void MarkImageShown(std::u16string_view text);
    TImgDispTable& GetImgDispTable() { return imgDisp_; }
    // The already-read tables of every script loaded; the script loader finds or adds its own.
    ReadCheckList& GetReadCheckList() { return readChecks_; }
    ReadCheck* FindOrAddReadCheck(std::u16string_view name, int32_t bits) {
        return readChecks_.FindOrAdd(name, bits);
    }

    // ---- the threads' host ----
    void OutputText(Thread& thread, std::u16string_view text) override;
    void DebugPrint(std::u16string_view /*text*/) override {}
    void PassReadMark(Thread& thread, int32_t mark) override;
    bool RequestSnapshot(int32_t kind) override;
    void CallHook(int32_t code, int32_t count, const int32_t* record) override;

    // The current speaker's actor id.
    int32_t GetActor() const { return actor_; }
    void SetActor(int32_t id) { actor_ = id; }
    // The speaker's record, made with its defaults when absent; -1 is the current speaker.
    TActor& GetActorRecord(int32_t id) { return actors_.FindOrAdd(id == -1 ? actor_ : id); }
    ActorMap& GetActorMap() { return actors_; }

    // Seconds, counted in steps of 10 of game clock.
    int32_t GetPlayTime() const { return playTime_; }
    int32_t GetTotalGameTime() const { return totalGameTime_; }
    void SetTotalGameTime(int32_t seconds) { totalGameTime_ = seconds; }

    // Thread 0's reading position, or null without thread 0.
    TScriptCursor* GetScriptCursor() const;

  private:
    // Deletes every thread (the Dwarfs bound to them lose their link).
    void KillAllThreads();
    // Empties a slot that holds a thread; the thread is deleted at once unless its step is running.
    void DropThread(int32_t index);
    // One step of the thread (Thread::Run), noted as running for the warnings.
    bool StepThread(Thread& thread);
    // The screen has areas to redraw.
    bool ScreenChanged() const;

    bool quit_ = false;
    bool restart_ = false;
    // Declared before the threads, which point at it.
    TCommandTable commands_;
    std::array<std::unique_ptr<Thread>, kThreadSlots> threads_;
    int32_t threadCount_ = 0;
    int32_t threadNo_ = 0;
    int32_t recordEnabled_ = 0;
    int32_t stockRequest_ = 0;
    bool snapshotPending_ = false;
    std::unique_ptr<TScriptValue> recordInfo1_;
    std::unique_ptr<TScriptValue> recordInfo2_;
    int32_t recordCode1_ = 0;
    int32_t recordCode2_ = 0;
    std::u16string recordText1_;
    std::u16string recordText2_;
    std::unique_ptr<TDwarfList> dwarfList_;
    std::vector<std::unique_ptr<SeFadeDwarf>> seFades_;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<TextOutDwarf> textOut_;
    std::unique_ptr<ClickDwarf> click_;
    std::unique_ptr<ClickGotoDwarf> clickGoto_;
    std::unique_ptr<MenuDwarf> menuDwarf_;
    std::unique_ptr<SoundWaitDwarf> soundWait_;
    std::unique_ptr<WaitDwarf> wait_;
    std::unique_ptr<LogViewDwarf> logView_;
    std::unique_ptr<QuakeDwarf> quake_;
    std::unique_ptr<MediaDwarf> media_;
    std::unique_ptr<TextOffDwarf> textOff_;
    std::unique_ptr<TextSkipDwarf> textSkip_;
    std::unique_ptr<TextAutoDwarf> textAuto_;
    std::unique_ptr<BgmFadeDwarf> bgmFade_;
    std::unique_ptr<TransitionWaitDwarf> transitionWait_;
    std::unique_ptr<SubmenuDwarf> submenu_;
    // The thread whose step is running, for the warnings' script position.
    Thread* running_ = nullptr;
    // Threads killed during their own step, deleted when the step returns.
    std::vector<std::unique_ptr<Thread>> dying_;
    std::array<bool, kSuspendReasons> suspended_{};
    uint32_t suspendedAt_ = 0;
    uint32_t clock_ = 0;
    uint32_t clockOffset_ = 0;
    bool frameFlag_ = true;
    bool presentRequested_ = true;
    bool hold_ = false;
    bool submenuEnabled_ = false;
    int32_t skipSuspend_ = kSkipSuspendScript;
    bool unreadStop_ = false;
    ReadCheck* gateTable_ = nullptr;
    int32_t gateMark_ = -1;
    int32_t actor_ = 0;
    int32_t result_ = 0;
    int32_t select_ = 0;
    std::u16string title_;
    bool cursor_ = true;
    int32_t playTime_ = 0;
    int32_t totalGameTime_ = 0;
    uint32_t lastTick_ = 0;
    TMt19937 random_;
    ReadCheckList readChecks_;
    TImgDispTable imgDisp_;
    ActorMap actors_;
    std::u16string saveTitle_;
    int32_t saveCounter_ = 0;
    bool scanned_ = false;
    std::vector<TSaveSlotInfo> slots_;
    TMemoryStream snapshot_;
};
