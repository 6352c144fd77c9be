#pragma once
// A fresh folder under the system's temporary folder for one test, removed with its contents at the
// end. Names inside it are handed to the engine in Windows form (Z:\tmp\...).

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/text/text.h"

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-XXXXXX").string();
        if (mkdtemp(pattern.data())) host_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!host_.empty()) std::filesystem::remove_all(host_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder on the host, and a host path below it.
    const std::string& Host() const { return host_; }
    std::string Host(std::string_view relative) const { return host_ + "/" + std::string(relative); }
    // The folder in Windows form, and a Windows name below it.
    std::u16string Win() const { return platform::FromHostPath(host_); }
    std::u16string Win(std::u16string_view relative) const {
        return Win() + u"\\" + std::u16string(relative);
    }

    // Writes a host file directly (bypassing the layer under test).
    void WriteHost(std::string_view relative, std::string_view bytes) const {
        std::filesystem::path path = Host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string ReadHost(std::string_view relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string host_;
};
