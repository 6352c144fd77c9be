/*
 * Feeds a table of values to FormPrintedDigits and compares the frame chosen for each place: base
 * plus digit, or -1 for a blank place, with the field as wide as the vector passed in.
 */
#include "game/screens/sliding_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(FormPrintedDigitsTest, PrintsRightAlignedWithBlankPlacesHidden) {
    struct Case {
        int32_t value, base;
        std::vector<int32_t> frames;
    };
    const Case cases[] = {
        {7, 0, {-1, 7}},                          // " 7"
        {0, 0, {-1, 0}},                          // " 0"
        {98, 20, {-1, 29, 28}},                   // " 98"
        {1234, 10, {-1, -1, 11, 12, 13, 14}},     // "  1234"
        {1000, 30, {39, 39, 39}},                 // too wide: all nines, not "100"
        {1234567, 10, {19, 19, 19, 19, 19, 19}},  // not "123456"
        {-5, 20, {-1, -1, 20}},                   // no minus: 0
    };
    for (const Case& c : cases) {
        // The 99 matches no expected frame, so a place left unwritten fails the comparison.
        std::vector<int32_t> frames(c.frames.size(), 99);
        FormPrintedDigits(c.value, c.base, frames);
        EXPECT_EQ(frames, c.frames) << c.value;
    }
}

}  // namespace
