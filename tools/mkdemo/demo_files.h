#pragma once
// What every part of tessaly_mkdemo shares: the folder it writes into, and the writing of one
// file's bytes, which notes the first file that could not be written.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mkdemo {

class TDemoFolder {
  public:
    explicit TDemoFolder(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& Root() const { return root_; }
    // The engine's system folder, "data" (the settings name it).
    std::filesystem::path Data() const { return root_ / "data"; }

    // Writes the bytes to the path below the root ('/'-separated), creating its folders; a failure
    // is remembered and false returned.
    bool Write(std::string_view relative, const std::string& bytes);
    // Notes a failure of the caller's own (a file written through a library).
    bool Fail(std::string_view relative);
    std::filesystem::path PathOf(std::string_view relative);

    bool Ok() const { return failed_.empty(); }
    const std::string& FirstFailure() const { return failed_; }

  private:
    std::filesystem::path root_;
    std::string failed_;
};

// The text as UTF-16LE bytes after the byte-order mark, every "\n" written as CR LF.
std::string Utf16File(std::u16string_view text);

}  // namespace mkdemo
