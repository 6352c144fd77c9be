// Writes the seed corpora of the data harnesses into <folder>/state_archive and <folder>/profile.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/utf16_text.h"
#include "tools/fuzz/state_archive_fuzz_ops.h"

namespace {

// Runs fixed op programs through the archive code to get valid stored data, and adds four
// hand-written settings files. ArchiveSeed fills one slot per value counted in a program, runs the
// program on a storing archive, and joins program and result into one input. Main creates both
// folders first, because an output stream does not create missing ones; three programs in three
// variants give seed0 to seed8.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A program and the archive its sample values store to.
std::string ArchiveSeed(const std::vector<uint8_t>& program, int variant) {
    std::vector<fuzz::Slot> slots(fuzz::CountValues(program));
    for (size_t i = 0; i < slots.size(); ++i) {
        fuzz::Slot& s = slots[i];
        s.u8 = static_cast<uint8_t>(i * 37 + variant);
        // Variant 0 counts up from -3, variant 1 gives 100000, 200000 and so on, beyond the 16-bit
        // range, and variant 2 gives the same values negated.
        s.i = variant == 0 ? static_cast<int>(i) - 3
                           : 100000 * static_cast<int>(i + 1) * (variant == 1 ? 1 : -1);
        s.s16 = static_cast<int16_t>(-300 * static_cast<int>(i));
        s.u32 = 0xFF804020u + static_cast<uint32_t>(i);
        s.f = 1.5f * static_cast<float>(i);
        s.bits[0] = (i & 1) != 0;
        s.bits[2] = true;
        s.text = variant == 2 ? u"" : u"セーブ" + std::u16string(i, u'x');
        s.buffer->Write("buffer", 6);
    }
    TMemoryStream stored;
    TStateArchive archive(&stored, true, false);
    fuzz::Run(archive, program, slots);
    // The program's length takes a single byte, so a program can hold at most 255 ops; the stored
    // archive follows directly after the last op.
    std::string bytes(1, static_cast<char>(program.size()));
    bytes.append(program.begin(), program.end());
    bytes.append(reinterpret_cast<const char*>(stored.GetBuffer()), stored.Size());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: data_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "state_archive");
    std::filesystem::create_directories(root / "profile");

    const std::vector<std::vector<uint8_t>> programs = {
        {fuzz::kOpen, fuzz::kInt, fuzz::kString, fuzz::kColor, fuzz::kClose},
        {fuzz::kOpen + fuzz::kOpCount, fuzz::kU8, fuzz::kS8, fuzz::kS16, fuzz::kS16AsInt, fuzz::kU32,
         fuzz::kFloat, fuzz::kBits, fuzz::kBytes, fuzz::kBuffer, fuzz::kClose},
        {fuzz::kOpen, fuzz::kOpen + 2 * fuzz::kOpCount, fuzz::kString, fuzz::kInt, fuzz::kClose,
         fuzz::kBuffer, fuzz::kClose, fuzz::kInt},
    };
    int index = 0;
    for (const auto& program : programs) {
        for (int variant = 0; variant < 3; ++variant) {
            WriteFile(root / "state_archive" / ("seed" + std::to_string(index++)),
                      ArchiveSeed(program, variant));
        }
    }

    WriteFile(root / "profile" / "utf16.ini",
              Utf16LeBytes(u"; settings\r\n[Status]\r\nWindowPos=10,20\r\nFont=ＭＳ "
                           u"ゴシック\r\n[Q8Setting]\r\nTitle=\"Q8\"\r\n"));
    WriteFile(root / "profile" / "ansi.ini",
              "[Status]\r\nFont=\x82\x6C\x82\x72\r\n[Q8Status]\r\nVolume=80\r\n");
    WriteFile(root / "profile" / "utf8.ini", "\xEF\xBB\xBF[status]\nwindowpos = 1,2\n[Main]\nk='v'\n");
    // Broken syntax: an unclosed section, a line with only an equals sign, an empty section name
    // and a lone carriage return between two keys.
    WriteFile(root / "profile" / "odd.ini", "[Status\r\n=\r\n[]\r\nWindowPos\rTitle=x\n");
    std::printf("seeds written to %s\n", root.c_str());
    return 0;
}
