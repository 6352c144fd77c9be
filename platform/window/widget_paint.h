#pragma once
// The look of the window system's own boxes and dialogs: frame, caption bar, buttons, text wrapping.
// Shared by the message box and the dialog host; nothing outside platform/ includes this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/text_painter.h"

namespace platform::widget {

inline constexpr uint32_t kFace = 0xFFF0F0F0;
inline constexpr uint32_t kFrameEdge = 0xFF404040;
inline constexpr uint32_t kFrameFill = 0xFFD4D0C8;
inline constexpr uint32_t kCaption = 0xFF2B579A;
inline constexpr uint32_t kCaptionText = 0xFFFFFFFF;
inline constexpr uint32_t kText = 0xFF000000;
inline constexpr uint32_t kDisabledText = 0xFF8C8C8C;
inline constexpr uint32_t kButtonFace = 0xFFE1E1E1;
inline constexpr uint32_t kButtonPressed = 0xFFC4C4C4;
inline constexpr uint32_t kButtonEdge = 0xFF707070;
inline constexpr uint32_t kEditFace = 0xFFFFFFFF;
inline constexpr uint32_t kEditEdge = 0xFF7A7A7A;
inline constexpr uint32_t kSelection = 0xFF3370CC;
inline constexpr uint32_t kSelectionText = 0xFFFFFFFF;

struct ButtonLook {
    bool isDefault = false;
    bool focused = false;
    bool pressed = false;
    bool enabled = true;
};

// Draws a window frame with the given thickness and, when captionHeight > 0, a caption bar with its text.
void DrawFrame(Canvas& canvas, const Rect& outer, int32_t edge, int32_t captionHeight,
               std::u16string_view caption);
// Draws a push button with its text centred.
void DrawButton(Canvas& canvas, const Rect& rect, std::u16string_view text, const ButtonLook& look);
// Splits text into lines at line breaks and where a line would pass `width` (at the last space when
// there is one, else at the unit that does not fit).
std::vector<std::u16string> WrapText(const TextPainter& painter, std::u16string_view text, int32_t width);

}  // namespace platform::widget
