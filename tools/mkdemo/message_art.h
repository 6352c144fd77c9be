#pragma once
// The message system's art in the system folder: the click-wait icons "line.as" and "page.as"
// (every message window falls back on them when it has no numbered icon of its own), and the
// buttons of the text modes ("txauto", "txskip", "txoff"), of the submenu ("smsave", "smload",
// "smcfg") and of the backlog view ("lgon", "lgup", "lgdown", "lgskip", "lgoff", "lgvoice"), each
// in its four states: "<stem>.as" normal, "<stem>_on.as" pressed or on, "<stem>_disable.as" and
// "<stem>_over.as" under the pointer, each an animation of one picture "<stem>[_state].png".

namespace mkdemo {

class TDemoFolder;

bool WriteMessageArt(TDemoFolder& folder);

}  // namespace mkdemo
