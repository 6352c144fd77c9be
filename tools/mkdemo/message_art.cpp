#include "tools/mkdemo/message_art.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/mkdemo/demo_files.h"
#include "tools/mkdemo/pictures.h"
#include "tools/sprite_data/anim_script_writer.h"

namespace mkdemo {

namespace {

// The icons are 16 x 16 pictures on black, which their animations key out through the corner pixel
// (";t0"), drawn in a pale blue that no text of the demo uses.
constexpr int kIconSize = 16;
constexpr uint32_t kIconColour = 0x80C0FF;

// The line icon: a triangle pointing down, the next line comes.
TPicture LineIcon() {
    TPicture icon(kIconSize, kIconSize);
    for (int y = 3; y <= 10; ++y) {
        const int half = 10 - y;
        icon.Fill(7 - half, y, 2 + 2 * half, 1, kIconColour);
    }
    return icon;
}

// The page icon: a sheet with its top right corner folded away, the next page comes.
TPicture PageIcon() {
    TPicture icon(kIconSize, kIconSize);
    for (int y = 2; y < 14; ++y) {
        for (int x = 3; x < 13; ++x) {
            if (x - 9 <= y - 2) icon.Set(x, y, kIconColour);
        }
    }
    return icon;
}

// An icon that bobs: down three pixels for a quarter second, then back.
std::string BobbingAnimation(std::u16string_view picture) {
    TAnimScriptWriter script;
    const std::u16string name = std::u16string(picture) + u";t0";
    script.Comment(u"click-wait icon of the demo, written by tessaly_mkdemo")
        .Image(0, name, 0, 0)
        .Image(250, name, 0, 3)
        .Jump(500, 0);
    return script.Bytes();
}

struct ButtonArt {
    std::string_view stem;
    std::string_view label;
    int width, height;
};

constexpr ButtonArt kButtons[] = {
    {"txauto", "AUTO", 56, 20}, {"txskip", "SKIP", 56, 20}, {"txoff", "HIDE", 56, 20},
    {"smsave", "SAVE", 80, 24}, {"smload", "LOAD", 80, 24}, {"smcfg", "CONFIG", 80, 24},
    {"lgon", "LOG", 56, 20},    {"lgup", "UP", 56, 20},     {"lgdown", "DOWN", 56, 20},
    {"lgskip", "END", 56, 20},  {"lgoff", "CLOSE", 56, 20}, {"lgvoice", "VOICE", 56, 20},
};

struct ButtonState {
    std::string_view suffix;
    uint32_t face, edge, label;
};

// Normal, pressed or on, disabled, under the pointer: in the order the buttons load them.
constexpr std::array<ButtonState, 4> kStates = {{
    {"", 0x30407A, 0xA0B0E0, 0xFFFFFF},
    {"_on", 0xC07020, 0xFFD080, 0xFFFFFF},
    {"_disable", 0x484848, 0x787878, 0x989898},
    {"_over", 0x4A64C0, 0xE0E8FF, 0xFFFF80},
}};

std::u16string Wide(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

bool WriteButton(TDemoFolder& folder, const ButtonArt& button, const ButtonState& state) {
    const std::string name = std::string(button.stem) + std::string(state.suffix);
    TPicture picture(button.width, button.height);
    picture.Cell(0, 0, button.width, button.height, state.face, state.edge);
    picture.CentredLabel(0, 0, button.width, button.height, button.label, state.label);
    TAnimScriptWriter script;
    script.Comment(u"message-system button of the demo, written by tessaly_mkdemo")
        .Image(0, Wide(name + ".png"), 0, 0);
    return WritePicture(folder, "data/" + name + ".png", picture) &&
           folder.Write("data/" + name + ".as", script.Bytes());
}

}  // namespace

bool WriteMessageArt(TDemoFolder& folder) {
    bool ok = WritePicture(folder, "data/line.png", LineIcon()) &&
              WritePicture(folder, "data/page.png", PageIcon()) &&
              folder.Write("data/line.as", BobbingAnimation(u"line.png")) &&
              folder.Write("data/page.as", BobbingAnimation(u"page.png"));
    for (const ButtonArt& button : kButtons) {
        for (const ButtonState& state : kStates) ok = ok && WriteButton(folder, button, state);
    }
    return ok;
}

}  // namespace mkdemo
