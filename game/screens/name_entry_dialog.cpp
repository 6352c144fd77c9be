/*
 * Asks for two names in a modal box and keeps them only when both pass the same test. The setters
 * fill member strings, and OnInit copies these into the controls when the box opens, so a text set
 * later does not reach an open box. OnOk reads the edits back, stores an accepted pair and ends
 * the dialog; Cancel ends it with the stored names unchanged.
 */
#include "game/screens/name_entry_dialog.h"

#include <algorithm>

#include "platform/window/window_system.h"

namespace {

constexpr char16_t kHalfWidthKanaFirst = 0xFF61;
constexpr char16_t kHalfWidthKanaLast = 0xFF9F;
constexpr char16_t kFirstWide = 127;

// The initial text of the labels, replaced when the box opens.
constexpr std::u16string_view kPlaceholder = u"靜態的";

// The length counts UTF-16 units: a character stored as a surrogate pair uses two of the six, and
// both halves pass the width test.
bool IsAcceptableName(std::u16string_view name) {
    return !name.empty() && name.size() <= NameEntryDialog::kMaxNameLength &&
           std::all_of(name.begin(), name.end(), IsFullWidthChar);
}

}  // namespace

bool IsFullWidthChar(char16_t c) {
    // A plain range test: u'A' (65) fails, its wide form U+FF21 passes, and the half-width kana
    // U+FF71 fails.
    return c >= kFirstWide && (c < kHalfWidthKanaFirst || c > kHalfWidthKanaLast);
}

NameEntryDialog::NameEntryDialog() : GameDialog(kTemplateId) {
    EnsureTemplate();
}

NameEntryDialog::~NameEntryDialog() = default;

platform::DialogTemplate NameEntryDialog::MakeTemplate() {
    using platform::ControlKind;
    // ES_AUTOHSCROLL lets the text run past the visible width, so an edit can hold more than six
    // characters; the length is judged in OnOk.
    const uint32_t edit = platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_AUTOHSCROLL;
    platform::DialogTemplate t;
    t.caption = u"Tessaly";
    t.style = platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::DS_MODALFRAME |
              platform::DS_SETFONT | platform::DS_FIXEDSYS;
    t.x = 0;
    t.y = 0;
    t.width = 186;
    t.height = 118;
    t.fontFace = u"MS Shell Dlg";
    t.fontPoints = 8;
    t.controls = {
        {kText1Static, ControlKind::Static, platform::SS_CENTER, 7, 7, 172, 8, std::u16string(kPlaceholder)},
        {kName1Edit, ControlKind::Edit, edit, 38, 18, 111, 14, u""},
        {kText2Static, ControlKind::Static, platform::SS_CENTER, 7, 38, 172, 8, std::u16string(kPlaceholder)},
        {kName2Edit, ControlKind::Edit, edit, 38, 49, 111, 14, u""},
        {kText3Static, ControlKind::Static, platform::SS_CENTER, 7, 70, 172, 19,
         std::u16string(kPlaceholder)},
        {platform::IDOK, ControlKind::DefPushButton, 0, 39, 96, 50, 14, u"ＯＫ"},
        {platform::IDCANCEL, ControlKind::PushButton, 0, 97, 96, 50, 14, u"取消"},
    };
    return t;
}

void NameEntryDialog::EnsureTemplate() {
    if (!platform::FindDialogTemplate(kTemplateId))
        platform::RegisterDialogTemplate(kTemplateId, MakeTemplate());
}

bool NameEntryDialog::AreNamesAcceptable(std::u16string_view name1, std::u16string_view name2) {
    return IsAcceptableName(name1) && IsAcceptableName(name2);
}

void NameEntryDialog::SetNames(std::u16string_view name1, std::u16string_view name2) {
    name1_ = name1;
    name2_ = name2;
}

intptr_t NameEntryDialog::HandleMessage() {
    switch (CurrentMessage()) {
        case platform::WM_INITDIALOG:
            OnInit();
            return 1;
        case platform::WM_COMMAND: {
            // The low word is the control's id. Notifications from the edits also arrive as
            // WM_COMMAND; they match neither button and are answered with 1.
            const int id = platform::LoWord(CurrentWParam());
            if (id == platform::IDCANCEL) {
                EndDialog(platform::IDCANCEL);
            } else if (id == platform::IDOK) {
                OnOk();
            }
            return 1;
        }
        default:
            return GameDialog::HandleMessage();
    }
}

void NameEntryDialog::OnInit() {
    CentreOnOwner();
    SetText(caption_);
    SetItemText(kText1Static, text1_);
    SetItemText(kText2Static, text2_);
    SetItemText(kText3Static, text3_);
    SetItemText(kName1Edit, name1_);
    SetItemText(kName2Edit, name2_);
    SetItemText(platform::IDOK, okText_);
    SetItemText(platform::IDCANCEL, cancelText_);
}

void NameEntryDialog::OnOk() {
    char16_t first[kReadUnits] = {};
    char16_t second[kReadUnits] = {};
    const int32_t firstLength = GetItemText(kName1Edit, first, kReadUnits);
    const int32_t secondLength = GetItemText(kName2Edit, second, kReadUnits);
    // A negative length becomes 0 before the cast, which would otherwise make it a huge size; the
    // name is then empty and refused.
    const std::u16string_view name1(first, static_cast<size_t>(std::max(firstLength, 0)));
    const std::u16string_view name2(second, static_cast<size_t>(std::max(secondLength, 0)));
    if (!AreNamesAcceptable(name1, name2)) return;
    // Stored before the dialog ends, so the caller finds the accepted names once the modal run
    // returns.
    SetNames(name1, name2);
    EndDialog(platform::IDOK);
}
