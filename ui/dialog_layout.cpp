/*
 * Describes the main dialog as constant data and works out where its controls go in pixels. The
 * template table gives places in dialog units, and dialogUnitsToPixels turns them into pixels for
 * the font in use. fittedRect then applies the window's growth through grownRect and widens a
 * control for its text as textGrowth allows. fileNameBesideSize comes last, since it needs the
 * size label's final place. The functions keep no state and touch no window.
 */
#include "dialog_layout.h"

#include "resource_ids.h"

#include <algorithm>
#include <array>

namespace faldrane::ui {

namespace {

// The styles common to a kind of control; a row adds its own with |. IDC_SCALE adds STYLE_NUMBER
// and so takes digits only, while IDC_OFFSET leaves it out, because a minus sign must be typable
// there.
constexpr uint32_t kEdit = STYLE_TABSTOP | STYLE_BORDER | STYLE_AUTOHSCROLL;
constexpr uint32_t kButton = STYLE_TABSTOP;
constexpr uint32_t kCheck = STYLE_TABSTOP;
constexpr uint32_t kLabel = STYLE_GROUP;

using K = ControlKind;
using A = TextAlign;

// The four numbers after the text are x, y, width and height in dialog units. The order of the
// rows is the tab order, so moving a row changes how the keyboard walks the window. The array's
// size must follow the number of rows: one row too many does not compile, but one too few leaves a
// zeroed entry at the end, which would read as a list box with id 0.
constexpr std::array<ControlTemplate, 32> kControls = {{
    {IDC_GAMELIST, K::ListBox, "", 3, 4, 148, 121,
     STYLE_TABSTOP | STYLE_BORDER | STYLE_VSCROLL | STYLE_NOTIFY | STYLE_NOINTEGRALHEIGHT |
         STYLE_ACCEPTFILES | STYLE_EXTENDEDSEL,
     A::Left, 0},
    {IDC_ADD, K::PushButton, "", 4, 131, 17, 15, kButton | STYLE_ICON, A::Left, IDI_ADD},
    {IDC_REMOVE, K::PushButton, "", 24, 131, 17, 15, kButton | STYLE_ICON, A::Left, IDI_REMOVE},
    {IDC_SORT, K::PushButton, "Sort", 115, 131, 23, 15, kButton, A::Center, 0},
    {IDC_MOVE, K::UpDown, "", 140, 130, 11, 16, STYLE_ARROWKEYS, A::Center, 0},
    {IDC_SAVE, K::PushButton, "Save...", 58, 152, 45, 15, kButton | STYLE_CENTERTEXT, A::Center, 0},
    {IDC_REMEMBER, K::CheckBox, "Remember list", 57, 171, 60, 10, kCheck, A::Left, 0},
    {IDC_CLEANTITLES, K::CheckBox, "Clean titles", 4, 171, 50, 10, kCheck, A::Left, 0},
    {IDC_TITLE, K::Edit, "", 164, 11, 160, 12, kEdit, A::Left, 0},
    {IDC_MODE21, K::CheckBox, "Mode 21", 164, 30, 44, 10, kCheck, A::Left, 0},
    {IDC_SRAM, K::CheckBox, "SRAM", 164, 55, 37, 10, kCheck, A::Left, 0},
    {IDC_PAL, K::CheckBox, "PAL", 164, 42, 29, 10, kCheck | STYLE_DISABLED, A::Left, 0},
    {IDC_SCROLLADDR, K::Edit, "", 227, 74, 42, 14, kEdit, A::Left, 0},
    {IDC_FILENAME, K::Static, "", 169, 161, 129, 8, kLabel, A::Left, 0},
    {IDC_GAMESIZE, K::Static, "", 300, 162, 22, 8, kLabel, A::Right, 0},
    {IDC_TOTALLABEL, K::Static, "Total", 169, 172, 113, 8, kLabel, A::Left, 0},
    {IDC_TOTAL, K::Static, "", 290, 172, 32, 8, kLabel, A::Right, 0},
    {IDC_STATIC, K::GroupBox, "", 157, 1, 173, 154, 0, A::Left, 0},
    {IDC_SCALE, K::Edit, "", 282, 40, 42, 14, kEdit | STYLE_NUMBER, A::Left, 0},
    {IDC_OFFSET, K::Edit, "", 282, 57, 42, 14, kEdit, A::Left, 0},
    {IDC_STATIC, K::Static, "Offset \xC2\xB1", 252, 60, 26, 8, kLabel, A::Left, 0},
    {IDC_STATIC, K::Static, "Scale %", 252, 43, 26, 8, kLabel, A::Left, 0},
    {IDC_STATIC, K::Static, "Autoscroll", 289, 28, 32, 8, kLabel, A::Left, 0},
    {IDC_MORE, K::Edit, "", 164, 116, 34, 14, kEdit, A::Left, 0},
    {IDC_STATIC, K::Static, "More settings", 202, 120, 43, 8, kLabel, A::Left, 0},
    {IDC_16BIT, K::CheckBox, "16 bits", 285, 104, 37, 10, kCheck | STYLE_LEFTTEXT, A::Left, 0},
    {IDC_SCROLLADDR2, K::Edit, "", 282, 74, 42, 14, kEdit, A::Left, 0},
    {IDC_STATIC, K::Static, "_", 271, 73, 8, 8, kLabel, A::Center, 0},
    {IDC_DIFFERENCE, K::CheckBox, "Difference", 273, 92, 49, 10, kCheck | STYLE_LEFTTEXT, A::Left, 0},
    {IDC_EXTRA, K::Edit, "", 164, 135, 49, 14, kEdit, A::Left, 0},
    {IDC_EXTRALABEL, K::Static, "Even more settings", 219, 138, 61, 8, kLabel, A::Left, 0},
    {IDC_QUICKBUILD, K::PushButton, "!!", 106, 156, 10, 10, kButton | STYLE_CENTERTEXT, A::Center, 0},
}};

// The client size must hold the rows above: the group box ends at 157 + 173 = 330 of 334 across,
// the lowest check boxes at 171 + 10 = 181 of 185 down.
constexpr DialogTemplate kMainDialog = {IDD_MAIN, 334, 185, "MS Sans Serif", 8};

} // namespace

const DialogTemplate& mainDialogTemplate() {
    return kMainDialog;
}

std::span<const ControlTemplate> mainDialogControls() {
    return kControls;
}

const ControlTemplate* findControl(int id) {
    // Several rows share IDC_STATIC, so a search for it would give whichever comes first, the
    // group box, and not the label meant.
    if (id == IDC_STATIC) return nullptr;
    for (const ControlTemplate& c : kControls)
        if (c.id == id) return &c;
    return nullptr;
}

TextGrowth textGrowth(const ControlTemplate& c) {
    switch (c.kind) {
    case ControlKind::Static:
        // Right-aligned numbers such as the total grow to the left, so their right edges stay in
        // line.
        if (c.align == TextAlign::Right) return TextGrowth::Left;
        // A left-aligned static without a text of its own (the file name) keeps its width.
        return c.align == TextAlign::Left && !c.text.empty() ? TextGrowth::Right : TextGrowth::None;
    case ControlKind::CheckBox:
        // With the box to the right of its text, growing to the right would move the box out of
        // its column.
        return c.styles & STYLE_LEFTTEXT ? TextGrowth::None : TextGrowth::Right;
    default:
        return TextGrowth::None;
    }
}

PixelRect grownRect(const ControlTemplate& c, PixelRect r, int growX, int growY) {
    // Dereferenced unchecked: the table must keep its IDC_GAMELIST row.
    const ControlTemplate& list = *findControl(IDC_GAMELIST);
    if (c.id == IDC_GAMELIST) return {r.x, r.y, r.w + growX, r.h + growY};
    // The comparison uses template units, not pixels, so the font cannot change which side a
    // control belongs to. The list ends at 3 + 148 = 151 across and 4 + 121 = 125 down: the title
    // field at (164, 11) moves right only, the Save button at (58, 152) down only.
    if (c.x >= list.x + list.w) r.x += growX;
    if (c.y >= list.y + list.h) r.y += growY;
    return r;
}

PixelRect fittedRect(const ControlTemplate& c, PixelRect atTemplateSize, int growX, int growY,
                     int textWidth) {
    PixelRect r = grownRect(c, atTemplateSize, growX, growY);
    const int fit = std::max(r.w, textWidth);
    switch (textGrowth(c)) {
    case TextGrowth::Right:
        r.w = fit;
        break;
    case TextGrowth::Left:
        // Must run before r.w changes. With x 600, width 44 and a text of 60, x becomes 584 and
        // the right edge stays at 644.
        r.x += r.w - fit;
        r.w = fit;
        break;
    case TextGrowth::None:
        break;
    }
    return r;
}

PixelRect fileNameBesideSize(PixelRect name, PixelRect size, int sizeTemplateWidth, int gap) {
    // All values are pixels here, sizeTemplateWidth and gap included. For a size label widened to
    // start at 584, a gap of 4 and a name at 338 with width 258, the name gets 584 - 4 - 338 =
    // 242. A size that begins left of the name gives width 0 instead of a negative one.
    if (size.w > sizeTemplateWidth) name.w = std::clamp(size.x - gap - name.x, 0, name.w);
    return name;
}

PixelRect dialogUnitsToPixels(int x, int y, int w, int h, int avgCharWidth, int charHeight) {
    // MulDiv rounding: (a * b + c / 2) / c for non-negative values.
    auto mapX = [&](int v) { return (v * avgCharWidth + 2) / 4; };
    // Adding half the divisor rounds to the nearest pixel: 15 units at a character height of 13
    // give (195 + 4) / 8 = 24.
    auto mapY = [&](int v) { return (v * charHeight + 4) / 8; };
    // Each number is rounded by itself, so x + w can differ by a pixel from the mapped sum: at an
    // average width of 6, 1 and 1 give 2 + 2, but 2 gives 3.
    return {mapX(x), mapY(y), mapX(w), mapY(h)};
}

} // namespace faldrane::ui
