// The main window as a user meets it, written out here rather than taken from the layout table:
// each control with an id, its text and its place in dialog units, and the tab order. The Qt
// and the Win32 window tests check their real windows against these.
#pragma once

#include "ui/resource_ids.h"

#include <array>

namespace faldrane::test {

struct ControlFact {
    int id;
    const char* text; // null: none of its own (an edit, an icon, a text set at run time)
    int x, y, w, h;
};

inline constexpr std::array<ControlFact, 25> kMainDialogControls = {{
    {.id = ui::IDC_GAMELIST, .text = nullptr, .x = 3, .y = 4, .w = 148, .h = 121},
    {.id = ui::IDC_ADD, .text = nullptr, .x = 4, .y = 131, .w = 17, .h = 15},
    {.id = ui::IDC_REMOVE, .text = nullptr, .x = 24, .y = 131, .w = 17, .h = 15},
    {.id = ui::IDC_SORT, .text = "Sort", .x = 115, .y = 131, .w = 23, .h = 15},
    {.id = ui::IDC_MOVE, .text = nullptr, .x = 140, .y = 130, .w = 11, .h = 16},
    {.id = ui::IDC_SAVE, .text = "Save...", .x = 58, .y = 152, .w = 45, .h = 15},
    {.id = ui::IDC_REMEMBER, .text = "Remember list", .x = 57, .y = 171, .w = 60, .h = 10},
    {.id = ui::IDC_CLEANTITLES, .text = "Clean titles", .x = 4, .y = 171, .w = 50, .h = 10},
    {.id = ui::IDC_TITLE, .text = nullptr, .x = 164, .y = 11, .w = 160, .h = 12},
    {.id = ui::IDC_MODE21, .text = "Mode 21", .x = 164, .y = 30, .w = 44, .h = 10},
    {.id = ui::IDC_SRAM, .text = "SRAM", .x = 164, .y = 55, .w = 37, .h = 10},
    {.id = ui::IDC_PAL, .text = "PAL", .x = 164, .y = 42, .w = 29, .h = 10},
    {.id = ui::IDC_SCROLLADDR, .text = nullptr, .x = 227, .y = 74, .w = 42, .h = 14},
    {.id = ui::IDC_FILENAME, .text = nullptr, .x = 169, .y = 161, .w = 129, .h = 8},
    {.id = ui::IDC_GAMESIZE, .text = nullptr, .x = 300, .y = 162, .w = 22, .h = 8},
    {.id = ui::IDC_TOTAL, .text = nullptr, .x = 290, .y = 172, .w = 32, .h = 8},
    {.id = ui::IDC_SCALE, .text = nullptr, .x = 282, .y = 40, .w = 42, .h = 14},
    {.id = ui::IDC_OFFSET, .text = nullptr, .x = 282, .y = 57, .w = 42, .h = 14},
    {.id = ui::IDC_MORE, .text = nullptr, .x = 164, .y = 116, .w = 34, .h = 14},
    {.id = ui::IDC_16BIT, .text = "16 bits", .x = 285, .y = 104, .w = 37, .h = 10},
    {.id = ui::IDC_SCROLLADDR2, .text = nullptr, .x = 282, .y = 74, .w = 42, .h = 14},
    {.id = ui::IDC_DIFFERENCE, .text = "Difference", .x = 273, .y = 92, .w = 49, .h = 10},
    {.id = ui::IDC_EXTRA, .text = nullptr, .x = 164, .y = 135, .w = 49, .h = 14},
    {.id = ui::IDC_EXTRALABEL, .text = "Even more settings", .x = 219, .y = 138, .w = 61, .h = 8},
    {.id = ui::IDC_QUICKBUILD, .text = "!!", .x = 106, .y = 156, .w = 10, .h = 10},
}};

// The controls that Tab visits, in order: the list, the push buttons, the check boxes and the
// edits, never the up-down control or a text.
inline constexpr std::array<int, 20> kMainDialogTabOrder = {
    ui::IDC_GAMELIST, ui::IDC_ADD,         ui::IDC_REMOVE,     ui::IDC_SORT,   ui::IDC_SAVE,
    ui::IDC_REMEMBER, ui::IDC_CLEANTITLES, ui::IDC_TITLE,      ui::IDC_MODE21, ui::IDC_SRAM,
    ui::IDC_PAL,      ui::IDC_SCROLLADDR,  ui::IDC_SCALE,      ui::IDC_OFFSET, ui::IDC_MORE,
    ui::IDC_16BIT,    ui::IDC_SCROLLADDR2, ui::IDC_DIFFERENCE, ui::IDC_EXTRA,  ui::IDC_QUICKBUILD,
};

// The dialog's size in dialog units.
inline constexpr int kMainDialogWidth = 334;
inline constexpr int kMainDialogHeight = 185;

} // namespace faldrane::test
