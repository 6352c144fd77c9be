#pragma once
// The archive library's file stream over the platform file layer. Paths are narrow text in the ANSI
// code page, Windows-style; they are made absolute against the library's base folder. Failures are
// results (false, short counts, -1), never exceptions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/archive/orb_stream.h"
#include "platform/files/files.h"

class OrbFileStream : public OrbStream {
  public:
    // Open modes: read an existing file; write one; read and write one; write a created or
    // truncated file; read and write a created or truncated file.
    enum Mode : uint32_t { kRead = 0, kWrite = 1, kReadWrite = 2, kCreateWrite = 3, kCreateReadWrite = 4 };

    OrbFileStream() = default;
    ~OrbFileStream() override;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    bool Seek(uint64_t position) override;
    int64_t Tell() override;

    // The path of the last Open.
    std::string GetPath() const { return path_; }
    // Open(stored path, mode); false when no path was stored.
    bool Reopen(uint32_t mode);
    bool OpenRead(std::string_view path) { return Open(path, kRead); }
    // Opens in one of the five modes (any other fails without touching the disk). The end flag is
    // cleared unless the file is empty.
    bool Open(std::string_view path, uint32_t mode);
    // Closes the file if open; always true.
    bool Close();
    // Reads a whole file into memory; when the file does not open, tries an entry of an archive
    // that stands in for one of its folders (LoadFromArchive).
    bool Load(std::string_view path);
    // For a\b\c.png: tries a\b.dat, a\b.gca, then a.dat, a.gca, ...; the entry name is the rest of
    // the path from the archive's own base name on (b\c.png in a\b.gca).
    bool LoadFromArchive(std::string_view path);
    platform::File* GetHandle() { return file_.IsOpen() ? &file_ : nullptr; }
    // Size cached at open for read mode, asked of the file again otherwise; for a loaded file, the
    // loaded size.
    uint64_t GetSize();
    const uint8_t* GetData() const { return data_.empty() ? nullptr : data_.data(); }
    // Close, free the loaded data, size := 0.
    void Unload();

  protected:
    uint64_t BytesLeft() override;

  private:
    std::string path_;
    uint32_t mode_ = kRead;
    platform::File file_;
    uint64_t size_ = 0;
    std::vector<uint8_t> data_;
};
