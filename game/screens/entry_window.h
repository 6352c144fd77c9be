#pragma once
// EntryWindow: the new-game entry screen, task 85. It collects what a new game needs in four pages:
// the two names (typed in the name-entry dialog), the daughter's birthday and blood type, the
// father's age and birthday, and a summary to confirm. The script drives it through the game
// commands of window 85: show (fade in), run (the root task waits until the window is idle again),
// hide with end (fade out). On confirmation it sets $RESULT to 1 and writes $Name1, $Name2, $Blood,
// $BirthY, $BirthM, $BirthD, $FBirthY, $FBirthM and $FBirthD in that order; when the player gives up
// on the names it sets $RESULT to 0 and writes nothing else. What was entered stays in the window
// from one run to the next.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/ui/game_window.h"
#include "game/ui/local_spd_bank.h"
#include "game/ui/sprite_group.h"
#include "game/ui/text_label.h"

class EntryWindow : public TGameWindow {
  public:
    static constexpr int32_t kTaskId = 85;
    // Steps: idle, fades and the end, then one step per page.
    enum Step : int {
        kStepIdle = 0,
        kStepFadeIn = 1,
        kStepFadeOut = 2,
        kStepEnd = 3,
        kStepNames = 4,
        kStepDaughter = 5,
        kStepFather = 6,
        kStepSummary = 7
    };
    // The daughter is ten in April 1440: born in 1430 from April on, in 1431 before.
    static constexpr int32_t kBirthYearLate = 1430;
    static constexpr int32_t kBirthYearEarly = 1431;
    static constexpr int32_t kGameStartYear = 1440;
    static constexpr int32_t kFatherAgeMin = 20;
    static constexpr int32_t kFatherAgeMax = 99;

    EntryWindow();
    ~EntryWindow() override;

    // Loads the art, builds the pages, sets the defaults and reads the script's texts; idle, hidden.
    bool Start() override;
    // Gives back the art.
    void End() override;
    void Update() override;
    void Draw() override;

    // The texts read again, then the fade in; taken at any time.
    bool RequestShow(int32_t argument) override;
    // The names page; refused unless idle.
    bool RequestRun() override;
    // The fade out, then idle and hidden (end false) or the end; refused unless idle.
    bool RequestHide(bool end) override;

    // Days of a month of the daughter's birth year (never a leap year) and of the father's.
    static int32_t DaughterMonthDays(int32_t month);
    static int32_t FatherMonthDays(int32_t year, int32_t month);

    // What the window holds.
    int32_t GetPage() const { return page_; }
    int32_t GetField() const { return field_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetNavCursor() const { return navCursor_; }
    bool IsQuitDialogShown() const { return quitShown_; }
    bool IsVisible() const { return visible_; }
    float GetFade() const { return fade_; }
    const std::u16string& GetName1() const { return name1_; }
    const std::u16string& GetName2() const { return name2_; }
    int32_t GetBirthYear() const { return birthYear_; }
    int32_t GetBirthMonth() const { return birthMonth_; }
    int32_t GetBirthDay() const { return birthDay_; }
    int32_t GetBlood() const { return blood_; }
    int32_t GetFatherAge() const { return fatherAge_; }
    int32_t GetFatherYear() const { return fatherYear_; }
    int32_t GetFatherMonth() const { return fatherMonth_; }
    int32_t GetFatherDay() const { return fatherDay_; }
    // The summary's texts: daughter's birthday, blood type, father's birthday, father's age.
    const std::u16string& GetSummaryText(int32_t n) const { return summary_[static_cast<size_t>(n)]; }
    SpriteGroup& GetNamesGroup() { return namesPage_; }
    SpriteGroup& GetDaughterGroup() { return daughterPage_; }
    SpriteGroup& GetFatherGroup() { return fatherPage_; }
    SpriteGroup& GetSummaryGroup() { return summaryPage_; }
    SpriteGroup& GetQuitGroup() { return quitDialog_; }
    TextLabel& GetLabel() { return label_; }

  private:
    // Which number a number field edits.
    enum class NumberField { DaughterMonth, DaughterDay, FatherTens, FatherUnits, FatherMonth, FatherDay };

    void ReadTexts();
    void DeriveValues();
    void Refresh();
    void RefreshDaughter();
    void RefreshFather();
    void RefreshSummary();
    void RefreshYesNo(SpriteGroup& group, size_t yes, size_t no);

    void FadeIn();
    void FadeOut();
    void UpdateNames();
    void UpdateDaughter();
    void UpdateFather();
    void UpdateSummary();

    // Sets the field, cursor 0, refreshes, goes to the input substep and wakes the pointer.
    void EnterField(int32_t field, int substep);
    // One frame of a number field: answers 1 when confirmed, -1 when cancelled, else 0.
    int UpdateNumberField(NumberField which, UiItem& spinner);
    void StepNumber(NumberField which, int32_t direction);
    // One frame of a Yes/No question (the quit dialog, the summary): answers 0 Yes, 1 No, 2 a cancel,
    // -1 nothing decided.
    int UpdateYesNo(SpriteGroup& group, size_t yes, size_t no);
    // Which navigation button the pointer is over: 0 back, 1 next, -1 neither.
    int32_t NavigationUnderPointer(SpriteGroup& page, size_t back, size_t next);
    // The navigation buttons of a page, reached from its last field: `field` is the buttons' own
    // field. EnterButtons puts the cursor on Next and goes to the given substep; UpdateButtonKeys is
    // one frame there (left or right switches the button, a cancel goes to `cancelSubstep`).
    void EnterButtons(int32_t field, int substep);
    void UpdateButtonKeys(int cancelSubstep);
    // The buttons at the end of a page's frame, from any field: the pointer moves the cursor; answers
    // 1 for a decide on Next (only from the buttons' field), 0 for a decide on Back, else -1.
    int UpdateButtons(SpriteGroup& page, size_t back, size_t next, int32_t buttonsField);
    // The name dialog, modal, filled with the names and the script's texts: OK takes the names.
    bool RunNameDialog();
    void WriteResults();
    void WriteQuit();

    LocalSpdBank bank_;
    SpriteGroup namesPage_;
    SpriteGroup daughterPage_;
    SpriteGroup fatherPage_;
    SpriteGroup summaryPage_;
    SpriteGroup quitDialog_;
    TextLabel label_;

    int32_t page_ = kStepNames;
    int32_t field_ = 0;
    int32_t cursor_ = -1;
    int32_t navCursor_ = -1;
    bool quitShown_ = false;
    bool visible_ = false;
    bool endFlag_ = false;
    float fade_ = 0.0f;
    std::u16string name1_;
    std::u16string name2_;
    int32_t birthYear_ = kBirthYearLate;
    int32_t birthMonth_ = 4;
    int32_t birthDay_ = 1;
    int32_t blood_ = 0;
    int32_t fatherAge_ = kFatherAgeMin;
    int32_t fatherYear_ = kGameStartYear - kFatherAgeMin;
    int32_t fatherMonth_ = 1;
    int32_t fatherDay_ = 1;
    // "RESOURCE_TEXT" entries 0 (quit question), 1 (date format), 2, 3, 8 (dialog labels and note),
    // 4, 5 (dialog buttons).
    std::u16string quitQuestion_;
    std::u16string dateFormat_;
    std::u16string dialogText1_;
    std::u16string dialogText2_;
    std::u16string dialogText3_;
    std::u16string okText_;
    std::u16string cancelText_;
    std::array<std::u16string, 4> summary_;
};
