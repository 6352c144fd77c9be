/*
 * Runs the name-entry dialog without a real window: a queued script of actions plays the player,
 * and the backend records each run for checking afterwards. The script has to be queued before
 * Run, which returns once the script has clicked the dialog shut, with 1 for accepted names and 2
 * for cancel. Beside those runs, one test checks the character rule on its own and another the
 * template that constructing a dialog registers.
 */
#include "game/screens/name_entry_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"

namespace {

namespace headless = platform::headless;
using headless::DialogAction;

class NameEntryDialogTest : public testing::Test {
  protected:
    // The dialog as the entry screen fills it, with names already held.
    void Fill(NameEntryDialog& dialog) {
        dialog.SetCaption(u"Tessaly");
        dialog.SetText1(u"娘の名前");
        dialog.SetText2(u"姓");
        dialog.SetText3(u"全角で六文字まで");
        dialog.SetOkText(u"決定");
        dialog.SetCancelText(u"やめる");
        // These differ from the names the tests type, so the getters can tell kept names from
        // accepted ones.
        dialog.SetNames(u"もと", u"なまえ");
    }

    // Both edits emptied, the names typed into them as the player types them, then OK.
    static std::vector<DialogAction> TypeNames(std::u16string first, std::u16string second) {
        // Type names no control, so the click before it picks the edit that receives the text. The
        // edits are emptied first because the dialog opens with the held names in them.
        return {DialogAction::SetText(NameEntryDialog::kName1Edit, u""),
                DialogAction::SetText(NameEntryDialog::kName2Edit, u""),
                DialogAction::Click(NameEntryDialog::kName1Edit),
                DialogAction::Type(std::move(first)),
                DialogAction::Click(NameEntryDialog::kName2Edit),
                DialogAction::Type(std::move(second)),
                DialogAction::Click(platform::IDOK)};
    }

    // Members are built in this order and destroyed in reverse, so the fake clocks are there
    // before the backend starts and until it has gone.
    headless::ScopedFakeClocks clocks_;
    headless::ScopedHeadless backend_;
};

// The cases sit on the edges of the rule. '~' is half width but 0x7F right after it counts as
// full, and 0xFF61 to 0xFF9F are half width while their neighbours 0xFF60 and 0xFFA0 are not. The
// ASCII space fails and the ideographic one passes.
TEST(IsFullWidthCharTest, AsciiAndHalfWidthKatakanaAreNotFullWidth) {
    const struct {
        char16_t c;
        bool full;
    } cases[] = {
        {u'A', false},   {u'z', false},   {u'0', false},   {u' ', false},  {u'~', false},  {0x7F, true},
        {0xFF61, false}, {0xFF71, false}, {0xFF9F, false}, {0xFF60, true}, {0xFFA0, true}, {u'あ', true},
        {u'ア', true},   {u'漢', true},   {u'Ａ', true},   {u'１', true},  {u'　', true},
    };
    // The cast makes a failure print the character's code as a number.
    for (const auto& c : cases) EXPECT_EQ(IsFullWidthChar(c.c), c.full) << static_cast<int>(c.c);
}

TEST_F(NameEntryDialogTest, OkTakesOneToSixFullWidthCharactersOnly) {
    const struct {
        std::u16string first;
        std::u16string second;
        bool accepted;
    } cases[] = {
        {u"マリー", u"アン", true},
        {u"ＡＢＣ", u"漢字", true},
        {u"あいうえおか", u"ア", true},     // six
        {u"あいうえおかき", u"ア", false},  // seven
        {u"", u"アン", false},
        {u"マリー", u"", false},
        {u"マリーA", u"アン", false},
        {u"マリ1", u"アン", false},
        {u"マ リ", u"アン", false},
        {u"ﾏﾘｰ", u"アン", false},
        {u"マリー", u"アﾝ", false},
        {u"あいうえおかきくけこさしすせそた", u"ア", false},  // cut to 14 when read
    };
    for (const auto& c : cases) {
        std::vector<DialogAction> script = TypeNames(c.first, c.second);
        // After a refused OK the dialog is still open with the text as typed; the longest case
        // keeps all sixteen characters in the edit although only 14 are read. The script then has
        // to cancel to close the dialog.
        if (!c.accepted) {
            script.push_back(DialogAction::ExpectOpen());
            script.push_back(DialogAction::ExpectText(NameEntryDialog::kName1Edit, c.first));
            script.push_back(DialogAction::Click(platform::IDCANCEL));
        }
        backend_->QueueDialogScript(script);
        NameEntryDialog dialog;
        Fill(dialog);
        EXPECT_EQ(dialog.Run(nullptr), c.accepted ? 1 : 2) << std::string(c.first.begin(), c.first.end());
        // A script step that does not hold is recorded in the run's failures, so a test that
        // skipped this list would miss it. The assertion keeps back() from being called on an
        // empty list.
        ASSERT_FALSE(backend_->DialogRuns().empty());
        EXPECT_TRUE(backend_->DialogRuns().back().failures.empty());
        // One bad name is enough to keep both held names: the pair is taken together or not at
        // all.
        EXPECT_EQ(dialog.GetName1(), c.accepted ? c.first : u"もと");
        EXPECT_EQ(dialog.GetName2(), c.accepted ? c.second : u"なまえ");
    }
}

TEST_F(NameEntryDialogTest, OpensWithTheCallersTextsAndCancelReturnsTwoKeepingTheNames) {
    // The first edit is changed before the cancel, so the getters would show the changed text if a
    // cancelled run wrote its edits back.
    backend_->QueueDialogScript({
        DialogAction::ExpectText(NameEntryDialog::kName1Edit, u"もと"),
        DialogAction::ExpectText(NameEntryDialog::kName2Edit, u"なまえ"),
        DialogAction::SetText(NameEntryDialog::kName1Edit, u"ちがう"),
        DialogAction::Click(platform::IDCANCEL),
    });
    NameEntryDialog dialog;
    Fill(dialog);
    EXPECT_EQ(dialog.Run(nullptr), 2);
    EXPECT_EQ(dialog.GetName1(), u"もと");
    EXPECT_EQ(dialog.GetName2(), u"なまえ");
    ASSERT_EQ(backend_->DialogRuns().size(), 1u);
    const headless::DialogRun& run = backend_->DialogRuns()[0];
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.templateId, NameEntryDialog::kTemplateId);
    EXPECT_EQ(run.caption, u"Tessaly");
    // The backend still has each control's last text after the dialog has closed. The caller's
    // texts have replaced the template's own, for example on the two buttons.
    EXPECT_EQ(backend_->LastControlText(NameEntryDialog::kText1Static), u"娘の名前");
    EXPECT_EQ(backend_->LastControlText(NameEntryDialog::kText2Static), u"姓");
    EXPECT_EQ(backend_->LastControlText(NameEntryDialog::kText3Static), u"全角で六文字まで");
    EXPECT_EQ(backend_->LastControlText(platform::IDOK), u"決定");
    EXPECT_EQ(backend_->LastControlText(platform::IDCANCEL), u"やめる");
}

TEST_F(NameEntryDialogTest, TemplateIsRegisteredAsTheProgramBindsIt) {
    // Dialogs built earlier in the same process may have registered the template already. Removing
    // it first proves that the constructor below puts it there, without any call to Run.
    platform::RemoveDialogTemplate(NameEntryDialog::kTemplateId);
    NameEntryDialog dialog;
    const platform::DialogTemplate* t = platform::FindDialogTemplate(NameEntryDialog::kTemplateId);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, u"Tessaly");
    EXPECT_EQ(t->style, 0x80C800C8u);
    EXPECT_EQ(t->width, 186);
    EXPECT_EQ(t->height, 118);
    EXPECT_EQ(t->fontFace, u"MS Shell Dlg");
    EXPECT_EQ(t->fontPoints, 8);
    const struct {
        int id;
        platform::ControlKind kind;
        int32_t x, y, width, height;
        std::u16string text;
    } controls[] = {
        {1003, platform::ControlKind::Static, 7, 7, 172, 8, u"靜態的"},
        {1001, platform::ControlKind::Edit, 38, 18, 111, 14, u""},
        {1004, platform::ControlKind::Static, 7, 38, 172, 8, u"靜態的"},
        {1002, platform::ControlKind::Edit, 38, 49, 111, 14, u""},
        {1006, platform::ControlKind::Static, 7, 70, 172, 19, u"靜態的"},
        {1, platform::ControlKind::DefPushButton, 39, 96, 50, 14, u"ＯＫ"},
        {2, platform::ControlKind::PushButton, 97, 96, 50, 14, u"取消"},
    };
    // Controls are compared by position, so their order matters as well as their contents, and the
    // equal count keeps the index in range.
    ASSERT_EQ(t->controls.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        const platform::DialogControl& c = t->controls[i];
        EXPECT_EQ(c.id, controls[i].id);
        EXPECT_EQ(c.kind, controls[i].kind);
        EXPECT_EQ(c.x, controls[i].x);
        EXPECT_EQ(c.y, controls[i].y);
        EXPECT_EQ(c.width, controls[i].width);
        EXPECT_EQ(c.height, controls[i].height);
        EXPECT_EQ(c.text, controls[i].text);
    }
    // Masking before comparing demands all three bits and leaves the edits free to carry other
    // styles.
    const uint32_t edit = platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_AUTOHSCROLL;
    EXPECT_EQ(t->controls[1].style & edit, edit);
    EXPECT_EQ(t->controls[3].style & edit, edit);
    EXPECT_EQ(t->controls[0].style & platform::SS_CENTER, platform::SS_CENTER);
}

}  // namespace
