#pragma once
// The game's script for engine tests: a listing assembled with q8asm and written as data\main.q8
// with its memory definition data\main.q8m into a test folder.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tools/script_asm/assembler.h"

inline void WriteMainScript(TempFolder& folder, const std::string& listing) {
    TAssembledScript out;
    std::string error;
    ASSERT_TRUE(AssembleListing(listing, "test.q8s", out, error)) << error;
    folder.WriteHost("data/main.q8", out.Script);
    folder.WriteHost("data/main.q8m", out.Memory);
}
