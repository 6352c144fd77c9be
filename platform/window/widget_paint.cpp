/*
 * Draws frames and buttons on a canvas with the current text painter, and breaks text into lines
 * by measured width. Both drawing functions narrow the canvas clip around their text and then
 * restore it, so they can be called under a clip the caller has set.
 */
#include "platform/window/widget_paint.h"

#include <algorithm>

namespace platform::widget {

void DrawFrame(Canvas& canvas, const Rect& outer, int32_t edge, int32_t captionHeight,
               std::u16string_view caption) {
    canvas.Fill(outer, kFace);
    if (edge > 0) {
        canvas.Fill({outer.left, outer.top, outer.right, outer.top + edge + captionHeight}, kFrameFill);
        canvas.Fill({outer.left, outer.top, outer.left + edge, outer.bottom}, kFrameFill);
        canvas.Fill({outer.right - edge, outer.top, outer.right, outer.bottom}, kFrameFill);
        canvas.Fill({outer.left, outer.bottom - edge, outer.right, outer.bottom}, kFrameFill);
        canvas.Frame(outer, kFrameEdge);
    }
    if (captionHeight <= 0) return;
    Rect bar{outer.left + edge, outer.top + edge, outer.right - edge, outer.top + edge + captionHeight};
    canvas.Fill(bar, kCaption);
    const TextPainter& painter = CurrentTextPainter();
    Rect saved = canvas.Clip();
    // Intersected with the saved clip, since setting the bar alone could widen the area the caller
    // allowed.
    canvas.SetClip({std::max(bar.left, saved.left), std::max(bar.top, saved.top),
                    std::min(bar.right, saved.right), std::min(bar.bottom, saved.bottom)});
    // Centred vertically: a 20-pixel bar and a 13-pixel line leave 3 pixels above.
    painter.Draw(canvas, bar.left + 4, bar.top + (bar.Height() - painter.LineHeight()) / 2, caption,
                 kCaptionText);
    canvas.SetClip(saved);
}

void DrawButton(Canvas& canvas, const Rect& rect, std::u16string_view text, const ButtonLook& look) {
    canvas.Fill(rect, look.pressed ? kButtonPressed : kButtonFace);
    canvas.Frame(rect, look.isDefault || look.focused ? kText : kButtonEdge);
    if (look.isDefault || look.focused) {
        canvas.Frame({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, kButtonEdge);
    }
    if (look.focused)
        canvas.DottedFrame({rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3}, kText);
    const TextPainter& painter = CurrentTextPainter();
    // A pressed button moves its text one pixel right and down. With a width of 80 and text of 30,
    // x is 25 from the left edge, or 26 when pressed.
    int32_t shift = look.pressed ? 1 : 0;
    int32_t x = rect.left + (rect.Width() - painter.Measure(text)) / 2 + shift;
    int32_t y = rect.top + (rect.Height() - painter.LineHeight()) / 2 + shift;
    Rect saved = canvas.Clip();
    // One pixel inside the outline, so text wider than the button is cut at both ends without
    // overwriting the border.
    canvas.SetClip({std::max(rect.left + 1, saved.left), std::max(rect.top + 1, saved.top),
                    std::min(rect.right - 1, saved.right), std::min(rect.bottom - 1, saved.bottom)});
    painter.Draw(canvas, x, y, text, look.enabled ? kText : kDisabledText);
    canvas.SetClip(saved);
}

std::vector<std::u16string> WrapText(const TextPainter& painter, std::u16string_view text, int32_t width) {
    std::vector<std::u16string> lines;
    std::u16string line;
    auto flush = [&] {
        lines.push_back(line);
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u == u'\r') continue;
        if (u == u'\n') {
            flush();
            continue;
        }
        line.push_back(u);
        // A single unit wider than the limit stays on its own line; breaking before it would only
        // emit an empty one. It also keeps size() - 2 below from wrapping. A width of 0 or less
        // turns wrapping off.
        if (width <= 0 || painter.Measure(line) <= width || line.size() == 1) continue;
        // Too wide: break at the last space, or before this unit.
        size_t space = line.find_last_of(u' ', line.size() - 2);
        // A space at index 0 is no break point, as it would leave an empty line. With 6-pixel
        // cells and width 30, "ab cde" measures 36: "ab" is flushed and "cde" carries on.
        if (space != std::u16string::npos && space > 0) {
            std::u16string rest = line.substr(space + 1);
            line.resize(space);
            flush();
            line = rest;
        } else {
            line.pop_back();
            flush();
            line.push_back(u);
        }
    }
    // Empty text still yields one empty line, while a trailing line break adds none: "a\n" gives
    // just "a".
    if (!line.empty() || lines.empty()) flush();
    return lines;
}

}  // namespace platform::widget
