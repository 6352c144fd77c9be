/*
 * Runs the engine's document manager inside a whole TEngineCore on a headless backend with fake
 * clocks, and checks what the core's other parts see of it. The tests follow window text into the
 * presented canvas, the log view into the game clock's suspend reasons, and symbol pictures into
 * the reference counts of the picture bank. A fixture writes the data files, brings up the core
 * and suspends it; a frame helper then empties, fills and presents the canvas layers in that
 * order. The last test also builds a second core without a canvas, so its answers rest on the
 * settings.
 */
#include "script/engine/engine_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/core/byte_order.h"
#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"
#include "foundation/pictures/bmp_filter.h"
#include "graphics/display/screen_canvas.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/graphic_banks.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "sound_input/sound/sound_master.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/temp_folder.h"

namespace headless = platform::headless;

namespace {

// A memory definition with every list empty.
std::string EmptyMemory() {
    std::string out = "Q8MM0461header\x1B";
    // Writes 9 * 2 + 3 * 3 = 27 zero values of 32 bits, 108 bytes after the header text.
    for (int i = 0; i < 9 * 2 + 3 * 3; ++i) AppendLe32(out, 0);
    return out;
}

// A 24-bit white BMP, the picture of a symbol character.
std::string WhiteBmp(int32_t width, int32_t height) {
    fixtures::BmpSpec spec;
    spec.width = width;
    spec.height = height;
    // BMP rows are padded to a multiple of four bytes: a width of 8 needs 24 bytes as it is, a
    // width of 5 needs 15 and takes 16.
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    spec.pixels.assign(rowBytes * static_cast<size_t>(height), '\xFF');
    return spec.pixels.empty() ? std::string() : fixtures::MakeBmp(spec);
}

class EngineDocumentTest : public testing::Test {
  protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests may use doc_ without
    // a null check.
    void SetUp() override {
        resources_.AddFilter(std::make_unique<TBmpFilter>());
        resources_.SetBaseFolder(folder_.Win());
        folder_.WriteHost("data/main.q8m", EmptyMemory());
        folder_.WriteHost("sym.bmp", WhiteBmp(8, 8));
        ASSERT_TRUE(screen_.SetSizeAndLayers(640, 480, 4));
        ASSERT_TRUE(core_.Init(nullptr, &screen_, &master_, nullptr));
        ASSERT_TRUE(core_.SuspendCore());
        doc_ = dynamic_cast<TEngineDocument*>(core_.GetDoc());
        ASSERT_NE(doc_, nullptr) << "the engine core's document manager is the engine's own";
    }

    // One frame as the application runs it: the screen's layers emptied, the engine's turn, the
    // dirty part redrawn. There is no script: the frame is shown because the clock is suspended.
    bool Frame() {
        // The core registers its objects anew in each frame; without this they would pile up from
        // frame to frame.
        screen_.Layers().ClearAll();
        screen_.Layers().RequestFullRedraw();
        const bool running = core_.RunFrame(0);
        screen_.Layers().Present();
        return running;
    }

    // Members are destroyed in reverse order, so core_ goes before the canvas and sound master
    // whose addresses Init received, and the clocks and backend outlast them all.
    headless::ScopedFakeClocks clocks_{100000};
    headless::ScopedHeadless backend_;
    TempFolder folder_;
    TResourceManager resources_;
    TSoundMaster master_;
    TScreenCanvas screen_;
    TEngineCore core_;
    TEngineDocument* doc_ = nullptr;
};

TEST_F(EngineDocumentTest, TextOfWindowZeroReachesThePresentedFrame) {
    gDocFrame* window = doc_->GetFrame(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Area(), (TRect::FromEdges(24, 320, 600, 456))) << "the bottom of the 640 x 480 screen";
    window->SetBlend(255);
    window->AppendText(u"\\c(FFFFFF)画面に出る文字 Text");
    ASSERT_TRUE(Frame());

    TBitmap32 expected;
    // Opaque black stands for the empty canvas, so the window drawn alone must match the presented
    // frame pixel by pixel.
    ASSERT_TRUE(expected.CreateFilled(640, 480, 0xFF000000));
    window->DrawTo(expected);
    size_t differing = 0;
    size_t drawn = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t shown = *screen_.PixelPtr(x, y) & 0xFFFFFF;
            differing += shown != (*expected.PixelPtr(x, y) & 0xFFFFFF);
            drawn += shown != 0;
        }
    EXPECT_EQ(differing, 0u);
    // Two wholly black pictures would also agree; this makes sure that something was drawn.
    EXPECT_GT(drawn, 100u);

    // A second frame registers the core and the window once more, not twice.
    ASSERT_TRUE(Frame());
    EXPECT_EQ(screen_.Layers().GetLayer(0)->size(), 1u);
    size_t windowEntries = 0;
    // Counts by address, so a second registration of the same sprite would give 2.
    for (TGraphicObject* object : *core_.GetGraphic()->GetLayer(window->Depth))
        windowEntries += object == &window->Sprite();
    EXPECT_EQ(windowEntries, 1u);
}

TEST_F(EngineDocumentTest, LogViewSuspendsTheGameClockAndShowsTheBacklogAlone) {
    gCore* game = core_.GetCore();
    doc_->EnterLogView();
    ASSERT_TRUE(doc_->IsLogViewOpen());
    EXPECT_TRUE(game->IsSuspendedFor(gCore::kReasonBacklog));
    // Only the backlog registers while its view is open.
    EXPECT_TRUE(Frame());
    const int32_t depth = doc_->GetFrame(0)->Depth;
    for (TGraphicObject* object : *core_.GetGraphic()->GetLayer(depth))
        EXPECT_NE(object, &doc_->GetFrame(0)->Sprite());

    doc_->LeaveLogView();
    EXPECT_FALSE(game->IsSuspendedFor(gCore::kReasonBacklog));
    EXPECT_TRUE(game->IsSuspendedFor(gCore::kReasonEngine)) << "the other reasons stay";
}

TEST_F(EngineDocumentTest, SymbolPicturesComeFromTheBankAndGoBack) {
    AlphaChBank& bank = *core_.GetAlphaChBank();
    ASSERT_TRUE(doc_->AddSymbol(u'★', u"sym.bmp"));
    ASSERT_TRUE(doc_->AddSymbol(u'♪', u"absent.bmp")) << "a picture that cannot load still registers";
    ASSERT_EQ(doc_->GetSymbols().size(), 2u);
    // The pointer is kept past Reset to tell later whether the load got the same bank entry.
    MaskPicture* image = doc_->GetSymbols()[0].image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(doc_->GetSymbols()[1].image, nullptr);
    ASSERT_EQ(bank.GetCount(), 1u);
    EXPECT_EQ(bank.FindEntry(image)->references, 1);

    // A save keeps the bank's name; loading takes a fresh reference by it.
    TMemoryStream stream;
    {
        TStateArchive out(&stream, true, false);
        doc_->Serialize(out);
    }
    doc_->Reset();
    EXPECT_EQ(bank.FindEntry(image)->references, 0) << "the reset gave the picture back";
    // Back to the start, since writing left the position at the end of the saved state.
    stream.Seek(0, kSeekBegin);
    {
        TStateArchive in(&stream, false, false);
        doc_->Serialize(in);
    }
    ASSERT_EQ(doc_->GetSymbols().size(), 2u);
    EXPECT_EQ(doc_->GetSymbolTable(), u"★♪");
    EXPECT_EQ(doc_->GetSymbols()[0].image, image) << "the cached entry serves the load";
    EXPECT_EQ(doc_->GetSymbols()[1].image, nullptr);
    EXPECT_EQ(bank.FindEntry(image)->references, 1);

    // The manager's end gives its references back before the bank goes.
    core_.Shutdown();
    EXPECT_EQ(bank.FindEntry(image)->references, 0);
}

TEST_F(EngineDocumentTest, AnswersComeFromTheSettingsAndTheScreen) {
    TEngineSettings& settings = *core_.GetSettings();
    EXPECT_EQ(doc_->ScreenSize(), TPoint(640, 480));
    EXPECT_FALSE(doc_->IsTextBold());
    EXPECT_EQ(doc_->DefaultFace(), settings.status.font);
    // These changes come after Init, so the answers must be looked up at each call and not copied
    // at start-up.
    settings.status.textBold = true;
    settings.status.font = u"IPAGothic";
    EXPECT_TRUE(doc_->IsTextBold());
    EXPECT_EQ(doc_->DefaultFace(), u"IPAGothic");
    settings.status.font.clear();
    EXPECT_EQ(doc_->DefaultFace(), TDocHost().DefaultFace()) << "an empty setting keeps the platform face";

    // A larger screen moves window 0's default area with it.
    TEngineCore wide;
    // The size has to be set before Init, which gets no canvas here to take it from.
    wide.GetSettings()->screenWidth = 800;
    wide.GetSettings()->screenHeight = 600;
    ASSERT_TRUE(wide.Init(nullptr, nullptr, &master_, nullptr));
    EXPECT_EQ(wide.GetDoc()->ScreenSize(), TPoint(800, 600));
    // The margins match the 640 x 480 case: 24 from the left, 600 - 160 = 440, 800 - 40 = 760 and
    // 600 - 24 = 576.
    EXPECT_EQ(wide.GetDoc()->GetFrame(0)->Area(), (TRect::FromEdges(24, 440, 760, 576)));
}

}  // namespace
