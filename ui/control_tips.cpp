/*
 * Keeps the explanatory texts of the main window's controls in one constant table, keyed by
 * control id. A caller can take the whole table and walk it, or ask for the text of a single id,
 * which is searched for in that same table, so both ways give the same words. Nothing here changes
 * at run time: the table and its texts are constants, and there is no set-up call to make first.
 */
#include "control_tips.h"

#include "resource_ids.h"

namespace faldrane::ui {

namespace {

// The option words carry bits that the emulator image reads; 0 leaves every option at its
// default.
constexpr ControlTip kTips[] = {
    {IDC_GAMELIST, "The games on the cartridge, in their order. Drop ROM files, folders or zip archives "
                   "here; Ctrl or Shift selects several, to remove or move together"},
    {IDC_ADD, "Add ROM files to the end of the list (Ctrl+O); right-click for \"Add folder...\""},
    {IDC_REMOVE, "Remove the selected games from the list (Delete key)"},
    {IDC_SORT, "Order the list by title, as a reader sees the letters"},
    {IDC_MOVE, "Move the selected games up or down (Ctrl+Up, Ctrl+Down): the list's order is the order "
               "on the cartridge"},
    {IDC_SAVE, "Build the cartridge image into a file you choose; the window closes once it is written"},
    {IDC_QUICKBUILD, "Build Faldrane.GBA in the start-up folder at once, without asking; the window closes "
                     "once it is written"},
    {IDC_REMEMBER, "Bring this list back at the next start"},
    {IDC_CLEANTITLES, "Title games new to Faldrane from their file names without dump tags such as (U) and "
                      "[!], in letters the handheld shows; titles already stored stay"},
    {IDC_TITLE, "The title the handheld's menu shows, at most 31 characters; Enter takes it. Right-click "
                "for the title the ROM's own header gives, where it has one"},
    {IDC_MODE21, "The game uses the Mode 21 (HiROM) memory map; found in the ROM's header when it is added"},
    {IDC_PAL, "The game is made for PAL (50 Hz) consoles; found in the ROM's header, not changed here"},
    {IDC_SRAM, "The game saves to battery-backed RAM, which the cartridge keeps; found in the ROM's header "
               "when it is added"},
    {IDC_SCROLLADDR, "Address in SNES work RAM (hexadecimal, e.g. 0x7E0100) whose value moves the screen: "
                     "the game's camera or scroll position"},
    {IDC_SCROLLADDR2, "Second address in SNES work RAM (hexadecimal, e.g. 0x7E0102) whose value is "
                      "subtracted from the first one's; used while \"Difference\" is checked"},
    {IDC_SCALE, "How strongly the value moves the screen, in percent (0: the screen stays put)"},
    {IDC_OFFSET, "Lines by which the screen is shifted: more shows lower parts of the SNES picture"},
    {IDC_DIFFERENCE, "Move the screen by the first address's value minus the second address's value"},
    {IDC_16BIT, "Read the addresses as signed 16-bit values instead of single bytes"},
    {IDC_MORE, "Option bits the emulator image reads, a 16-bit number (hexadecimal): 0x0001 draws every "
               "second frame, 0x0002 makes L and R the SNES's Y and X; 0 gives the defaults"},
    {IDC_EXTRA, "Further option bits the emulator image reads, for its display, a 32-bit number "
                "(hexadecimal): 0x00000001 shows the SNES picture's left columns, 0x00000002 its right "
                "ones, 0x00000004 squeezes all its lines in; 0 gives the defaults"},
};

} // namespace

// The span looks straight into kTips, which has static storage, so a caller may keep it, and the
// texts in it, for as long as the program runs. The order is that of the table, which differs from
// the order of the controls in the dialog's template.
std::span<const ControlTip> controlTips() {
    return kTips;
}

// Finds the text by a linear scan, which is enough for a table this short and needs no sorted ids.
// The view returned refers to a string literal, so it stays valid after the call.
std::string_view controlTip(int id) {
    // The first row with the id wins; a second row for the same control would never be found here,
    // though controlTips would still hand it out.
    for (const ControlTip& tip : kTips)
        if (tip.id == id) return tip.text;
    // Reached for a control without a row, such as IDC_TOTAL; the caller gets a view of length 0.
    return {};
}

} // namespace faldrane::ui
