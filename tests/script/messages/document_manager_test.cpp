// The document manager: its reset, the current window, the log view, the symbol table and saving.

#include "script/messages/document_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "graphics/pixels/mask_bitmap.h"

namespace {

// A manager whose engine side is recorded: symbol pictures from a small name table, the clock's
// suspension counted, a screen size of choice.
class RecordingDoc : public gDoc {
  public:
    // The default 640 x 480 screen is what the fixture's doc_ uses; another size can be passed to
    // see how the window areas follow it.
    explicit RecordingDoc(TPoint screen = {640, 480}) : screen_(screen) {}
    // Clear() runs here, while the object is still a RecordingDoc, so a virtual call it makes
    // reaches these overrides and the maps below still exist. From the base destructor such a call
    // would go to gDoc's own version.
    ~RecordingDoc() override { Clear(); }

    TPoint ScreenSize() const override { return screen_; }
    void SuspendForLogView() override { ++suspended; }
    void ResumeFromLogView() override { ++resumed; }
    // The returned pointer is borrowed: the map keeps ownership. An unknown name gives null, which
    // AddSymbol still accepts.
    MaskPicture* LoadSymbolImage(std::u16string_view name) override {
        auto it = pictures.find(std::u16string(name));
        return it == pictures.end() ? nullptr : it->second.get();
    }
    void ReleaseSymbolImage(MaskPicture* image) override { released.push_back(image); }
    // A picture is saved by its name, since a pointer means nothing after a load. The form is one
    // byte, 1 or 0, followed by the name only when it is 1.
    void SerializeSymbolImage(TStateArchive& archive, MaskPicture*& image) override {
        TSectionScope scope(archive, u"AlphaChBank");
        if (archive.IsStoring()) {
            std::u16string name;
            // An image that is null or not in the map leaves the name empty and is saved as
            // absent.
            for (auto& [key, picture] : pictures)
                if (picture.get() == image) name = key;
            archive.WriteU8(name.empty() ? 0 : 1);
            if (!name.empty()) archive.WriteString(name);
            return;
        }
        // The name is looked up in the loading object's own map, so its pictures must be filled in
        // before Serialize or the symbol comes back with null.
        image = archive.ReadU8() != 0 ? LoadSymbolImage(archive.ReadString()) : nullptr;
    }

    std::map<std::u16string, std::unique_ptr<MaskPicture>> pictures;
    std::vector<MaskPicture*> released;
    int suspended = 0;
    int resumed = 0;

  private:
    TPoint screen_;
};

class DocumentManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char16_t* name : {u"heart", u"star", u"note"})
            doc_.pictures[name] = std::make_unique<MaskPicture>();
        ASSERT_TRUE(doc_.Init());
    }

    // For names already in the map only: operator[] would insert a null entry for any other.
    MaskPicture* Picture(const char16_t* name) { return doc_.pictures[name].get(); }

    // Rewinds before returning, so a reading archive can be opened on the result at once.
    std::unique_ptr<TMemoryStream> Save(gDoc& doc) {
        auto stream = std::make_unique<TMemoryStream>();
        TStateArchive out(stream.get(), true, false);
        doc.Serialize(out);
        stream->Seek(0, kSeekBegin);
        return stream;
    }

    RecordingDoc doc_;
};

TEST_F(DocumentManagerTest, ResetGivesWindowZeroTheBottomOfTheScreen) {
    // The margins are 24 left, 40 right and 24 below, with the top 160 above the screen's bottom
    // edge: 640 - 40 = 600, 480 - 160 = 320, 480 - 24 = 456.
    EXPECT_EQ(doc_.GetFrame(0)->Area(), (TRect::FromEdges(24, 320, 600, 456)));
    ASSERT_NE(doc_.GetFrame(0)->Surface(), nullptr);
    for (int32_t i = 1; i < gDoc::kFrameCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(doc_.GetFrame(i), nullptr);
        EXPECT_EQ(doc_.GetFrame(i)->Surface(), nullptr);
        EXPECT_EQ(doc_.GetFrame(i)->FrameNumber(), i);
    }
    // 8 is one past the last window; numbers outside the range give null.
    EXPECT_EQ(doc_.GetFrame(8), nullptr);
    EXPECT_EQ(doc_.GetFrame(-1), nullptr);

    RecordingDoc wide({800, 600});
    ASSERT_TRUE(wide.Init());
    // The same margins on the larger screen: 800 - 40 = 760, 600 - 160 = 440, 600 - 24 = 576. The
    // backlog starts at 16 and ends 32 short of the right and bottom edges.
    EXPECT_EQ(wide.GetFrame(0)->Area(), (TRect::FromEdges(24, 440, 760, 576)));
    EXPECT_EQ(wide.GetLog()->Area(), (TRect::FromEdges(16, 16, 768, 568)));
}

TEST_F(DocumentManagerTest, ResetReturnsTheFlagsAndTheCurrentWindow) {
    ASSERT_TRUE(doc_.SetFrameNo(3));
    // A refused number leaves the current window as it was, so 3 still holds below.
    EXPECT_FALSE(doc_.SetFrameNo(8));
    EXPECT_EQ(doc_.FrameNo, 3);
    EXPECT_EQ(doc_.CurrentFrame(), doc_.GetFrame(3));
    doc_.SetHalfWidthSpace(true);
    doc_.ShowWindows(false);
    doc_.GetFrame(3)->AppendText(u"文");

    doc_.Reset();
    EXPECT_EQ(doc_.FrameNo, 0);
    EXPECT_TRUE(doc_.IsShown());
    EXPECT_FALSE(doc_.IsHalfWidthSpace());
    EXPECT_TRUE(doc_.GetFrame(3)->DocText().empty());
}

TEST_F(DocumentManagerTest, HiddenWindowsDrawTransparentButKeepTheirBlend) {
    gDocFrame* window = doc_.GetFrame(0);
    window->SetBlend(255);
    // Cleared first, so the redraw request checked below can only come from hiding the windows.
    window->ClearRedraw();
    doc_.ShowWindows(false);
    // The shown blend depends on the manager's flag, while the stored Blend stays at 255 and needs
    // no restoring when the windows return.
    EXPECT_EQ(window->GetShownBlend(), 0);
    EXPECT_EQ(window->Blend, 255);
    EXPECT_TRUE(doc_.NeedsRedraw());
    doc_.ShowWindows(true);
    EXPECT_EQ(window->GetShownBlend(), 255);
}

TEST_F(DocumentManagerTest, LogViewSuspendsTheClockOnce) {
    doc_.LeaveLogView();
    EXPECT_EQ(doc_.resumed, 0) << "leaving a closed view does nothing";
    doc_.EnterLogView();
    doc_.EnterLogView();
    EXPECT_EQ(doc_.suspended, 1);
    EXPECT_TRUE(doc_.IsLogViewOpen());

    // Cleared while the view is open, so the flag seen afterwards must have been set by leaving
    // it.
    doc_.GetFrame(0)->ClearRedraw();
    doc_.LeaveLogView();
    EXPECT_EQ(doc_.resumed, 1);
    EXPECT_FALSE(doc_.IsLogViewOpen());
    EXPECT_TRUE(doc_.GetFrame(0)->NeedsRedraw()) << "the windows redraw";
}

TEST_F(DocumentManagerTest, SymbolsKeepTheirFirstPicture) {
    EXPECT_TRUE(doc_.AddSymbol(u'♥', u"heart"));
    EXPECT_FALSE(doc_.AddSymbol(u'♥', u"star"));
    EXPECT_TRUE(doc_.AddSymbol(u'★', u"missing")) << "registered without a picture";
    EXPECT_EQ(doc_.GetSymbolTable(), u"♥★");

    MaskPicture* image = nullptr;
    EXPECT_TRUE(doc_.FindSymbol(u'♥', image));
    EXPECT_EQ(image, Picture(u"heart"));
    // The result tells whether the character is registered, not whether it has a picture. The
    // image still holds the heart from the lookup above, so null here proves it was overwritten.
    EXPECT_TRUE(doc_.FindSymbol(u'★', image));
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(doc_.FindSymbol(u'あ', image));

    doc_.Reset();
    // One release in all: the refused star was never kept, and the symbol without a picture passes
    // no null to the release hook.
    EXPECT_EQ(doc_.released, std::vector<MaskPicture*>{Picture(u"heart")});
    EXPECT_TRUE(doc_.GetSymbolTable().empty());
}

TEST_F(DocumentManagerTest, SaveAndLoadRestoreWindowsFlagsAndSymbols) {
    doc_.AddSymbol(u'♥', u"heart");
    doc_.AddSymbol(u'★', u"star");
    doc_.AddSymbol(u'♪', u"note");
    doc_.SetFrameNo(2);
    doc_.SetHalfWidthSpace(true);
    doc_.ShowWindows(false);
    doc_.GetFrame(0)->AppendText(u"保存");
    doc_.GetFrame(2)->SetArea(TRect::FromEdges(0, 0, 100, 50));
    auto stream = Save(doc_);

    // A separate manager with its own picture objects, so the pointer checks at the end prove that
    // the symbols were resolved by name.
    RecordingDoc loaded;
    for (const char16_t* name : {u"heart", u"star", u"note"})
        loaded.pictures[name] = std::make_unique<MaskPicture>();
    ASSERT_TRUE(loaded.Init());
    TStateArchive in(stream.get(), false, false);
    loaded.Serialize(in);

    EXPECT_EQ(loaded.FrameNo, 2);
    EXPECT_TRUE(loaded.IsHalfWidthSpace());
    EXPECT_FALSE(loaded.IsShown());
    EXPECT_EQ(loaded.GetFrame(0)->DocText(), u"保存");
    EXPECT_EQ(loaded.GetFrame(2)->Area(), (TRect::FromEdges(0, 0, 100, 50)));
    EXPECT_EQ(loaded.GetSymbolTable(), u"♥★♪");
    const std::vector<gDoc::TSymbol>& symbols = loaded.GetSymbols();
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].image, loaded.pictures[u"heart"].get());
    EXPECT_EQ(symbols[1].image, loaded.pictures[u"star"].get());
    EXPECT_EQ(symbols[2].image, loaded.pictures[u"note"].get());
}

TEST_F(DocumentManagerTest, AWindowNumberOutsideTheEightWindowsFailsTheLoad) {
    // One past the last window, one below the first, and one far outside.
    for (int frameNo : {8, -1, 1000}) {
        SCOPED_TRACE(frameNo);
        TMemoryStream stream;
        {
            // The archive ends with this block, before raw bytes are appended to the same stream
            // behind it.
            TStateArchive out(&stream, true, false);
            out.Marker(u"gDoc");
            out.WriteInt(frameNo);
        }
        // The rest of a good save follows, so only the number can fail the load.
        auto good = Save(doc_);
        uint8_t byte = 0;
        // Counts on the saved number taking a single byte: doc_ is at window 0 on the first pass
        // and at 5, set below, on the later ones.
        good->Seek(3, kSeekBegin);  // past the marker and the one-byte window number 0
        while (good->Read(&byte, 1) == 1) stream.Write(&byte, 1);
        stream.Seek(0, kSeekBegin);

        // Window 5 and its text are the witnesses that a refused load changes nothing, so the
        // number has to be checked before any state is replaced.
        doc_.SetFrameNo(5);
        // The passes share doc_, so without this the text would pile up from one to the next.
        doc_.GetFrame(5)->ClearText();
        doc_.GetFrame(5)->AppendText(u"残る");
        TStateArchive in(&stream, false, false);
        // Caught by hand instead of with EXPECT_THROW, because the error's code is checked too.
        try {
            doc_.Serialize(in);
            FAIL() << "the load was accepted";
        } catch (TError& error) {
            EXPECT_EQ(error.GetCode(), 0x100C);
        }
        EXPECT_EQ(doc_.FrameNo, 5);
        EXPECT_EQ(doc_.GetFrame(5)->DocText(), u"残る") << "nothing was touched";
        EXPECT_EQ(doc_.CurrentFrame(), doc_.GetFrame(5));
    }
}

TEST_F(DocumentManagerTest, WithoutAnEngineSymbolsSaveAsAbsentPictures) {
    // A plain gDoc uses the base class's own picture hooks, in place of the recording ones.
    gDoc plain;
    ASSERT_TRUE(plain.Init());
    EXPECT_TRUE(plain.AddSymbol(u'♥', u"heart"));
    auto stream = Save(plain);
    gDoc loaded;
    ASSERT_TRUE(loaded.Init());
    TStateArchive in(stream.get(), false, false);
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetSymbolTable(), u"♥");
    ASSERT_EQ(loaded.GetSymbols().size(), 1u);
    EXPECT_EQ(loaded.GetSymbols()[0].image, nullptr);
}

TEST_F(DocumentManagerTest, InTheLogViewOnlyTheBacklogAsksForARedraw) {
    doc_.GetFrame(0)->SetBlend(255);
    doc_.EnterLogView();
    // Opening the view leaves the backlog with a redraw pending.
    EXPECT_TRUE(doc_.NeedsRedraw());
    doc_.GetLog()->ClearRedraw();
    // Window 0 got no ClearRedraw in this test, so its own state cannot be what makes the answer
    // false.
    EXPECT_FALSE(doc_.NeedsRedraw()) << "only the backlog counts while the view is open";
}

}  // namespace
