#pragma once
// Compiled script files ("Q8CD" format) and the bank that shares them.
//   TScriptFile:   one loaded file: its code bytes, its labels and its return points, and the
//                  already-read table it was given at load time (kept by the game-state core).
//   TScriptCursor: a reading position in one file (a script thread's program counter); several
//                  cursors on one file move independently over the file's code buffer.
//   ScriptBank:    loads each file once per name and hands out cursors on it; the file goes when
//                  its last cursor is given back.
//
// File layout (integers 32-bit little-endian): "Q8CD", "046", "1"; header text up to and including
// a 0x1B byte; the read-mark count; the label count and the labels (int32 position, string name);
// the return-point count and the positions; separator text up to and including a 0x1B byte; the
// code to the end of the file. A string is an int32 count of UTF-16 units (negative: empty, no
// bytes) and 2 x count scrambled bytes: stored byte i = plain byte i + i + 2 x count (mod 256).
// Every read is bounded by the file: a file that ends early, or whose counts are negative or claim
// more than the file holds, is refused; so is code whose last instruction ends past the end of the
// file (a file cut short inside an instruction). Code cut where an instruction ends is whole code
// and loads.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/core/stream.h"

class ReadCheck;
class TFusedCode;
class TStateArchive;

// Where a script file gets its already-read table as it is loaded: the game-state core's list finds
// or adds the table of the file's name (ignoring case) and grows it to the file's read-mark count.
// The tables belong to that list and outlive the files; null leaves the file without a table.
using TReadCheckSource = std::function<ReadCheck*(std::u16string_view name, int32_t readMarks)>;

class TScriptFile {
  public:
    TScriptFile();
    TScriptFile(const TScriptFile&) = delete;
    TScriptFile& operator=(const TScriptFile&) = delete;
    virtual ~TScriptFile();

    // Reads the compiled script through the file manager; false when it is missing or malformed
    // (the file is then left without code and tables), and false without opening anything for a
    // name that could leave the data folder (IsContainedDataName). A file that loads asks the
    // source (when given) for its already-read table with its name and read-mark count.
    virtual bool Load(std::u16string_view name, const TReadCheckSource& readChecks = {});
    // Drops the code buffer (cursors on it must be gone).
    virtual void ReleaseCode();

    // The label's position; -1 when no label has that name (compared exactly).
    int32_t FindLabel(std::u16string_view name) const;
    // The return point's position; -1 when the id is negative or past the table.
    int32_t ReturnPoint(int32_t id) const;

    const std::u16string& GetName() const { return name_; }
    TMemoryStream* GetCode() const { return code_.get(); }
    // Size of the script's already-read table; the table itself belongs to the game-state core.
    int32_t GetReadMarkCount() const { return readMarkCount_; }
    // The already-read table the source gave at load time, or null.
    ReadCheck* GetReadCheck() const { return readCheck_; }
    size_t GetLabelCount() const { return labels_.size(); }
    size_t GetReturnPointCount() const { return returnPoints_.size(); }
    // The code translated for the interpreter, made on first use and kept while the code is (null
    // without code).
    const TFusedCode* GetFusedCode() const;

  private:
    bool Parse(const std::vector<uint8_t>& bytes);

    std::u16string name_;
    std::unique_ptr<TMemoryStream> code_;
    std::map<std::u16string, int32_t, std::less<>> labels_;
    std::vector<int32_t> returnPoints_;
    int32_t readMarkCount_ = 0;
    ReadCheck* readCheck_ = nullptr;
    mutable std::unique_ptr<TFusedCode> fused_;
};

class TScriptCursor {
  public:
    TScriptCursor() = default;
    TScriptCursor(const TScriptCursor&) = delete;
    TScriptCursor& operator=(const TScriptCursor&) = delete;
    virtual ~TScriptCursor();

    // Reads the file's code from position 0 (the buffer stays the file's).
    virtual void Attach(TScriptFile* file);

    TScriptFile* GetFile() const { return file_; }
    TMemoryStream& GetStream() { return stream_; }
    uint32_t GetPosition() { return stream_.Tell(); }

  private:
    TScriptFile* file_ = nullptr;
    TMemoryStream stream_;
};

struct ScriptBankEntry {
    int32_t Id = 0;
    int32_t RefCount = 0;  // cursors handed out and not given back
    std::u16string Name;
    std::unique_ptr<TScriptFile> File;
};

class ScriptBank {
  public:
    // Errors of Serialize.
    static constexpr int32_t kErrorBankSearch = 0x1010;
    static constexpr int32_t kErrorExchange = 0x100C;

    ScriptBank() = default;
    ScriptBank(const ScriptBank&) = delete;
    ScriptBank& operator=(const ScriptBank&) = delete;
    virtual ~ScriptBank();

    // A new cursor at position 0 of the named file (loaded on its first use; names compared
    // exactly), or null when it cannot be loaded or its name leaves the data folder. Give it back
    // through Release.
    std::unique_ptr<TScriptCursor> Open(std::u16string_view name);
    // Gives a cursor back; the file goes with the last cursor on it.
    void Release(std::unique_ptr<TScriptCursor> cursor);
    // Deletes every file; cursors still held are invalid afterwards. Ids start again at 0.
    void Clear();
    // The already-read tables of the files loaded from now on (the engine core installs gCore's).
    void SetReadCheckSource(TReadCheckSource source) { readChecks_ = std::move(source); }
    // Section "ScriptBank": "Enable", then the file name and the position. Storing a cursor on a
    // file the bank does not hold raises TError 0x1010; loading a file that cannot be opened raises
    // TError 0x100C with its name. Loading "Enable" 0 leaves the cursor as it was.
    void Serialize(TStateArchive& archive, std::unique_ptr<TScriptCursor>& cursor);

    size_t GetCount() const { return entries_.size(); }
    int32_t GetNextId() const { return nextId_; }
    // The entry of that name (exact), or null.
    const ScriptBankEntry* Find(std::u16string_view name) const;
    const std::list<std::unique_ptr<ScriptBankEntry>>& GetEntries() const { return entries_; }

  private:
    ScriptBankEntry* FindByFile(const TScriptFile* file) const;

    std::list<std::unique_ptr<ScriptBankEntry>> entries_;
    int32_t nextId_ = 0;
    TReadCheckSource readChecks_;
};
