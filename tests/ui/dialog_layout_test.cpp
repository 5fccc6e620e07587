// The dialog template table's own rules and the unit conversion; what the controls show is
// checked on the real windows (qt_window_test, win32 window_test).
#include "ui/dialog_layout.h"
#include "ui/resource_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace faldrane::ui {
namespace {

TEST(DialogLayout, IdsAreUniqueAndEveryControlLiesInsideTheDialog) {
    std::set<int> ids;
    for (const ControlTemplate& c : mainDialogControls()) {
        SCOPED_TRACE(c.id);
        if (c.id != IDC_STATIC) {
            EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
        }
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + c.w, mainDialogTemplate().width);
        EXPECT_LE(c.y + c.h, mainDialogTemplate().height);
    }
}

TEST(DialogLayout, DialogUnitsScaleWithTheFont) {
    struct Case {
        int avgWidth, height; // of the dialog font, in pixels
        PixelRect units, pixels;
    } cases[] = {
        // 8 point MS Sans Serif at 96 dpi
        {.avgWidth = 6, .height = 13, .units = {334, 185, 0, 0}, .pixels = {501, 301, 0, 0}},
        // one unit per pixel
        {.avgWidth = 4, .height = 8, .units = {3, 4, 148, 121}, .pixels = {3, 4, 148, 121}},
        // rounding half up
        {.avgWidth = 7, .height = 15, .units = {1, 1, 2, 3}, .pixels = {2, 2, 4, 6}},
        {.avgWidth = 12, .height = 26, .units = {334, 185, 10, 10}, .pixels = {1002, 601, 30, 33}},
    };
    for (const Case& c : cases) {
        const PixelRect& u = c.units;
        PixelRect r = dialogUnitsToPixels(u.x, u.y, u.w, u.h, c.avgWidth, c.height);
        SCOPED_TRACE(std::to_string(c.avgWidth) + " x " + std::to_string(c.height));
        EXPECT_EQ(r.x, c.pixels.x);
        EXPECT_EQ(r.y, c.pixels.y);
        EXPECT_EQ(r.w, c.pixels.w);
        EXPECT_EQ(r.h, c.pixels.h);
    }
}

} // namespace
} // namespace faldrane::ui
