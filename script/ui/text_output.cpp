#include "script/ui/text_output.h"

// ---- TextOutDwarf ----

TextOutDwarf::TextOutDwarf() {
    Reset();
}

void TextOutDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    finished_ = true;
    intervalEnable_ = true;
    interval_ = 1;
    text_.clear();
    lastTime_ = 0;
}

void TextOutDwarf::Start(Thread* thread, std::u16string_view text) {
    thread_ = thread;
    text_ = text;
    blocksThread_ = true;
    finished_ = false;
    startPending_ = true;
}

bool TextOutDwarf::OnUpdate() {
    Finish();
    return false;
}

void TextOutDwarf::Finish() {
    text_.clear();
    blocksThread_ = false;
    finished_ = true;
}

void TextOutDwarf::Serialize(TStateArchive& /*archive*/) {}

// ---- ClickDwarf ----

ClickDwarf::ClickDwarf() {
    Reset();
}

void ClickDwarf::LoadIcons() {
    Reset();
}

void ClickDwarf::ReleaseIcons() {}

void ClickDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    finished_ = true;
}

void ClickDwarf::SetMode(int32_t /*type*/, int32_t /*timeout*/, int32_t /*voiceTimeout*/) {}

void ClickDwarf::SetIconPlacement(int32_t /*which*/, int32_t /*align*/, int32_t /*x*/, int32_t /*y*/) {}

void ClickDwarf::SetStopVoice(bool /*stop*/) {}

void ClickDwarf::Start(Thread* thread, int32_t /*action*/, int32_t /*iconType*/) {
    thread_ = thread;
    blocksThread_ = true;
    finished_ = false;
    startPending_ = true;
}

void ClickDwarf::OnStart() {}

bool ClickDwarf::OnUpdate() {
    Finish();
    return false;
}

void ClickDwarf::Finish() {
    blocksThread_ = false;
    finished_ = true;
}

void ClickDwarf::Serialize(TStateArchive& /*archive*/) {}

// ---- ClickGotoDwarf ----

ClickGotoDwarf::ClickGotoDwarf() {
    Reset();
}

void ClickGotoDwarf::Reset() {
    ResetDwarf();
    deleteWhenFinished_ = false;
    blocksThread_ = false;
    finished_ = true;
    pos_ = -1;
}

void ClickGotoDwarf::Start(Thread* thread, int32_t pos) {
    pos_ = pos;
    if (pos < 0) return;
    thread_ = thread;
    finished_ = false;
    startPending_ = true;
}

bool ClickGotoDwarf::OnUpdate() {
    return true;
}

void ClickGotoDwarf::Finish() {
    finished_ = true;
}

void ClickGotoDwarf::Serialize(TStateArchive& /*archive*/) {}
