// The picture_to_bmp command: loads pictures by name through the file manager and writes BMP files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/core/byte_order.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/gca/archive_writer.h"

namespace {

// Runs the tool through the shell with its output discarded and returns its exit code. If the
// command did not exit normally the result is -1, which no exit code can equal.
int RunTool(const std::string& arguments) {
    const std::string command = std::string(PICTURE_TO_BMP_PATH) + " " + arguments + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep the shell from interpreting backslashes and spaces; the text itself must not
// contain a single quote.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(PictureToBmp, WritesWhatTheFileManagerLoads) {
    TempFolder folder;
    folder.WriteHost("data/bg.png", fixtures::MakePng(fixtures::PatternPng(3, 2)));
    ASSERT_EQ(
        RunTool("--base " + Quoted(folder.Host()) + " 'data\\BG.PNG' " + Quoted(folder.Host("out.bmp"))), 0);
    const std::string bmp = folder.ReadHost("out.bmp");
    // File header, info header and two rows of 9 pixel bytes padded to 12: 78 bytes.
    ASSERT_EQ(bmp.size(), 14u + 40 + 2 * 12);
    const auto* bytes = reinterpret_cast<const uint8_t*>(bmp.data());
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(LoadLe32(bytes + 10), 54u);
    const fixtures::BitmapHeader h = fixtures::ReadHeader(bytes + 14);
    EXPECT_EQ(h.width, 3);
    EXPECT_EQ(h.height, 2);  // written bottom-up
    EXPECT_EQ(h.bitCount, 24);
    // The file's first row is the picture's bottom row (y = 1); pixel x = 2 there, blue first.
    const uint8_t* pixel = bytes + 54 + 2 * 3;
    EXPECT_EQ(pixel[0], fixtures::PatternBlue(2, 1));
    EXPECT_EQ(pixel[1], fixtures::PatternGreen(2, 1));
    EXPECT_EQ(pixel[2], fixtures::PatternRed(2, 1));
}

TEST(PictureToBmp, ReadsArchiveEntriesAndReportsFailures) {
    TempFolder folder;
    archive_writer::GcaOptions options;
    options.extendedRecord = true;
    // With both the directory and the entries enciphered, the wrong password used below cannot
    // produce the picture.
    options.encipherDirectory = options.encipherEntries = true;
    options.password = "pz";
    const std::string jpeg = fixtures::MakeJpeg(fixtures::FlatJpeg(4, 4, {9}, JCS_GRAYSCALE));
    const auto archive = archive_writer::WriteGca(
        {{"pic\\grey.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end()), 0, 0}}, options);
    folder.WriteHost("data.gca", std::string(archive.begin(), archive.end()));
    const std::string base = "--base " + Quoted(folder.Host()) + " ";
    EXPECT_EQ(RunTool(base + "--password pz 'data.gca\\pic\\grey.jpg' " + Quoted(folder.Host("grey.bmp"))),
              0);
    // A grey picture carries a palette of 256 * 4 = 1024 bytes, and its four rows of 4 bytes need
    // no padding.
    EXPECT_EQ(folder.ReadHost("grey.bmp").size(), 14u + 40 + 1024 + 16);
    // Exit code 1 means the picture could not be loaded, whether the password is wrong or the file
    // is missing.
    EXPECT_EQ(RunTool(base + "--password no 'data.gca\\pic\\grey.jpg' " + Quoted(folder.Host("x.bmp"))), 1);
    EXPECT_EQ(RunTool(base + "missing.png " + Quoted(folder.Host("x.bmp"))), 1);
    // The load is the one that succeeded above; only the target cannot be created, which gives 3.
    // Too few arguments give 2.
    EXPECT_EQ(RunTool(base + "--password pz 'data.gca\\pic\\grey.jpg' /nonexistent-folder/x.bmp"), 3);
    EXPECT_EQ(RunTool("only-one-argument"), 2);
}

}  // namespace
