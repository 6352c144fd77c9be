#pragma once
// A copy of the build's demo game to run as its players do: the assembled script and memory
// definition from the build's data folder, the rest of the data written by tessaly_mkdemo, and the
// game program beside them. Header-only; the including test defines TESSALY_BINARY_DIR,
// TESSALY_MKDEMO_EXE and TESSALY_GAME_EXE.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/tools/tool_process.h"

class GameDemoFolder {
  public:
    GameDemoFolder() {
        std::string pattern = std::string(TESSALY_BINARY_DIR) + "/demo-test-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~GameDemoFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    GameDemoFolder(const GameDemoFolder&) = delete;
    GameDemoFolder& operator=(const GameDemoFolder&) = delete;

    // Use inside ASSERT_NO_FATAL_FAILURE.
    void Fill() {
        namespace fs = std::filesystem;
        ASSERT_FALSE(path_.empty());
        const fs::path built = fs::path(TESSALY_BINARY_DIR) / "data";
        std::error_code error;
        fs::create_directories(fs::path(path_) / "data", error);
        for (const char* name : {"main.q8", "main.q8m"}) {
            fs::copy_file(built / name, fs::path(path_) / "data" / name, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        const tool_process::Result mkdemo = tool_process::Run({{TESSALY_MKDEMO_EXE, path_}});
        ASSERT_EQ(mkdemo.exitCode, 0) << mkdemo.err;
        fs::create_hard_link(TESSALY_GAME_EXE, Game(), error);
        if (error) fs::copy_file(TESSALY_GAME_EXE, Game(), error);
        ASSERT_FALSE(error) << error.message();
    }
    const std::string& Path() const { return path_; }
    std::string Game() const { return path_ + "/tessaly"; }

  private:
    std::string path_;
};
