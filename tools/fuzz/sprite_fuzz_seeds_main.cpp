// Writes the seed corpus of sprite_data_fuzz with our own SPD and animation-script writers. Each
// seed is the selector byte the harness reads first, then a file's bytes after its byte-order mark:
// 0 an SPD definition, 1 the same text for the INI-like reader alone, 2 (and 6, 10, ... for other
// clock steps) an animation script.
//
//   sprite_fuzz_seeds <folder>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/sprite_data/anim_script_writer.h"
#include "tools/sprite_data/spd_writer.h"

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, uint8_t selector,
           const std::string& file) {
    // The harness's stream starts after the byte-order mark.
    const std::string body = file.size() >= 2 ? file.substr(2) : std::string();
    std::ofstream out(folder / name, std::ios::binary);
    out.put(static_cast<char>(selector));
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

// Two characters over two textures, and animations that use every step word.
SpdFixture FullSpd() {
    SpdFixture spd;
    spd.textures = {u"a.png;t0", u"b.bmp;tx00ff00"};
    SpdFixtureCharacter first;
    first.chips = {SpdChipValue(0, 0, 0, 0, 0, 32, 32), u"1, 10, 20, 0, 0, 16, 16"};
    SpdFixtureCharacter second;
    second.chips = {SpdChipValue(1, -4, -8, 16, 0, 16, 16)};
    spd.characters = {first, second};
    SpdFixtureAnimation loop;
    loop.comment = u"loop";
    loop.steps = {
        u"time,3,0",        u"for,3",    u"mark",     u"time,1,1", u"time,2,0", u"next",  u"blend,0,4",
        u"zoom,1500,500,3", u"flag,3,1", u"flag,3,0", u"hide",     u"show",     u"pause", u"end"};
    SpdFixtureAnimation forever;
    forever.steps = {u"mark", u"time,1,0", u"time,1,1", u"until"};
    spd.animations = {loop, forever};
    return spd;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    const SpdFixture full = FullSpd();
    Write(folder, "spd_full", 0, RenderSpdFile(full));
    Write(folder, "wsd_full", 1, RenderSpdFile(full));
    SpdFixture counts = full;
    counts.numTexture = u"010";
    counts.numCharactor = u"0x3";
    counts.numAnimation = u"-1";
    counts.leadingLines = {u"kind=WSD", u"[", u"[]"};
    Write(folder, "spd_counts", 0, RenderSpdFile(counts));
    SpdFixture spinning;
    spinning.characters = {SpdFixtureCharacter{{SpdChipValue(5, 0, 0, 0, 0, 8, 8)}, u"3"}};
    spinning.animations = {SpdFixtureAnimation{{u"mark", u"until"}, u""},
                           SpdFixtureAnimation{{u"time,-2,0", u"blend,300,-1", u"zoom,0,0,0", u"next"}, u""}};
    Write(folder, "spd_spinning", 0, RenderSpdFile(spinning));
    // Counts far beyond the lines: taken as written up to the parser's memory ceiling.
    SpdFixture hostile = full;
    hostile.numTexture = u"0x7fffffff";
    hostile.numCharactor = u"2147483647";
    hostile.numAnimation = u"0x10000000";
    hostile.characters[0].numChip = u"0x7fffffff";
    Write(folder, "spd_hostile_counts", 0, RenderSpdFile(hostile));

    TAnimScriptWriter script;
    script.Comment(u"seed")
        .Size(0, 64, 48)
        .Image(0, u"a b.png;t0", 10, 20)
        .Offset(50, 5, 5)
        .Image(100, u"c.png")
        .Move(150, 10, 0)
        .Blend(200, 128)
        .Branch(250, u"x", u"<", 100, 50)
        .Branch(260, u"r", u">=", 30, 0)
        .Wait(300)
        .Jump(350, 0);
    for (uint8_t selector : {2, 6, 130, 254})
        Write(folder, "as_loop_" + std::to_string(selector), selector, script.Bytes());
    TAnimScriptWriter same;
    same.Image(0, u"a.png").Jump(0, 0);
    Write(folder, "as_same_time", 2, same.Bytes());
    TAnimScriptWriter odd;
    odd.Line(u"0 image \"unterminated").Line(u"x 10 i a").Command(5, u"f", {u"q", u"<", u"1", u"0"});
    odd.SetFinalLineEnd(false).Command(9, u"b", {u"0x80"});
    Write(folder, "as_odd", 2, odd.Bytes());
    return 0;
}
