#pragma once
// TEngineDocument: the engine's document manager. It answers the questions the message windows put
// to their host from the engine core around it: the screen size from the graphic layer manager, the
// game clock's suspension while the log view is open, symbol pictures from the core's alpha-picture
// bank, and the "TextBold" and "Font" options of the settings block.

#include <memory>
#include <string>
#include <string_view>

#include "script/messages/document_manager.h"

class TEngineCore;

class TEngineDocument : public gDoc {
  public:
    // The core is not owned and must outlive the manager (the core owns it).
    explicit TEngineDocument(TEngineCore& core);
    // Gives the symbol pictures back to the bank while this class's release still answers:
    // gDoc's own destructor would reach only its empty base version.
    ~TEngineDocument() override;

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
    // The text pace (\m, \q, \Q) stays with the windows until the text-output task takes it.

  private:
    TEngineCore& core_;
};
