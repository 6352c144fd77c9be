#pragma once
// TEngineDocument: the engine's document manager. It answers the questions the message windows put
// to their host from the engine core around it: the windows themselves from the core's factories
// (NewDocFrame, NewLogFrame), the screen size from the graphic layer manager, the game clock's
// suspension while the log view is open, symbol pictures from the core's alpha-picture bank, and
// the "TextBold" and "Font" options of the settings block. It also tells the stage, as it builds
// its layer lists, how the windows stand (TStageWindows).

#include <memory>
#include <string>
#include <string_view>

#include "graphics/stage/graphic_layer_manager.h"
#include "script/messages/document_manager.h"

class TEngineCore;

class TEngineDocument : public gDoc, public TStageWindows {
  public:
    // The core is not owned and must outlive the manager (the core owns it).
    explicit TEngineDocument(TEngineCore& core);
    // Gives the symbol pictures back to the bank while this class's release still answers:
    // gDoc's own destructor would reach only its empty base version.
    ~TEngineDocument() override;

    // The windows and the backlog window come from the engine core's factories.
    std::unique_ptr<gDocFrame> NewDocFrame(int32_t index) override;
    std::unique_ptr<gDocLog> NewLogFrame() override;
    // The graphic layer manager's size; the settings' screen size before it exists.
    TPoint ScreenSize() const override;
    // Suspension reason 2 of the game-state core (nothing without one).
    void SuspendForLogView() override;
    void ResumeFromLogView() override;
    MaskPicture* LoadSymbolImage(std::u16string_view name) override;
    void ReleaseSymbolImage(MaskPicture* image) override;
    // The bank's stored reference: loading takes a new reference by the stored name.
    void SerializeSymbolImage(TStateArchive& archive, MaskPicture*& image) override;

    // "TextBold" and "Font" of section "Q8Status"; an empty "Font" falls back to the platform face.
    bool IsTextBold() const override;
    std::u16string DefaultFace() const override;
    // The text pace of the markup (\m, \q, \Q) goes to the game-state core's text-output task.
    void SetTextInterval(int32_t interval) override;
    void SetIntervalEnable(bool on) override;

    // ---- the stage's questions ----
    bool IsLogView() override { return IsLogViewOpen(); }
    bool WindowsShown() override { return IsShown(); }
    // The window's shown blend, never below 0; 0 for a window that does not exist.
    int32_t WindowBlend(int32_t i) override;
    bool WindowNeedsRedraw(int32_t i) override;
    bool LogNeedsRedraw() override;
    void AddWindowsTo(TLayerContainer& stage) override { Update(stage); }

  private:
    TEngineCore& core_;
};
