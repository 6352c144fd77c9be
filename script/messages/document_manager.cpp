#include "script/messages/document_manager.h"

gDoc::~gDoc() {
    Clear();
}

bool gDoc::Init() {
    Reset();
    return true;
}

void gDoc::Reset() {
    shown_ = true;
    halfWidthSpace_ = false;
    FrameNo = 0;
}

void gDoc::Clear() {}
