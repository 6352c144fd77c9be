#pragma once
// The game's dialogs and the one it has: the name-entry box of a new game. GameDialog runs a dialog
// from a registered template modally with the application paused (the cursor sprite off and the
// system pointer shown while it is up). NameEntryDialog shows the texts its caller sets (the
// script's labels and button texts) and closes with OK only when both names hold 1-6 characters and
// every one of them is full-width; a refused OK leaves the box open without a word.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/app/dialog.h"
#include "platform/dialogs/dialog.h"

// Full-width for the names: 127 and up, except the half-width katakana block U+FF61-U+FF9F.
bool IsFullWidthChar(char16_t c);

class GameDialog : public TDialog {
  public:
    explicit GameDialog(uint16_t templateId) : TDialog(templateId) {}
    // The modal run over the owner (null: the main window) with the application paused; answers
    // the dialog's end value, or -1 when its template is missing.
    virtual intptr_t Run(platform::WindowHandle owner) { return DoModalPaused(owner); }
};

class NameEntryDialog : public GameDialog {
  public:
    static constexpr uint16_t kTemplateId = 102;
    // Controls of the template.
    static constexpr int kName1Edit = 1001;
    static constexpr int kName2Edit = 1002;
    static constexpr int kText1Static = 1003;
    static constexpr int kText2Static = 1004;
    static constexpr int kText3Static = 1006;
    // A name holds 1 to this many characters.
    static constexpr size_t kMaxNameLength = 6;
    // What is read from an edit, terminator included: a longer text is cut here and then refused by
    // the length test.
    static constexpr int32_t kReadUnits = 15;

    // Registers the template when it is not registered yet.
    NameEntryDialog();
    ~NameEntryDialog() override;

    // The box as the game binds it into the program: 186 x 118 dialog units, caption "Tessaly".
    static platform::DialogTemplate MakeTemplate();
    // Registers MakeTemplate() under kTemplateId unless a template with that id is there.
    static void EnsureTemplate();
    // Both names 1-6 characters long and full-width throughout.
    static bool AreNamesAcceptable(std::u16string_view name1, std::u16string_view name2);

    intptr_t HandleMessage() override;

    void SetCaption(std::u16string_view text) { caption_ = text; }
    void SetText1(std::u16string_view text) { text1_ = text; }
    void SetText2(std::u16string_view text) { text2_ = text; }
    void SetText3(std::u16string_view text) { text3_ = text; }
    void SetOkText(std::u16string_view text) { okText_ = text; }
    void SetCancelText(std::u16string_view text) { cancelText_ = text; }
    // The names shown in the edits when the box opens; after OK, the names accepted.
    void SetNames(std::u16string_view name1, std::u16string_view name2);
    const std::u16string& GetName1() const { return name1_; }
    const std::u16string& GetName2() const { return name2_; }
    const std::u16string& GetCaption() const { return caption_; }

  private:
    void OnInit();
    void OnOk();

    std::u16string caption_;
    std::u16string text1_;
    std::u16string text2_;
    std::u16string text3_;
    std::u16string name1_;
    std::u16string name2_;
    std::u16string okText_;
    std::u16string cancelText_;
};
