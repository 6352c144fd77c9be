#pragma once
// MenuDwarf: the task that shows the script's choice menu (JobCode 3), takes the cursor keys, the
// decide and cancel buttons and the mouse, and acts on the chosen unit: $SELECT, a jump or a call of
// the menu's thread. Its fields are the look of every menu (where the block of choices stands, the
// size of a choice, the text colours of the three choice states, four panel colours and the pictures
// drawn with the panels or around the whole menu); the script's appearance commands set them and
// they are saved with the game.
//
// Choice states: 0 the highlighted choice (the cursor), 1 a normal choice, 2 a choice the left
// button is pressed on while it is not the cursor. A text choice is drawn as its panel pictures,
// panel 3, the panel of its state and the text of its state; a picture choice as its fourth picture
// and the picture of its state. The cancel choice is never drawn.
//
//   ImageDef           a list of owned pictures, each placed by a placement code and an offset.
//   TMenuChoiceVisual  the sprites that draw one text choice, built each time a menu opens.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/display/color_box.h"
#include "graphics/display/layer_container.h"
#include "graphics/pixels/geometry.h"
#include "graphics/text/text_style.h"
#include "script/ui/widget.h"
#include "script/vm/dwarf.h"
#include "sound_input/sound/static_sound.h"

class Menu;
class MenuUnit;
class TSpriteObject;
class TStateArchive;
class TTextSprite;
class Thread;

class ImageDef {
  public:
    // The count is saved in one byte.
    static constexpr size_t kMaxEntries = 255;

    struct Entry {
        int32_t Align = 0;
        int32_t OffsetX = 0;
        int32_t OffsetY = 0;
        TSpriteObject* Sprite = nullptr;  // owned
    };

    ImageDef() = default;
    ~ImageDef();
    ImageDef(const ImageDef&) = delete;
    ImageDef& operator=(const ImageDef&) = delete;

    // Every picture given back to its bank and deleted; the list emptied.
    void Clear();
    // Section "ImageDef": "Size" (one byte), then per entry Align, Offset X and Offset Y as 16-bit
    // values and the picture in the sprite-object form. Loading replaces the list.
    void Serialize(TStateArchive& archive);
    // Appends every picture to the layer list.
    void RegisterDraw(TLayerContainer::Layer& layer) const;
    // Takes the picture; false (the picture deleted) once the list holds kMaxEntries, which is all
    // a save can hold.
    bool Add(int32_t align, int32_t x, int32_t y, std::unique_ptr<TSpriteObject> sprite);
    // The list replaced by copies of the other's pictures (a picture kind that cannot be copied is
    // left out).
    void CopyFrom(const ImageDef& other);
    // Each picture at AlignPlacement(its code, its size, rect) plus its offset.
    void Place(const TRect& rect);
    // Every picture's screen area marked for redrawing.
    void Invalidate() const;

    size_t Size() const { return entries_.size(); }
    const Entry& At(size_t i) const { return entries_[i]; }

  private:
    std::vector<Entry> entries_;
};

// The sprites of one text choice: one text per state, one panel per state plus the panel under
// every state, and copies of the four panel picture lists. A picture choice gets an empty visual.
class TMenuChoiceVisual {
  public:
    static constexpr size_t kStates = 3;
    static constexpr size_t kPanels = 4;

    TMenuChoiceVisual();
    ~TMenuChoiceVisual();

    bool IsEmpty() const { return texts[0] == nullptr; }
    void Invalidate() const;

    std::array<std::unique_ptr<TTextSprite>, kStates> texts;
    std::array<TColorBox, kPanels> panels;
    std::array<ImageDef, kPanels> pictures;
};

class MenuDwarf : public Dwarf, public TWidgetListener {
  public:
    static constexpr int32_t kJobCode = 3;
    // A panel or menu picture that cannot be made.
    static constexpr int32_t kWarningImage = 0x1002;
    // Released bits that decide and cancel; the cursor keys.
    static constexpr uint32_t kDecideMask = 0x10000010;
    static constexpr uint32_t kCancelMask = 0x20000020;
    static constexpr uint32_t kUpBit = 0x1;
    static constexpr uint32_t kDownBit = 0x2;
    // Open's flags: take input without holding the thread; only show.
    static constexpr int32_t kFlagNoHold = 1;
    static constexpr int32_t kFlagShowOnly = 2;
    // Skip-suspend bit held while a menu is open.
    static constexpr int32_t kSkipSuspendBit = 1;
    static constexpr size_t kTextStates = 3;
    static constexpr size_t kPanels = 4;

    MenuDwarf();
    ~MenuDwarf() override;
    int32_t JobCode() const override { return kJobCode; }
    bool Transient() const override { return false; }
    bool CoreOwned() const override { return true; }
    // Lays the choices out, releases the core's hold and resets the input manager's pad states.
    void OnStart() override;
    bool OnUpdate() override;
    // Not blocking, finished, every choice redrawn, no menu, the font deleted, skipping allowed again.
    void Finish() override;

    // The cursor and decide sounds named by "SeOn" and "SeDecide" of "Q8Setting", through the
    // resource manager's sound factory.
    virtual void LoadSounds();
    // SetDefaults, then both sounds deleted.
    virtual void ReleaseAll();
    // Every look field to its default, no pictures, not blocking and finished, the font deleted.
    virtual void SetDefaults();
    // Binds the thread and the menu and prepares every choice's sprites (see the .cpp). flags bit 0:
    // takes input without holding the thread; bit 1: only shown; neither: takes input and holds the
    // thread until a choice is made. The return-point id is what a call choice pushes.
    virtual void Open(Thread* thread, Menu* menu, int32_t returnPointId, int32_t flags);
    // $SELECT := -1, then Finish.
    virtual void Close();
    // Play the sound at the sound-effect volume unless effects are muted.
    virtual void PlayCursorSound();
    virtual void PlayDecideSound();
    // Section "MenuDwarf"; loading builds the text style again.
    void Serialize(TStateArchive& archive) override;

    // Widget events of the choices' hit areas: a left click decides that choice.
    void OnWidgetEvent(int32_t id, int32_t event, int32_t argument) override;

    // ---- the look, as the appearance commands set it ----
    void SetDepth(int32_t depth) { depth_ = depth; }
    void SetMenuPlacement(int32_t align, int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    void SetGap(int32_t gap) { gap_ = gap; }
    void SetTextPlacement(int32_t align, int32_t x, int32_t y);
    // State 0-2; others do nothing.
    void SetTextColors(int32_t state, uint32_t colour, uint32_t backColour);
    // Panel 0-3; others do nothing.
    void SetPanel(int32_t panel, uint32_t colour, int32_t blend);
    void SetFont(std::u16string_view face) { font_ = std::u16string(face); }
    void SetTextSize(int32_t size) { textSize_ = static_cast<int16_t>(size); }
    void SetTextAttrBit(uint32_t bit, bool on);
    // Nothing for a panel outside 0-3 or an empty specifier; a picture that cannot be made raises
    // warning 0x1002 with the specifier and adds nothing. Otherwise its opacity := blend and it joins
    // the panel's (or the menu's own) list.
    void AddPanelImage(int32_t panel, std::u16string_view spec, int32_t align, int32_t x, int32_t y,
                       int32_t blend);
    void AddMenuImage(std::u16string_view spec, int32_t align, int32_t x, int32_t y, int32_t blend);
    // Every panel colour 0xFF000000 with blend 0, and no panel pictures.
    void ClearPanels();
    void ClearMenuImages() { menuImages_.Clear(); }

    // ---- what tests and the core read ----
    Menu* GetMenu() const { return menu_; }
    int32_t GetDepth() const { return depth_; }
    int32_t GetMenuAlign() const { return menuAlign_; }
    int32_t GetMenuX() const { return menuX_; }
    int32_t GetMenuY() const { return menuY_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetGap() const { return gap_; }
    int32_t GetTextAlign() const { return textAlign_; }
    int32_t GetTextX() const { return textX_; }
    int32_t GetTextY() const { return textY_; }
    uint32_t GetTextColor(size_t state) const { return textCol_[state]; }
    uint32_t GetTextBackColor(size_t state) const { return textBkCol_[state]; }
    int32_t GetTextBlend(size_t state) const { return textBlend_[state]; }
    const std::u16string& GetFont() const { return font_; }
    uint32_t GetTextAttr() const { return textAttr_; }
    int32_t GetTextSize() const { return textSize_; }
    uint32_t GetPanelColor(size_t panel) const { return panels_[panel].color; }
    int32_t GetPanelBlend(size_t panel) const { return panels_[panel].blend; }
    const ImageDef& GetPanelImages(size_t panel) const { return panelImages_[panel]; }
    const ImageDef& GetMenuImages() const { return menuImages_; }
    const TTextStyle& GetTextStyle() const { return style_; }
    bool TakesInput() const { return takesInput_; }
    int32_t GetReturnPointId() const { return returnPointId_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetDecided() const { return decided_; }
    int32_t GetChoiceWidth() const { return choiceWidth_; }
    int32_t GetChoiceHeight() const { return choiceHeight_; }
    // The block of text choices as the last layout placed it.
    const TRect& GetBlockRect() const { return block_; }
    TStaticSound* GetCursorSound() const { return cursorSound_.get(); }
    TStaticSound* GetDecideSound() const { return decideSound_.get(); }

  private:
    struct Panel {
        uint32_t color = 0;
        int32_t blend = 0;
    };

    // Builds the font from Font (or the "Font" setting), TextAttr (plus 0x100 while "TextBold" is
    // on) and TextSize.
    void BuildTextStyle();
    // Deletes each unit's old visual and builds a new one.
    void BuildVisuals();
    void Layout();
    // The keys move the cursor; the hit areas take the frame's input; the mouse places the cursor;
    // decide and cancel choose. True when a choice was decided.
    bool TakeInput();
    // Cursor key search: one step up (-1) or down (+1), skipping the cancel choice.
    void MoveCursor(int32_t step);
    // Acts on the decided unit.
    void Decide();
    // The drawing state of unit i.
    int32_t StateOf(int32_t index, MenuUnit& unit) const;
    void RegisterDraw();
    // Takes out of the screen's own layers what an earlier pass of this host frame registered there
    // (those layers are emptied once per host frame, not per pass of the core's loop).
    void ForgetScreenDraws();
    void AddImageTo(ImageDef& list, std::u16string_view spec, int32_t align, int32_t x, int32_t y,
                    int32_t blend);
    // Every picture, text and hit area of the menu marked for redrawing.
    void Refresh();
    void PlaySound(TStaticSound* sound);

    Menu* menu_ = nullptr;
    std::unique_ptr<TStaticSound> cursorSound_;
    std::unique_ptr<TStaticSound> decideSound_;
    int32_t depth_ = 250;
    int32_t menuAlign_ = 0;
    int32_t menuX_ = 0;
    int32_t menuY_ = -40;
    int32_t width_ = 1600;
    int32_t height_ = 150;
    int32_t gap_ = 50;
    int32_t textAlign_ = 0;
    int32_t textX_ = 0;
    int32_t textY_ = 0;
    std::array<uint32_t, kTextStates> textCol_{};
    std::array<uint32_t, kTextStates> textBkCol_{};
    std::array<int32_t, kTextStates> textBlend_{};
    std::u16string font_;
    uint32_t textAttr_ = 0x220;
    int16_t textSize_ = 24;
    std::array<Panel, kPanels> panels_{};
    std::array<ImageDef, kPanels> panelImages_;
    ImageDef menuImages_;
    int32_t returnPointId_ = 0;
    bool takesInput_ = false;
    TTextStyle style_;
    int32_t choiceWidth_ = 0;
    int32_t choiceHeight_ = 0;
    int32_t cursor_ = -1;
    int32_t decided_ = -1;
    TRect block_;
    // The screen layer and the objects the menu last put into it.
    TLayerContainer::Layer* screenLayer_ = nullptr;
    std::vector<TGraphicObject*> screenDrawn_;
};
