// The dialog template table: the controls, their order, tab stops and the unit conversion.
#include "ui/dialog_layout.h"
#include "ui/resource_ids.h"

#include <gtest/gtest.h>

#include <set>

namespace faldrane::ui {
namespace {

TEST(DialogLayout, HoldsThirtyOneControlsInTemplateOrder) {
    auto controls = mainDialogControls();
    ASSERT_EQ(controls.size(), 31u);
    const int order[] = {
        IDC_GAMELIST, IDC_ADD,        IDC_REMOVE,    IDC_SORT,  IDC_MOVE,        IDC_SAVE,     IDC_REMEMBER,
        IDC_TITLE,    IDC_MODE21,     IDC_SRAM,      IDC_PAL,   IDC_SCROLLADDR,  IDC_FILENAME, IDC_GAMESIZE,
        IDC_TOTALLABEL, IDC_TOTAL,    IDC_STATIC,    IDC_SCALE, IDC_OFFSET,      IDC_STATIC,   IDC_STATIC,
        IDC_STATIC,   IDC_MORE,       IDC_STATIC,    IDC_16BIT, IDC_SCROLLADDR2, IDC_STATIC,   IDC_DIFFERENCE,
        IDC_EXTRA,    IDC_EXTRALABEL, IDC_QUICKBUILD};
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i].id, order[i]) << "position " << i;
}

TEST(DialogLayout, KindsDecideTabStopsBordersAndGroups) {
    int kept = 0;
    std::set<int> ids;
    for (const ControlTemplate& c : mainDialogControls()) {
        SCOPED_TRACE(c.id);
        if (c.kept) ++kept;
        if (c.id != IDC_STATIC) {
            EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
        }
        bool tabStop = c.kind == ControlKind::ListBox || c.kind == ControlKind::PushButton ||
                       c.kind == ControlKind::CheckBox || c.kind == ControlKind::Edit;
        EXPECT_EQ((c.styles & STYLE_TABSTOP) != 0, tabStop);
        if (c.kind == ControlKind::Edit) {
            EXPECT_EQ(c.styles & (STYLE_BORDER | STYLE_AUTOHSCROLL), STYLE_BORDER | STYLE_AUTOHSCROLL);
        }
        if (c.kind == ControlKind::Static) {
            EXPECT_NE(c.styles & STYLE_GROUP, 0u);
        }
        EXPECT_EQ((c.styles & STYLE_DISABLED) != 0, c.id == IDC_PAL);
        EXPECT_LE(c.x + c.w, mainDialogTemplate().width);
        EXPECT_LE(c.y + c.h, mainDialogTemplate().height);
    }
    EXPECT_EQ(kept, 21);
}

TEST(DialogLayout, FindsControlsAndTheirFacts) {
    struct Case {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, w, h;
    } cases[] = {
        {IDC_GAMELIST, ControlKind::ListBox, "", 3, 4, 148, 121},
        {IDC_QUICKBUILD, ControlKind::PushButton, "!!", 106, 156, 10, 10},
        {IDC_MOVE, ControlKind::UpDown, "", 140, 130, 11, 16},
        {IDC_16BIT, ControlKind::CheckBox, "16 bits", 285, 104, 37, 10},
        {IDC_EXTRALABEL, ControlKind::Static, "Even more settings", 219, 138, 61, 8},
    };
    for (const Case& c : cases) {
        const ControlTemplate* t = findControl(c.id);
        ASSERT_NE(t, nullptr) << c.id;
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->text, c.text);
        EXPECT_EQ(t->x, c.x);
        EXPECT_EQ(t->y, c.y);
        EXPECT_EQ(t->w, c.w);
        EXPECT_EQ(t->h, c.h);
    }
    EXPECT_EQ(findControl(IDC_STATIC), nullptr);
    EXPECT_EQ(findControl(4242), nullptr);
    EXPECT_EQ(findControl(IDC_ADD)->iconId, IDI_ADD);
    EXPECT_EQ(findControl(IDC_REMOVE)->iconId, IDI_REMOVE);
}

TEST(DialogLayout, DialogUnitsScaleWithTheFont) {
    struct Case {
        int avgWidth, height;
        int x, y, w, h;
        PixelRect expected;
    } cases[] = {
        {6, 13, 334, 185, 0, 0, {501, 301, 0, 0}}, // 8 point MS Sans Serif at 96 dpi
        {4, 8, 3, 4, 148, 121, {3, 4, 148, 121}},  // one unit per pixel
        {7, 15, 1, 1, 2, 3, {2, 2, 4, 6}},         // rounding half up
        {12, 26, 334, 185, 10, 10, {1002, 601, 30, 33}},
    };
    for (const Case& c : cases) {
        PixelRect r = dialogUnitsToPixels(c.x, c.y, c.w, c.h, c.avgWidth, c.height);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

} // namespace
} // namespace faldrane::ui
