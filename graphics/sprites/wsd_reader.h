#pragma once
// The INI-like text reader of SPD sprite definitions: the whole file as lines, looked up by a wanted
// section and a key. Every lookup scans from the first line; the first match in file order wins and
// key lines before the first section header are never found. Keys, values and section names are
// compared exactly and not trimmed. Open indexes the key lines once, so a lookup costs no scan of the
// lines and a parse stays linear in the size of the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TStream;

class TWsdReader {
  public:
    TWsdReader() = default;
    virtual ~TWsdReader() = default;

    // Clear, then every line of the stream (read in the stream's encoding); always true.
    virtual bool Open(TStream& stream);
    virtual void Clear();
    virtual bool SetSection(std::u16string_view name);
    // The value of the key in the wanted section, else `fallback`.
    virtual std::u16string GetString(std::u16string_view key, std::u16string_view fallback);
    // The value read as wcstol reads with base 0; `fallback` when empty or missing.
    virtual int32_t GetInt(std::u16string_view key, int32_t fallback);
    // Appends the value's ","-separated pieces to `list` and answers its new length; 0 (list left
    // alone) when the value is empty or missing.
    virtual int32_t GetFields(std::u16string_view key, std::vector<std::u16string>& list);

    size_t GetLineCount() const { return lines_.size(); }
    // Whether a header of that name has a key line after it (a section without keys answers every
    // lookup with the default, like a missing one).
    bool HasSection(std::u16string_view name) const;

  private:
    // Key -> index of the first line that gives it, per section name.
    using KeyIndex = std::unordered_map<std::u16string, size_t>;

    void IndexLines();

    std::vector<std::u16string> lines_;
    std::u16string section_;
    std::unordered_map<std::u16string, KeyIndex> index_;
};
