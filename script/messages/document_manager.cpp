/*
 * Owns the message windows, the backlog and the table of symbol characters, and decides which of
 * them is drawn. Init creates the windows and the backlog and then calls Reset for their default
 * state; Clear destroys them again. While the log view is open, drawing, redraw tests and
 * invalidation go to the backlog alone, otherwise to the windows. FrameNo selects the current
 * window, and both SetFrameNo and loading refuse a number outside the table.
 */
#include "script/messages/document_manager.h"

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "graphics/display/layer_container.h"

namespace {

// The archive's error for data that cannot be exchanged.
constexpr int32_t kExchangeError = 0x100C;

// Margins of window 0's default area: left 24, right 40, top 160 and bottom 24 from the edges.
constexpr int32_t kAreaLeft = 24;
constexpr int32_t kAreaRightMargin = 40;
constexpr int32_t kAreaTopMargin = 160;
constexpr int32_t kAreaBottomMargin = 24;

}  // namespace

gDoc::gDoc() = default;

gDoc::~gDoc() {
    Clear();
}

template <typename Fn>
void gDoc::ForEachFrame(Fn fn) const {
    // A slot is empty before Init and after Clear, and such slots are passed over.
    for (const auto& frame : frames_) {
        if (frame) fn(*frame);
    }
}

void gDoc::EnterLogView() {
    if (!log_ || log_->IsViewOpen()) return;
    SuspendForLogView();
    log_->OpenView();
}

void gDoc::LeaveLogView() {
    if (!IsLogViewOpen()) return;
    ResumeFromLogView();
    log_->CloseView();
    // The view has to be closed by now: while it is open InvalidateAll reaches the backlog alone,
    // and the windows that reappear would not be marked for redrawing.
    InvalidateAll();
}

bool gDoc::ScrollLog(int32_t lines) {
    if (!IsLogViewOpen()) return false;
    return log_->Scroll(lines);
}

// Can be called again: existing windows and the backlog are kept, missing ones are created, and
// then everything is reset.
bool gDoc::Init() {
    for (int32_t i = 0; i < kFrameCount; ++i) {
        if (!frames_[i]) frames_[i] = NewDocFrame(i);
        if (frames_[i]) frames_[i]->SetHost(this);
    }
    if (!log_) log_ = NewLogFrame();
    if (log_) {
        log_->SetHost(this);
        log_->SetManager(this);
    }
    Reset();
    return true;
}

void gDoc::Clear() {
    // The backlog goes first: the windows' mirrors point at it.
    log_.reset();
    for (auto& frame : frames_) frame.reset();
    ReleaseSymbols();
}

void gDoc::Reset() {
    ForEachFrame([](gDocFrame& frame) { frame.Reset(); });
    shown_ = true;
    halfWidthSpace_ = false;
    FrameNo = 0;
    const TPoint screen = ScreenSize();
    if (frames_[0]) {
        // On a 640 by 480 screen the edges are left 24, top 320, right 600 and bottom 456.
        frames_[0]->SetArea(TRect::FromEdges(kAreaLeft, screen.y - kAreaTopMargin,
                                             screen.x - kAreaRightMargin, screen.y - kAreaBottomMargin));
    }
    ReleaseSymbols();
    // The backlog comes after the windows because its reset copies the current window's attributes
    // for its first page. It needs the screen size beforehand to derive its own area.
    if (log_) {
        log_->SetScreenSize(screen.x, screen.y);
        log_->Reset();
    }
}

void gDoc::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gDoc");
    int frameNo = FrameNo;
    archive.SerializeInt(u"FrameNo", frameNo);
    // A window number beyond the eight windows would make every later use of the current window
    // reach past the table; such a save is refused before anything else is read.
    if (archive.IsLoading()) {
        if (frameNo < 0 || frameNo >= kFrameCount) ThrowError(kExchangeError);
        FrameNo = frameNo;
    }
    archive.SerializeBits(u"Flag", &shown_, &halfWidthSpace_);
    // No slot numbers are written here, so loading needs the same windows in place as storing had.
    // The backlog follows them because laying it out again reads the current window's attributes.
    ForEachFrame([&archive](gDocFrame& frame) { frame.Serialize(archive); });
    if (log_) log_->Serialize(archive);

    if (archive.IsStoring()) {
        // Written ahead of the symbol records, since its length tells the loading side how many of
        // them follow.
        archive.SerializeString(u"SymbolTable", SymbolTable);
        for (TSymbol& symbol : symbols_) {
            int ch = symbol.ch;
            archive.SerializeInt(u"ch", ch);
            SerializeSymbolImage(archive, symbol.image);
        }
        return;
    }
    ReleaseSymbols();
    std::u16string table;
    archive.SerializeString(u"SymbolTable", table);
    for (size_t i = 0; i < table.size(); ++i) {
        TSymbol symbol;
        int ch = 0;
        archive.SerializeInt(u"ch", ch);
        symbol.ch = ch;
        SerializeSymbolImage(archive, symbol.image);
        symbols_.push_back(symbol);
        SymbolTable.push_back(table[i]);
    }
}

void gDoc::Update(TLayerContainer& layers) {
    if (IsLogViewOpen()) {
        log_->RegisterDraw(layers);
        return;
    }
    ForEachFrame([&layers](gDocFrame& frame) { frame.RegisterDraw(layers); });
}

gDocFrame* gDoc::GetFrame(int32_t i) const {
    if (i < 0 || i >= kFrameCount) return nullptr;
    return frames_[i].get();
}

bool gDoc::NeedsRedraw() const {
    if (IsLogViewOpen()) return log_->NeedsRedraw();
    bool any = false;
    ForEachFrame([&any](gDocFrame& frame) { any = any || frame.NeedsRedraw(); });
    return any;
}

void gDoc::ShowWindows(bool shown) {
    shown_ = shown;
    InvalidateAll();
}

void gDoc::InvalidateAll() {
    if (IsLogViewOpen()) {
        log_->Invalidate();
        return;
    }
    ForEachFrame([](gDocFrame& frame) { frame.Invalidate(); });
}

// A character already in the table is refused before its image is loaded, so the first
// registration stands. symbols_ and SymbolTable grow in step: element i of both belongs to the
// same character.
bool gDoc::AddSymbol(char16_t ch, std::u16string_view imageName) {
    if (SymbolTable.find(ch) != std::u16string::npos) return false;
    TSymbol symbol;
    symbol.ch = ch;
    symbol.image = LoadSymbolImage(imageName);
    symbols_.push_back(symbol);
    SymbolTable.push_back(ch);
    return true;
}

bool gDoc::SetFrameNo(int32_t n) {
    if (n < 0 || n >= kFrameCount) return false;
    FrameNo = n;
    return true;
}

// True means the character is registered, even if its image is null, so the image needs a test of
// its own.
bool gDoc::FindSymbol(char16_t ch, MaskPicture*& image) const {
    image = nullptr;
    for (const TSymbol& symbol : symbols_) {
        if (symbol.ch != ch) continue;
        image = symbol.image;
        return true;
    }
    return false;
}

std::unique_ptr<gDocFrame> gDoc::NewDocFrame(int32_t index) {
    return std::make_unique<gDocFrame>(index);
}

std::unique_ptr<gDocLog> gDoc::NewLogFrame() {
    return std::make_unique<gDocLog>();
}

void gDoc::SerializeSymbolImage(TStateArchive& archive, MaskPicture*& image) {
    TSectionScope scope(archive, u"AlphaChBank");
    if (archive.IsStoring()) {
        archive.WriteU8(0);
        return;
    }
    image = nullptr;
    // A nonzero flag is followed by a string, which is read and dropped so that the archive stands
    // at the next item.
    if (archive.ReadU8() != 0) archive.ReadString();
}

void gDoc::ReleaseSymbols() {
    // The list holds plain pointers, so the images have to be given back before it is cleared.
    for (TSymbol& symbol : symbols_) {
        if (symbol.image) ReleaseSymbolImage(symbol.image);
    }
    symbols_.clear();
    SymbolTable.clear();
}
