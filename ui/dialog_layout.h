// The main dialog's template: its size, font and 32 controls in template (and tab) order,
// positions in dialog units. Both backends build their window from this one table, and place
// its controls by the rules below.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace faldrane::ui {

enum class ControlKind { ListBox, PushButton, CheckBox, Edit, UpDown, Static, GroupBox };

enum class TextAlign { Left, Center, Right };

// Styles beyond WS_CHILD | WS_VISIBLE, as bits of our own.
enum ControlStyle : uint32_t {
    STYLE_TABSTOP = 1u << 0,
    STYLE_BORDER = 1u << 1,
    STYLE_VSCROLL = 1u << 2,
    STYLE_GROUP = 1u << 3,
    STYLE_AUTOHSCROLL = 1u << 4, // edits
    STYLE_NUMBER = 1u << 5,      // edit accepts digits only
    STYLE_NOTIFY = 1u << 6,      // list box reports selection changes
    STYLE_NOINTEGRALHEIGHT = 1u << 7,
    STYLE_ACCEPTFILES = 1u << 8,  // target of dropped files
    STYLE_ICON = 1u << 9,         // push button shows an icon, top left
    STYLE_LEFTTEXT = 1u << 10,    // check box right of its text
    STYLE_DISABLED = 1u << 11,    // disabled in the template
    STYLE_ARROWKEYS = 1u << 12,   // up-down control takes the arrow keys
    STYLE_EXTENDEDSEL = 1u << 13, // list box takes several rows, with Ctrl and Shift
    STYLE_CENTERTEXT = 1u << 14,  // push button's text centred both ways by the style itself
};

// Texts are UTF-8.
struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text; // for a push button with STYLE_ICON: empty, see iconId
    int x, y, w, h;
    uint32_t styles;
    TextAlign align;
    int iconId; // IDI_..., 0 when none
};

struct PixelRect {
    int x, y, w, h;
};

struct DialogTemplate {
    int id;
    int width, height; // dialog units
    std::string_view fontName;
    int fontPointSize;
};

const DialogTemplate& mainDialogTemplate();
// The 32 controls in template order.
std::span<const ControlTemplate> mainDialogControls();
// The control with this id (not IDC_STATIC), or null.
const ControlTemplate* findControl(int id);

// How a control whose text is wider than its template width grows, so that a font wider than
// the one the template was laid out for cuts no text: a left-aligned label or check box to the
// right, a right-aligned label to the left (keeping its right edge); others keep their width.
// The template's width stays the least.
enum class TextGrowth { None, Left, Right };
TextGrowth textGrowth(const ControlTemplate& c);

// A control's place in a window grown by growX, growY pixels beyond its template size, given
// its place at the template size: the game list takes the growth, a control right of the list
// keeps its distance to the right edge, and one below it its distance to the bottom edge.
PixelRect grownRect(const ControlTemplate& c, PixelRect atTemplateSize, int growX, int growY);

// The control's place, grownRect's, made as wide as its text (textWidth pixels, with the box of
// a check box) where textGrowth lets it grow.
PixelRect fittedRect(const ControlTemplate& c, PixelRect atTemplateSize, int growX, int growY, int textWidth);

// The file name left of the game's size gives way to a size wider than its template place
// (sizeTemplateWidth): it ends `gap` pixels before the size begins, and never grows.
PixelRect fileNameBesideSize(PixelRect fileName, PixelRect gameSize, int sizeTemplateWidth, int gap);
// The gap between the file name and the game's size, in dialog units.
inline constexpr int kFileNameGap = 2;

// Dialog units to pixels for a font whose average character width and height are given:
// x * avgCharWidth / 4 and y * charHeight / 8, rounded as MapDialogRect does.
PixelRect dialogUnitsToPixels(int x, int y, int w, int h, int avgCharWidth, int charHeight);

} // namespace faldrane::ui
