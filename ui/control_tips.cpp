#include "control_tips.h"

#include "resource_ids.h"

#include <array>

namespace faldrane::ui {

namespace {

constexpr std::array<ControlTip, 12> kTips = {{
    {IDC_ADD, "Add ROM files to the end of the list"},
    {IDC_REMOVE, "Remove the selected game from the list (Delete key)"},
    {IDC_MOVE, "Move the selected game up or down: the list's order is the order on the cartridge"},
    {IDC_QUICKBUILD, "Build Faldrane.GBA in the start-up folder at once, without asking"},
    {IDC_SCROLLADDR, "Address in SNES work RAM (hexadecimal, e.g. 0x7E0100) whose value moves the screen: "
                     "the game's camera or scroll position"},
    {IDC_SCROLLADDR2, "Second address in SNES work RAM (hexadecimal, e.g. 0x7E0102) whose value is "
                      "subtracted from the first one's; used while \"Difference\" is checked"},
    {IDC_SCALE, "How strongly the value moves the screen, in percent (0: the screen stays put)"},
    {IDC_OFFSET, "Lines by which the screen is shifted: more shows lower parts of the SNES picture"},
    {IDC_DIFFERENCE, "Move the screen by the first address's value minus the second address's value"},
    {IDC_16BIT, "Read the addresses as signed 16-bit values instead of single bytes"},
    {IDC_MORE, "Option bits for the emulator, a 16-bit number (hexadecimal): 0x0001 draws every second "
               "frame, 0x0002 makes L and R the SNES's Y and X; leave 0x0000 unless a game needs it"},
    {IDC_EXTRA, "Further option bits for the emulator's display, a 32-bit number (hexadecimal): 0x00000001 "
                "shows the SNES picture's left columns, 0x00000002 its right ones, 0x00000004 squeezes "
                "all its lines in; leave 0x00000000 unless a game needs it"},
}};

} // namespace

std::span<const ControlTip> controlTips() {
    return kTips;
}

std::string_view controlTip(int id) {
    for (const ControlTip& tip : kTips)
        if (tip.id == id) return tip.text;
    return {};
}

} // namespace faldrane::ui
