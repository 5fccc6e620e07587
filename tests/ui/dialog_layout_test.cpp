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

// A text wider than its place widens a control that may grow, away from its aligned edge; a
// narrower one, or a control that may not grow, keeps the template's place.
TEST(DialogLayout, ControlsGrowToTheirTextAwayFromTheirAlignedEdge) {
    const PixelRect place{100, 50, 40, 12};
    struct Case {
        int id;
        int textWidth;
        PixelRect placed;
    } cases[] = {
        {IDC_TOTALLABEL, 60, {100, 50, 60, 12}}, // left-aligned label: to the right
        {IDC_GAMESIZE, 60, {80, 50, 60, 12}},    // right-aligned label: to the left
        {IDC_REMEMBER, 55, {100, 50, 55, 12}},   // check box with its text on the right
        {IDC_16BIT, 60, {100, 50, 40, 12}},      // check box with its text on the left
        {IDC_TITLE, 60, {100, 50, 40, 12}},      // an edit
        {IDC_FILENAME, 60, {100, 50, 40, 12}},   // the file name gives way instead
        {IDC_TOTALLABEL, 30, {100, 50, 40, 12}}, // a short text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.textWidth));
        PixelRect r = fittedRect(*findControl(c.id), place, 0, 0, c.textWidth);
        EXPECT_EQ(r.x, c.placed.x);
        EXPECT_EQ(r.y, c.placed.y);
        EXPECT_EQ(r.w, c.placed.w);
        EXPECT_EQ(r.h, c.placed.h);
    }
    // Grown with the window first: the total keeps its distance to the right and bottom edges.
    PixelRect total = fittedRect(*findControl(IDC_TOTAL), place, 30, 20, 60);
    EXPECT_EQ(total.x, 110);
    EXPECT_EQ(total.y, 70);
    EXPECT_EQ(total.w, 60);
}

TEST(DialogLayout, TheFileNameGivesWayToAWideGameSize) {
    const PixelRect name{10, 5, 100, 8};
    struct Case {
        PixelRect size;
        int width; // of the name
    } cases[] = {
        {{112, 5, 30, 8}, 100}, // the size within its template width of 30: the name stays
        {{90, 5, 52, 8}, 77},   // wider: the name ends 3 pixels before it
        {{5, 5, 137, 8}, 0},    // as wide as the row: no name left
    };
    for (const Case& c : cases) {
        PixelRect r = fileNameBesideSize(name, c.size, 30, 3);
        EXPECT_EQ(r.x, name.x);
        EXPECT_EQ(r.w, c.width) << c.size.x;
    }
}

} // namespace
} // namespace faldrane::ui
