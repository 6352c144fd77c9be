// Every program built from tools/ (but the fuzzers' seed writers, which take no command line) answers
// --help with its usage on stdout and exit code 0, doing nothing else, and a command line it does not
// take with the reason and the usage on stderr and exit code 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/tools/tool_process.h"

namespace {

struct Tool {
    const char* main;  // its source below tools/
    const char* program;
    const char* path;
};

const Tool kTools[] = {
    {"display_demo/display_demo_main.cpp", "tessaly_display_demo", TESSALY_TOOL_tessaly_display_demo},
    {"gca/gca_main.cpp", "tessaly_gca", TESSALY_TOOL_tessaly_gca},
    {"input_probe/input_probe_main.cpp", "tessaly_input_probe", TESSALY_TOOL_tessaly_input_probe},
    {"mkdemo/mkdemo_main.cpp", "tessaly_mkdemo", TESSALY_TOOL_tessaly_mkdemo},
    {"picture_to_bmp/picture_to_bmp_main.cpp", "picture_to_bmp", TESSALY_TOOL_picture_to_bmp},
    {"script_asm/q8asm_main.cpp", "q8asm", TESSALY_TOOL_q8asm},
    {"script_asm/q8dis_main.cpp", "q8dis", TESSALY_TOOL_q8dis},
    {"script_run/q8run_main.cpp", "q8run", TESSALY_TOOL_q8run},
    {"sdl_probe/sdl_probe_main.cpp", "sdl_probe", TESSALY_TOOL_sdl_probe},
    {"sjis_table/sjis_table_gen_main.cpp", "sjis_table_gen", TESSALY_TOOL_sjis_table_gen},
    {"sprite_demo/sprite_demo_main.cpp", "tessaly_sprite_demo", TESSALY_TOOL_tessaly_sprite_demo},
    {"stage_demo/stage_demo_main.cpp", "tessaly_stage_demo", TESSALY_TOOL_tessaly_stage_demo},
    {"testcard/testcard_main.cpp", "tessaly_testcard", TESSALY_TOOL_tessaly_testcard},
};

// Runs the tool in an empty folder of its own, without a display, so that a program that took the
// arguments for work to do (a window to open, a file or folder to write) shows it.
tool_process::Result RunInEmptyFolder(const Tool& tool, const std::vector<std::string>& arguments,
                                      bool& folderTouched) {
    TempFolder folder;
    std::vector<std::string> args{tool.path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const tool_process::Result run =
        tool_process::Run({args,
                           folder.Host(),
                           {{"TESSALY_PLATFORM", "headless"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                           60000});
    folderTouched = !std::filesystem::is_empty(folder.Host());
    return run;
}

TEST(ToolCommandLines, EveryProgramBuiltFromToolsIsListed) {
    std::set<std::string> mains;
    const std::filesystem::path tools = std::filesystem::path(TESSALY_SOURCE_DIR) / "tools";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tools)) {
        const std::string relative = std::filesystem::relative(entry.path(), tools).generic_string();
        if (relative.starts_with("fuzz/") || !relative.ends_with("_main.cpp")) continue;
        mains.insert(relative);
    }
    std::set<std::string> listed;
    for (const Tool& tool : kTools) listed.insert(tool.main);
    EXPECT_EQ(mains, listed);
}

TEST(ToolCommandLines, HelpPrintsTheUsageAndDoesNothingElse) {
    for (const Tool& tool : kTools) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--help"}, {"-h"}, {"some-argument", "--help"}}) {
            SCOPED_TRACE(std::string(tool.program) + " " + arguments.front());
            bool touched = false;
            const tool_process::Result run = RunInEmptyFolder(tool, arguments, touched);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(run.out.starts_with("usage:")) << run.out;
            EXPECT_NE(run.out.find(tool.program), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
            EXPECT_FALSE(touched) << "the program wrote into its working folder";
        }
    }
}

TEST(ToolCommandLines, AnUnknownOptionGivesTheReasonAndTheUsageOnStandardErrorAndExitCode2) {
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.program);
        bool touched = false;
        const tool_process::Result run = RunInEmptyFolder(tool, {"--no-such-option"}, touched);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        const std::string firstLine = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(firstLine, std::string(tool.program) + ": unknown option --no-such-option");
        EXPECT_NE(run.err.find("\nusage:"), std::string::npos) << run.err;
        EXPECT_FALSE(touched) << "the program wrote into its working folder";
    }
}

TEST(ToolCommandLines, AfterTwoDashesHelpIsAPlainArgument) {
    // q8asm takes "--help" for the listing to read, which does not exist.
    const Tool& q8asm = *std::find_if(std::begin(kTools), std::end(kTools),
                                      [](const Tool& tool) { return std::string(tool.program) == "q8asm"; });
    bool touched = false;
    const tool_process::Result run = RunInEmptyFolder(q8asm, {"--", "--help", "out.q8"}, touched);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "--help: cannot be read\n");
}

}  // namespace
