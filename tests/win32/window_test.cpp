// The real Win32 window, driven from a second thread through the messages that a user, the
// keyboard or the shell would produce.
#include "drop_files.h"
#include "window_harness.h"

#include "ui/builder_dlg.h"
#include "ui/control_tips.h"
#include "ui/dialog_layout.h"

#include "store/private_profile.h"
#include "store/settings_database.h"
#include "support/main_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace faldrane;
using namespace faldrane::ui;
using namespace faldrane::ui::win32;
using namespace faldrane::ui::win32::testing;

namespace {

// The rows selected in a list box that takes several.
std::vector<int> selectedRows(HWND list) {
    LRESULT count = send(list, LB_GETSELCOUNT);
    std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    if (count > 0)
        send(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
    return rows;
}

std::string profileValue(const std::string& file, const char* section, const char* key) {
    char buffer[256] = {};
    faldrane::GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, file.c_str());
    return buffer;
}

class WindowTest : public ::testing::Test {
  protected:
    WindowTest() : folder("window"), window(GetModuleHandleA(nullptr)) {}

    DialogOptions options() const {
        DialogOptions o;
        o.pieces = &smallPieces();
        o.startDir = folder.str();
        return o;
    }
    std::string configPath() const { return folder.file("faldrane.ini"); }
    // Writes a ROM file and returns its full path.
    std::string rom(const std::string& name, size_t size, uint8_t seed) {
        std::string path = folder.file(name);
        writeFile(path, romBytes(size, seed));
        return path;
    }
    void drop(HWND dialog, const std::vector<std::string>& paths) {
        // The list box accepts files; the drop goes to it, as from the shell.
        send(GetDlgItem(dialog, IDC_GAMELIST), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(paths)));
    }

    TempFolder folder;
    BuilderWindow window;
};

// Dialog units in pixels, from the metrics of the dialog's font: a horizontal unit is a quarter
// of the average width of the 52 letters, a vertical one an eighth of the font's height.
class DialogUnits {
  public:
    explicit DialogUnits(HWND dialog) {
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        GetTextExtentPoint32A(dc, letters, 52, &extent);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        m_baseX = (extent.cx / 26 + 1) / 2;
        m_baseY = metrics.tmHeight;
    }
    int x(int units) const { return MulDiv(units, m_baseX, 4); }
    int y(int units) const { return MulDiv(units, m_baseY, 8); }

  private:
    int m_baseX = 0, m_baseY = 0;
};

TEST_F(WindowTest, OpensTitledFaldraneWithEveryControlAndAnEmptyEditor) {
    CBuilderDlg dlg(window, options());
    int result = runDriven(dlg, [&](HWND dialog) {
        EXPECT_EQ(windowText(dialog), "Faldrane");
        for (const ControlTemplate& c : mainDialogControls()) {
            if (c.id == IDC_STATIC) continue;
            HWND control = GetDlgItem(dialog, c.id);
            ASSERT_NE(control, nullptr) << "control " << c.id;
            EXPECT_TRUE(IsWindowVisible(control)) << "control " << c.id;
        }
        // Each control, found by its id, shows its text in its place.
        const DialogUnits units(dialog);
        for (const faldrane::test::ControlFact& f : faldrane::test::kMainDialogControls) {
            HWND control = GetDlgItem(dialog, f.id);
            ASSERT_NE(control, nullptr) << "control " << f.id;
            if (f.text) {
                EXPECT_EQ(windowText(control), f.text) << "control " << f.id;
            }
            // The dialog manager maps the position and the size each on their own, by the base
            // units of the dialog's font.
            const RECT expected{units.x(f.x), units.y(f.y), units.x(f.w), units.y(f.h)};
            RECT shown;
            GetWindowRect(control, &shown);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&shown), 2);
            EXPECT_EQ(shown.left, expected.left) << "control " << f.id;
            EXPECT_EQ(shown.top, expected.top) << "control " << f.id;
            // The up-down control takes its own width (16 pixels under Wine); a label or check
            // box whose text is wider than its place in this font grows to the right.
            const bool mayGrow = f.id == IDC_REMEMBER || f.id == IDC_CLEANTITLES || f.id == IDC_MODE21 ||
                                 f.id == IDC_SRAM || f.id == IDC_PAL || f.id == IDC_EXTRALABEL;
            if (mayGrow) {
                EXPECT_GE(shown.right - shown.left, expected.right) << "control " << f.id << ": width";
            } else if (f.id != IDC_MOVE) {
                EXPECT_EQ(shown.right - shown.left, expected.right) << "control " << f.id << ": width";
            }
            EXPECT_EQ(shown.bottom - shown.top, expected.bottom) << "control " << f.id << ": height";
        }
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_TOTAL)), "1k"); // 1,280 bytes of small pieces
        EXPECT_EQ(send(GetDlgItem(dialog, IDC_REMEMBER), BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(send(GetDlgItem(dialog, IDC_GAMELIST), LB_GETCOUNT), 0);
        for (int id : {IDC_TITLE, IDC_SCROLLADDR, IDC_SCROLLADDR2, IDC_SCALE, IDC_OFFSET, IDC_MORE, IDC_EXTRA,
                       IDC_MODE21, IDC_SRAM, IDC_PAL, IDC_16BIT, IDC_DIFFERENCE, IDC_SAVE, IDC_QUICKBUILD})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << "control " << id;
        for (int id : {IDC_GAMELIST, IDC_ADD, IDC_REMOVE, IDC_SORT, IDC_MOVE, IDC_REMEMBER})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << "control " << id;
        // The title field takes at most 31 characters.
        EXPECT_EQ(send(GetDlgItem(dialog, IDC_TITLE), EM_GETLIMITTEXT), 31);
        // Icons: the window's big icon and the two button pictures.
        EXPECT_EQ(reinterpret_cast<HICON>(send(dialog, WM_GETICON, ICON_BIG)), window.mainIcon());
        EXPECT_NE(send(GetDlgItem(dialog, IDC_ADD), BM_GETIMAGE, IMAGE_ICON), 0);
        EXPECT_NE(send(GetDlgItem(dialog, IDC_REMOVE), BM_GETIMAGE, IMAGE_ICON), 0);
        EXPECT_EQ(reinterpret_cast<HICON>(send(dialog, WM_QUERYDRAGICON)), window.mainIcon());
        // A frame the user can drag, without the boxes that minimise and maximise, in the task bar.
        const LONG style = GetWindowLongA(dialog, GWL_STYLE);
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
        EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
        // Tab visits the list, the push buttons, the check boxes and the edits, in their order;
        // no push button is the default one.
        std::vector<int> tabStops;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const LONG childStyle = GetWindowLongA(child, GWL_STYLE);
            if (childStyle & WS_TABSTOP) tabStops.push_back(GetDlgCtrlID(child));
            EXPECT_EQ(send(child, WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, 0)
                << "control " << GetDlgCtrlID(child);
        }
        EXPECT_EQ(tabStops, std::vector<int>(faldrane::test::kMainDialogTabOrder.begin(),
                                             faldrane::test::kMainDialogTabOrder.end()));
        // The first tab stop, the list, has the focus.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
        EXPECT_EQ(info.hwndFocus, GetDlgItem(dialog, IDC_GAMELIST));
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(profileValue(configPath(), "config", "savelist"), "1");
}

TEST_F(WindowTest, DroppedFilesAppearAndQuickBuildWritesTheImageAndCloses) {
    CreateDirectoryA(folder.file("other").c_str(), nullptr);
    std::string first = rom("alpha.smc", 32768, 1);
    std::string second = rom("other\\beta.smc", 32768 + 512 + 2, 2); // copier header; 32,770 padded to 32,772
    CBuilderDlg dlg(window, options());
    bool closed = false, boxClosedItself = false;
    std::string doneText;
    int result = runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, {first, second});
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        for (int row = 0; row < 2; ++row) {
            const GameEntry* entry = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, row));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(listText(list, row), faldrane::listRowText(*entry));
        }
        EXPECT_EQ(selectedRows(list), std::vector<int>{0});
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "alpha.smc");
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_GAMESIZE)), "32k");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_QUICKBUILD)));
        // 1,280 + 32,768 + 68 + 32,770 + 68 = 66,954 bytes.
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_TOTAL)), "65k");
        EXPECT_EQ(profileValue(configPath(), "config", "romdir"), folder.str());
        focusControl(dialog, IDC_QUICKBUILD);
        PostMessageA(GetDlgItem(dialog, IDC_QUICKBUILD), BM_CLICK, 0, 0);
        // What was written shows in a box that closes itself; then the window closes.
        HWND done = findDialogTitled("Faldrane", dialog, 10000);
        ASSERT_NE(done, nullptr) << "no message after the build";
        doneText = windowText(GetDlgItem(done, 0xFFFF));
        for (int i = 0; i < 1000 && IsWindow(done); ++i)
            Sleep(10);
        boxClosedItself = !IsWindow(done);
        // The posted close arrives once the build's handler has returned.
        for (int i = 0; i < 500 && IsWindow(dialog); ++i)
            Sleep(10);
        closed = !IsWindow(dialog);
    });
    EXPECT_EQ(doneText, "Done!\n" + folder.file("Faldrane.GBA") + ": 2 games, 65k; 32702k of 32768k left");
    EXPECT_TRUE(boxClosedItself);
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, IDCANCEL);
    std::vector<uint8_t> image = readFile(folder.file("Faldrane.GBA"));
    EXPECT_EQ(image.size(), kSmallPiecesSize + 4 * 4 + 4 + (64 + 32768) + (64 + 32772));
    EXPECT_TRUE(fileExists(folder.file("faldrane.dat")));
    EXPECT_EQ(profileValue(configPath(), "config", "savelist"), "1");
    EXPECT_EQ(profileValue(configPath(), "romlist", "count"), "2");
    EXPECT_EQ(profileValue(configPath(), "romlist", "1"), second);
}

// Keys that a dialog turns into commands: Esc ends it at once, without the close request
// that writes "savelist"; Enter outside a push button does nothing. Each key is followed by a
// posted WM_CLOSE, which is handled only when the window is still open. The close box
// (SC_CLOSE) asks for the close itself.
TEST_F(WindowTest, EscEndsAtOnceEnterIsSwallowedTheCloseBoxCloses) {
    struct Case {
        const char* what;
        int focus;  // control that has the key's focus
        WPARAM key; // 0: the close box instead of a key
        const char* savelist;
    };
    const Case cases[] = {
        {"Esc in the list", IDC_GAMELIST, VK_ESCAPE, "<missing>"},
        {"Esc on a check box", IDC_REMEMBER, VK_ESCAPE, "<missing>"},
        {"Enter in the list", IDC_GAMELIST, VK_RETURN, "1"},
        {"Enter on a check box", IDC_REMEMBER, VK_RETURN, "1"}, // and the box stays checked
        {"the close box", IDC_GAMELIST, 0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(configPath().c_str());
        CBuilderDlg dlg(window, options());
        int result = runDriven(dlg, [&](HWND dialog) {
            focusControl(dialog, c.focus);
            HWND target = GetDlgItem(dialog, c.focus);
            if (c.key == 0) {
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                PostMessageA(target, WM_KEYDOWN, c.key, 1);
                PostMessageA(target, WM_KEYUP, c.key, 0xC0000001);
                PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
            for (int i = 0; i < 500 && IsWindow(dialog); ++i)
                Sleep(10);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(profileValue(configPath(), "config", "savelist"), c.savelist);
    }
}

// Enter on a focused push button presses it, as in any dialog: here "Sort".
TEST_F(WindowTest, EnterOnAFocusedPushButtonPressesIt) {
    std::vector<std::string> paths = {rom("zeta.smc", 1024, 15), rom("alpha.smc", 1024, 16)};
    CBuilderDlg dlg(window, options());
    std::string firstBefore, firstAfter;
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        auto firstName = [&] {
            auto* entry = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 0));
            return entry ? entry->fileName : std::string();
        };
        firstBefore = firstName();
        focusControl(dialog, IDC_SORT);
        HWND sort = GetDlgItem(dialog, IDC_SORT);
        PostMessageA(sort, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(sort, WM_KEYUP, VK_RETURN, 0xC0000001);
        for (int i = 0; i < 200 && firstName() == firstBefore; ++i)
            Sleep(10);
        firstAfter = firstName();
    });
    EXPECT_EQ(firstBefore, "zeta.smc");
    EXPECT_EQ(firstAfter, "alpha.smc");
}

TEST_F(WindowTest, UncheckedRememberIsWrittenAsZeroOnClose) {
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        click(dialog, IDC_REMEMBER);
        EXPECT_EQ(send(GetDlgItem(dialog, IDC_REMEMBER), BM_GETCHECK), BST_UNCHECKED);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        for (int i = 0; i < 500 && IsWindow(dialog); ++i)
            Sleep(10);
    });
    EXPECT_EQ(profileValue(configPath(), "config", "savelist"), "0");
}

// The move control keeps its default range, so its up arrow reports a negative step: a click
// on it moves the selected game one row towards the top.
TEST_F(WindowTest, MoveControlArrowsMoveTheSelectedGame) {
    std::vector<std::string> paths = {rom("a.smc", 1024, 3), rom("b.smc", 1024, 4), rom("c.smc", 1024, 5)};
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        HWND move = GetDlgItem(dialog, IDC_MOVE);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 3);
        auto entryAt = [&](int row) { return send(list, LB_GETITEMDATA, row); };
        LRESULT a = entryAt(0), b = entryAt(1), c = entryAt(2);
        // Select the last row with a click on it.
        RECT rect{};
        send(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
        LPARAM inRow = MAKELPARAM(rect.left + 4, (rect.top + rect.bottom) / 2);
        send(list, WM_LBUTTONDOWN, MK_LBUTTON, inRow);
        send(list, WM_LBUTTONUP, 0, inRow);
        ASSERT_EQ(selectedRows(list), std::vector<int>{2});
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "c.smc");

        RECT arrows{};
        GetClientRect(move, &arrows);
        LPARAM up = MAKELPARAM(arrows.right / 2, arrows.bottom / 4);
        LPARAM down = MAKELPARAM(arrows.right / 2, arrows.bottom * 3 / 4);
        LRESULT position = send(move, UDM_GETPOS);
        send(move, WM_LBUTTONDOWN, MK_LBUTTON, up);
        send(move, WM_LBUTTONUP, 0, up);
        EXPECT_EQ(entryAt(0), a);
        EXPECT_EQ(entryAt(1), c);
        EXPECT_EQ(entryAt(2), b);
        EXPECT_EQ(selectedRows(list), std::vector<int>{1});
        // The editor still shows the moved game, and the control's own position stays put.
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "c.smc");
        EXPECT_EQ(send(move, UDM_GETPOS), position);

        send(move, WM_LBUTTONDOWN, MK_LBUTTON, down);
        send(move, WM_LBUTTONUP, 0, down);
        EXPECT_EQ(entryAt(1), b);
        EXPECT_EQ(entryAt(2), c);
        EXPECT_EQ(selectedRows(list), std::vector<int>{2});
        // Down on the last row changes nothing.
        send(move, WM_LBUTTONDOWN, MK_LBUTTON, down);
        send(move, WM_LBUTTONUP, 0, down);
        EXPECT_EQ(entryAt(2), c);
        EXPECT_EQ(selectedRows(list), std::vector<int>{2});
    });
}

TEST_F(WindowTest, TitleIsTakenWhenItsFieldLosesTheFocus) {
    std::vector<std::string> paths = {rom("first.smc", 1024, 6), rom("second.smc", 1024, 7)};
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        HWND title = GetDlgItem(dialog, IDC_TITLE);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        focusControl(dialog, IDC_TITLE);
        send(title, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("A NEW TITLE"));
        std::string before = listText(list, 0);
        EXPECT_EQ(before.find("A NEW TITLE"), std::string::npos);
        focusControl(dialog, IDC_GAMELIST);
        std::string after = listText(list, 0);
        EXPECT_NE(after.find("A NEW TITLE"), std::string::npos) << after;
        EXPECT_EQ(selectedRows(list), std::vector<int>{0});
        const GameEntry* entry = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 0));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->settings.titleText(), "A NEW TITLE");
        EXPECT_EQ(after, faldrane::listRowText(*entry));
    });
}

// The close box takes what was typed, even a title whose field still has the focus, and saves
// it with the list.
TEST_F(WindowTest, ClosingKeepsWhatWasTyped) {
    std::vector<std::string> paths = {rom("first.smc", 1024, 30), rom("second.smc", 1024, 31)};
    CBuilderDlg dlg(window, options());
    uint32_t crc = 0;
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        crc = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 0))->settings.crc;
        send(GetDlgItem(dialog, IDC_OFFSET), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("-8"));
        focusControl(dialog, IDC_TITLE);
        send(GetDlgItem(dialog, IDC_TITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Typed and closed"));
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        for (int i = 0; i < 500 && IsWindow(dialog); ++i)
            Sleep(10);
    });
    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(folder.file("faldrane.dat")));
    const GameSettings* first = saved.Find(crc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleText(), "Typed and closed");
    EXPECT_EQ(first->scrollOffset, -8);
    EXPECT_EQ(profileValue(configPath(), "romlist", "count"), "2");
    EXPECT_EQ(profileValue(configPath(), "romlist", "1"), paths[1]);
}

// A number a field cannot take keeps the game's value; a balloon at the field says so.
TEST_F(WindowTest, ARefusedNumberIsNotedInABalloonAtItsField) {
    std::vector<std::string> paths = {rom("a.smc", 1024, 32), rom("b.smc", 1024, 33)};
    CBuilderDlg dlg(window, options());
    std::string note;
    bool shown = false;
    RECT balloon{}, field{};
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        send(GetDlgItem(dialog, IDC_SCROLLADDR), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7E0100"));
        RECT rect{};
        send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect));
        LPARAM inRow = MAKELPARAM(rect.left + 4, (rect.top + rect.bottom) / 2);
        send(list, WM_LBUTTONDOWN, MK_LBUTTON, inRow);
        send(list, WM_LBUTTONUP, 0, inRow);
        HWND tip = window.noteBalloon();
        ASSERT_NE(tip, nullptr);
        shown = IsWindowVisible(tip) != FALSE;
        char text[512] = {};
        TTTOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        info.hwnd = dialog;
        info.uId = reinterpret_cast<UINT_PTR>(dialog);
        info.lpszText = text;
        send(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
        note = text;
        GetWindowRect(tip, &balloon);
        GetWindowRect(GetDlgItem(dialog, IDC_SCROLLADDR), &field);
        const GameEntry* a = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 0));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->settings.scrollAddress, 0u);
    });
    EXPECT_TRUE(shown);
    const std::string expected =
        "Autoscroll address: \"7E0100\" is not a number: \"E0100\" is left over. a keeps 0x000000.";
    ASSERT_FALSE(note.empty());
    EXPECT_EQ(expected.substr(0, note.size()), note); // the ANSI getter may cut a long text
    // The balloon points at the field from below.
    EXPECT_GE(balloon.top, field.top);
}

// The title field's context menu offers the ROM's own title above the field's own commands.
TEST_F(WindowTest, TheTitleFieldsMenuOffersTheHeadersTitle) {
    std::vector<uint8_t> bytes(0x10000, 0);
    const std::string name = "SKY TALE             ";
    std::copy(name.begin(), name.end(), bytes.begin() + 0x7FC0);
    bytes[0x7FD5] = 0x20; // LoROM
    bytes[0x7FFD] = 0x80; // reset vector, high byte
    std::string path = folder.file("sky_tale.smc");
    writeFile(path, bytes);
    CBuilderDlg dlg(window, options());
    std::string first, title;
    runDriven(dlg, [&](HWND dialog) {
        drop(dialog, {path});
        HWND field = GetDlgItem(dialog, IDC_TITLE);
        RECT r;
        GetWindowRect(field, &r);
        PostMessageA(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field),
                     MAKELPARAM(r.left + 5, r.top + 5));
        HWND menu = nullptr;
        for (int i = 0; i < 500 && !menu; ++i, Sleep(10))
            menu = FindWindowA("#32768", nullptr);
        ASSERT_NE(menu, nullptr) << "no context menu";
        for (int i = 0; i < 100 && !IsWindowVisible(menu); ++i)
            Sleep(10);
        HMENU items = reinterpret_cast<HMENU>(send(menu, MN_GETHMENU));
        char text[128] = {};
        GetMenuStringA(items, 0, text, sizeof text, MF_BYPOSITION);
        first = text;
        EXPECT_GT(GetMenuItemCount(items), 5); // the field's own commands follow
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        for (int i = 0; i < 300 && windowText(field) != "SKY TALE"; ++i)
            Sleep(10);
        title = windowText(field);
    });
    EXPECT_EQ(first, "Use the ROM's own title: \"SKY TALE\"");
    EXPECT_EQ(title, "SKY TALE");
}

// Presses keys as the keyboard does, through the system's input: the dialog is in front and
// its focus takes them.
void pressKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Shift+click and Ctrl+click select several games; Ctrl+Down moves them together and the
// Delete key removes them; Enter in the title field takes the title.
TEST_F(WindowTest, SeveralGamesAreSelectedMovedAndRemovedTogether) {
    std::vector<std::string> paths;
    for (const char* name : {"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"})
        paths.push_back(rom(name, 1024, static_cast<uint8_t>(name[0])));
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 5);
        auto names = [&] {
            std::vector<std::string> shown;
            for (int row = 0; row < send(list, LB_GETCOUNT); ++row)
                shown.push_back(
                    reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, row))->fileName);
            return shown;
        };
        auto clickRow = [&](int row, WPARAM keys) {
            RECT rect{};
            send(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
            LPARAM at = MAKELPARAM(rect.left + 4, (rect.top + rect.bottom) / 2);
            send(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
            send(list, WM_LBUTTONUP, keys, at);
        };
        clickRow(1, 0);
        clickRow(2, MK_SHIFT);
        EXPECT_EQ(selectedRows(list), (std::vector<int>{1, 2}));
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "c.smc"); // the row clicked last
        focusControl(dialog, IDC_GAMELIST);
        pressKeys({VK_CONTROL, VK_DOWN});
        for (int i = 0; i < 200 && names()[1] != "d.smc"; ++i)
            Sleep(10);
        EXPECT_EQ(names(), (std::vector<std::string>{"a.smc", "d.smc", "b.smc", "c.smc", "e.smc"}));
        EXPECT_EQ(selectedRows(list), (std::vector<int>{2, 3}));
        clickRow(0, MK_CONTROL);
        EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 2, 3}));
        send(list, WM_KEYDOWN, VK_DELETE, 1);
        EXPECT_EQ(names(), (std::vector<std::string>{"d.smc", "e.smc"}));
        EXPECT_EQ(selectedRows(list), std::vector<int>{0});

        focusControl(dialog, IDC_TITLE);
        send(GetDlgItem(dialog, IDC_TITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Entered"));
        pressKeys({VK_RETURN});
        for (int i = 0; i < 200 && listText(list, 0) != "  Entered"; ++i)
            Sleep(10);
        EXPECT_EQ(listText(list, 0), "  Entered");
    });
}

// Ctrl+O opens "Add files..."; the folder button's menu offers "Add folder...", which adds
// the folder chosen as a dropped one.
TEST_F(WindowTest, CtrlOAndAddFolder) {
    CreateDirectoryA(folder.file("col").c_str(), nullptr);
    rom("col\\one.smc", 1024, 40);
    rom("col\\two.smc", 1024, 41);
    faldrane::WritePrivateProfileStringA("config", "romdir", folder.file("col").c_str(),
                                         configPath().c_str());
    CBuilderDlg dlg(window, options());
    int rows = 0;
    bool filesDialog = false;
    std::string firstItem;
    runDriven(dlg, [&](HWND dialog) {
        focusControl(dialog, IDC_GAMELIST);
        pressKeys({VK_CONTROL, 'O'});
        HWND open = findDialogTitled("Add files...", dialog, 10000);
        filesDialog = open != nullptr;
        if (open) PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
        for (int i = 0; i < 300 && open && IsWindow(open); ++i)
            Sleep(10);

        HWND add = GetDlgItem(dialog, IDC_ADD);
        RECT r;
        GetWindowRect(add, &r);
        PostMessageA(add, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(add), MAKELPARAM(r.left + 3, r.top + 3));
        HWND menu = nullptr;
        for (int i = 0; i < 500 && !menu; ++i, Sleep(10))
            menu = FindWindowA("#32768", nullptr);
        ASSERT_NE(menu, nullptr) << "no menu on the folder button";
        for (int i = 0; i < 100 && !IsWindowVisible(menu); ++i)
            Sleep(10);
        HMENU items = reinterpret_cast<HMENU>(send(menu, MN_GETHMENU));
        char text[128] = {};
        GetMenuStringA(items, 1, text, sizeof text, MF_BYPOSITION);
        firstItem = text;
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        HWND browse = nullptr;
        for (int i = 0; i < 500 && !browse; ++i, Sleep(10)) {
            HWND found = GetForegroundWindow();
            if (found && found != dialog && GetWindow(found, GW_OWNER) == dialog) browse = found;
        }
        ASSERT_NE(browse, nullptr) << "no folder dialog";
        // The dialog opens at "romdir", the folder chosen here.
        PostMessageA(browse, WM_COMMAND, IDOK, 0);
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        for (int i = 0; i < 500 && send(list, LB_GETCOUNT) < 2; ++i)
            Sleep(10);
        rows = static_cast<int>(send(list, LB_GETCOUNT));
    });
    EXPECT_TRUE(filesDialog);
    EXPECT_EQ(firstItem, "Add folder...\tCtrl+Shift+O");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(profileValue(configPath(), "config", "romdir"), folder.str()); // as after a drop
}

// Painting while iconic: the window's icon is drawn by hand, its background erased through
// WM_ICONERASEBKGND sent to the window itself; a window that is not iconic paints as usual.
// A hook in the window's thread records, for each WM_PAINT, whether the window was iconic then
// and how many WM_ICONERASEBKGND it sent.
struct PaintSeen {
    bool iconic;
    int iconErasures;
};
std::vector<PaintSeen> g_paints;
HWND g_paintedDialog = nullptr;

LRESULT CALLBACK recordPaints(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && sent->hwnd == g_paintedDialog) {
        if (sent->message == WM_PAINT) g_paints.push_back({IsIconic(sent->hwnd) != FALSE, 0});
        if (sent->message == WM_ICONERASEBKGND && sent->wParam != 0 && !g_paints.empty())
            ++g_paints.back().iconErasures;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(WindowTest, PaintsItsIconByHandOnlyWhenIconic) {
    CBuilderDlg dlg(window, options());
    g_paints.clear();
    runDriven(dlg, [&](HWND dialog) {
        g_paintedDialog = dialog;
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, recordPaints, nullptr,
                                       GetWindowThreadProcessId(dialog, nullptr));
        ASSERT_NE(hook, nullptr);
        auto paint = [&] {
            InvalidateRect(dialog, nullptr, TRUE);
            send(dialog, WM_PAINT);
        };
        paint();
        // The X server may hand the window back restored; minimise again until a paint was
        // seen while iconic.
        for (int attempt = 0; attempt < 20; ++attempt) {
            send(dialog, WM_SYSCOMMAND, SC_MINIMIZE);
            paint();
            send(dialog, WM_NULL);
            if (std::any_of(g_paints.begin(), g_paints.end(), [](const PaintSeen& p) { return p.iconic; }))
                break;
        }
        send(dialog, WM_SYSCOMMAND, SC_RESTORE);
        paint();
        UnhookWindowsHookEx(hook);
    });
    int iconicPaints = 0, normalPaints = 0;
    for (const PaintSeen& p : g_paints) {
        ++(p.iconic ? iconicPaints : normalPaints);
        EXPECT_EQ(p.iconErasures, p.iconic ? 1 : 0) << (p.iconic ? "iconic" : "normal") << " paint";
    }
    EXPECT_GE(iconicPaints, 1);
    EXPECT_GE(normalPaints, 2);
}

// The common dialogs themselves: the file name is typed into the dialog's name field (cmb13)
// and confirmed as a user would; the file types are in cmb1, the read-only box is chx1.
constexpr int kFileNameField = 0x47C;
constexpr int kFileTypeList = 0x470;
constexpr int kReadOnlyBox = 0x410;

std::vector<std::string> comboItems(HWND combo) {
    std::vector<std::string> items;
    for (LRESULT i = 0, n = send(combo, CB_GETCOUNT); i < n; ++i) {
        std::string text(static_cast<size_t>(std::max<LRESULT>(send(combo, CB_GETLBTEXTLEN, i), 0)), '\0');
        send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        items.push_back(text);
    }
    return items;
}

// A visible window owned by `owner` (a message box it opened), waiting for it up to timeoutMs.
HWND ownedWindow(HWND owner, int timeoutMs) {
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    for (int waited = 0; waited <= timeoutMs && !search.found; waited += 10, Sleep(10)) {
        EnumWindows(
            [](HWND hwnd, LPARAM lParam) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lParam);
                if (GetWindow(hwnd, GW_OWNER) != s->owner || !IsWindowVisible(hwnd)) return TRUE;
                s->found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

// The file types a file dialog offers, with the one chosen at the start first in the list.
void expectFileTypes(HWND fileDialog, const std::vector<std::string>& types) {
    HWND list = GetDlgItem(fileDialog, kFileTypeList);
    ASSERT_NE(list, nullptr) << "no list of file types";
    EXPECT_EQ(comboItems(list), types);
    EXPECT_EQ(send(list, CB_GETCURSEL), 0);
}

void answerFileDialog(HWND fileDialog, const std::string& typed) {
    send(GetDlgItem(fileDialog, kFileNameField), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(fileDialog, IDOK)));
}

TEST_F(WindowTest, AddFilesTakesSeveralNamesFromTheOpenDialogInItsOrder) {
    CreateDirectoryA(folder.file("roms").c_str(), nullptr);
    rom("roms\\zeta.smc", 1024, 10);
    rom("roms\\alpha.smc", 1024, 11);
    faldrane::WritePrivateProfileStringA("config", "romdir", folder.file("roms").c_str(),
                                         configPath().c_str());
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        PostMessageA(GetDlgItem(dialog, IDC_ADD), BM_CLICK, 0, 0);
        HWND open = findDialogTitled("Add files...", dialog, 10000);
        ASSERT_NE(open, nullptr) << "no open dialog titled \"Add files...\"";
        expectFileTypes(open, {"SNES ROMs", "*.SMC", "*.*"});
        HWND readOnly = GetDlgItem(open, kReadOnlyBox);
        EXPECT_TRUE(readOnly == nullptr || !IsWindowVisible(readOnly)) << "a read-only box is offered";
        // A name that is not there is refused by the dialog itself, which stays open.
        answerFileDialog(open, "missing.smc");
        HWND refusal = ownedWindow(open, 5000);
        ASSERT_NE(refusal, nullptr) << "no message for a missing file";
        PostMessageA(refusal, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 500 && IsWindow(refusal); ++i)
            Sleep(10);
        ASSERT_TRUE(IsWindow(open));
        EXPECT_EQ(send(list, LB_GETCOUNT), 0);
        // The user picks "*.*", which the next dialog shows first.
        HWND types = GetDlgItem(open, kFileTypeList);
        send(types, CB_SETCURSEL, 2);
        send(open, WM_COMMAND, MAKEWPARAM(kFileTypeList, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
        answerFileDialog(open, "\"zeta.smc\" \"alpha.smc\"");
        for (int i = 0; i < 500 && send(list, LB_GETCOUNT) < 2; ++i)
            Sleep(10);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        const GameEntry* first = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 0));
        const GameEntry* second = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, 1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->fileName, "zeta.smc");
        EXPECT_EQ(second->fileName, "alpha.smc");
        ASSERT_TRUE(first->folder && second->folder);
        EXPECT_EQ(first->folder.get(), second->folder.get()); // one folder text for the selection
        EXPECT_EQ(*first->folder, folder.file("roms"));
        EXPECT_EQ(selectedRows(list), std::vector<int>{0});
    });
    EXPECT_EQ(profileValue(configPath(), "config", "romdir"), folder.file("roms"));
    EXPECT_EQ(profileValue(configPath(), "config", "romfilter"), "2");
}

// Names outside any 8-bit code page, through every way a path comes in and goes out: a drop, the
// open dialog, the build that records the list, and the restore at the next start.
TEST_F(WindowTest, NamesBeyondTheAnsiCodePageAreDroppedOpenedRememberedAndRestored) {
    const std::string roms = folder.str() + "\\roms é";
    ASSERT_TRUE(CreateDirectoryA(roms.c_str(), nullptr));
    const std::string kart = roms + "\\Über Kart.smc", game = roms + "\\ゲーム.sfc";
    writeFile(kart, romBytes(32768, 20));
    writeFile(game, romBytes(1024, 21));
    const std::vector<std::string> names = {"Über Kart.smc", "ゲーム.sfc", "ゲーム.sfc"};
    auto expectRows = [&](HWND list) {
        ASSERT_EQ(send(list, LB_GETCOUNT), 3);
        for (int row = 0; row < 3; ++row) {
            const GameEntry* entry = reinterpret_cast<const GameEntry*>(send(list, LB_GETITEMDATA, row));
            ASSERT_TRUE(entry && entry->folder);
            EXPECT_EQ(entry->fileName, names[row]);
            EXPECT_EQ(*entry->folder, roms);
            EXPECT_EQ(listText(list, row), faldrane::listRowText(*entry));
        }
    };
    {
        CBuilderDlg dlg(window, options());
        runDriven(dlg, [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_GAMELIST);
            drop(dialog, {kart, game});
            ASSERT_EQ(send(list, LB_GETCOUNT), 2);
            EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "Über Kart.smc");
            EXPECT_EQ(profileValue(configPath(), "config", "romdir"), roms);
            PostMessageA(GetDlgItem(dialog, IDC_ADD), BM_CLICK, 0, 0);
            HWND open = findDialogTitled("Add files...", dialog, 10000);
            ASSERT_NE(open, nullptr) << "no open dialog titled \"Add files...\"";
            answerFileDialog(open, "ゲーム.sfc");
            // The game is in the list twice now, which one message says.
            HWND twice = findDialogTitled("win32_tests", dialog, 10000);
            ASSERT_NE(twice, nullptr) << "no message about the game added again";
            EXPECT_EQ(windowText(GetDlgItem(twice, 0xFFFF)),
                      "These games are in the list more than once, with the same data (they stay added):\n\n"
                      "ゲーム.sfc (the same as row 2, ゲーム)");
            PostMessageA(twice, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 500 && (send(list, LB_GETCOUNT) < 3 || IsWindow(twice)); ++i)
                Sleep(10);
            expectRows(list);
            focusControl(dialog, IDC_QUICKBUILD);
            PostMessageA(GetDlgItem(dialog, IDC_QUICKBUILD), BM_CLICK, 0, 0);
            // The message of the build, answered at once.
            if (HWND done = findDialogTitled("Faldrane", dialog, 10000))
                PostMessageA(done, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 500 && IsWindow(dialog); ++i)
                Sleep(10);
        });
    }
    EXPECT_EQ(readFile(folder.file("Faldrane.GBA")).size(),
              kSmallPiecesSize + 4 * 4 + 4 + 3 * 64 + 32768 + 2 * 512); // 1,024 bytes hold a copier header
    EXPECT_EQ(profileValue(configPath(), "romlist", "0"), kart);
    EXPECT_EQ(profileValue(configPath(), "romlist", "2"), game);
    CBuilderDlg restored(window, options());
    runDriven(restored, [&](HWND dialog) { expectRows(GetDlgItem(dialog, IDC_GAMELIST)); });
}

TEST_F(WindowTest, SaveBuildsIntoTheChosenFileWithItsDefaultExtensionAndSaysDone) {
    std::string path = rom("game.smc", 32768, 12);
    writeFile(folder.file("built.GBA"), {1, 2, 3});
    CBuilderDlg dlg(window, options());
    std::string doneText;
    bool closed = false;
    runDriven(dlg, [&](HWND dialog) {
        drop(dialog, {path});
        ASSERT_EQ(send(GetDlgItem(dialog, IDC_GAMELIST), LB_GETCOUNT), 1);
        PostMessageA(GetDlgItem(dialog, IDC_SAVE), BM_CLICK, 0, 0);
        HWND save = nullptr;
        for (const char* title : {"Save As", "Save as"})
            if (!save) save = findDialogTitled(title, dialog, 5000);
        ASSERT_NE(save, nullptr) << "no save dialog";
        expectFileTypes(save, {"*.GBA", "*.*"});
        answerFileDialog(save, "built"); // over an earlier file, without asking
        HWND done = findDialogTitled("Faldrane", dialog, 10000);
        ASSERT_NE(done, nullptr) << "no \"Done!\" box";
        doneText = windowText(GetDlgItem(done, 0xFFFF));
        PostMessageA(done, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 500 && IsWindow(dialog); ++i)
            Sleep(10);
        closed = !IsWindow(dialog);
    });
    // What was written: the path (as the dialog gives it, in any case), the games, the size and
    // the room left of 32 MiB.
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    EXPECT_EQ(lower(doneText),
              lower("Done!\n" + folder.file("built.GBA") + ": 1 game, 33k; 32734k of 32768k left"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(readFile(folder.file("built.GBA")).size(), kSmallPiecesSize + 4 * 4 + 4 + 64 + 32768);
    EXPECT_FALSE(fileExists(folder.file("Faldrane.GBA")));
}

// The message boxes of a build, with their captions and icons; the window stays open after each.
TEST_F(WindowTest, RefusedBuildsShowTheirMessageBoxes) {
    struct Case {
        const char* what;
        size_t romSize;
        bool missingStartFolder;
        std::string caption;
        std::string text; // empty: checked by its start only
        const char* textStart;
    };
    const Case cases[] = {
        // A copier header and 33,553,084 bytes: 1,280 + 33,553,084 + 68 = 33,554,432, the limit.
        {"size limit", 33553084 + 512, false, "Oh no!",
         "32MB size limit exceeded by 1k.\n(remove some games)", ""},
        {"output cannot be created", 32768, true, "win32_tests", "", "Can't write to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = rom("big.smc", c.romSize, 14);
        DialogOptions o = options();
        if (c.missingStartFolder) o.startDir = folder.file("no such folder");
        CBuilderDlg dlg(window, o);
        std::string text;
        bool errorIcon = false;
        bool stillOpen = false;
        runDriven(dlg, [&](HWND dialog) {
            drop(dialog, {path});
            ASSERT_EQ(send(GetDlgItem(dialog, IDC_GAMELIST), LB_GETCOUNT), 1);
            PostMessageA(GetDlgItem(dialog, IDC_QUICKBUILD), BM_CLICK, 0, 0);
            HWND box = findDialogTitled(c.caption, dialog, 10000);
            ASSERT_NE(box, nullptr) << "no message box titled " << c.caption;
            text = windowText(GetDlgItem(box, 0xFFFF));
            // The box's icon is the system's error icon.
            HICON shown = reinterpret_cast<HICON>(send(GetDlgItem(box, 0x0440), STM_GETICON));
            errorIcon = shown != nullptr && shown == LoadIconA(nullptr, IDI_HAND);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 100 && IsWindow(box); ++i)
                Sleep(10);
            send(dialog, WM_NULL); // the click's handler has returned
            stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        });
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
        if (c.missingStartFolder) {
            EXPECT_EQ(text, "Can't write to " + folder.file("no such folder") + "\\Faldrane.GBA.");
        }
        EXPECT_TRUE(errorIcon);
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(fileExists(folder.file("Faldrane.GBA")));
        DeleteFileA(path.c_str());
    }
}

TEST_F(WindowTest, RemoveAndDifferenceActOnTheRealControls) {
    std::vector<std::string> paths = {rom("one.smc", 1024, 8), rom("two.smc", 1024, 9)};
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        drop(dialog, paths);
        ASSERT_EQ(send(list, LB_GETCOUNT), 2);
        bool differenceOn = send(GetDlgItem(dialog, IDC_DIFFERENCE), BM_GETCHECK) == BST_CHECKED;
        click(dialog, IDC_DIFFERENCE);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_SCROLLADDR2)) != FALSE, !differenceOn);
        click(dialog, IDC_REMOVE);
        EXPECT_EQ(send(list, LB_GETCOUNT), 1);
        EXPECT_EQ(selectedRows(list), std::vector<int>{0});
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "two.smc");
        click(dialog, IDC_REMOVE);
        EXPECT_EQ(send(list, LB_GETCOUNT), 0);
        EXPECT_EQ(selectedRows(list), std::vector<int>{});
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_FILENAME)), "");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SAVE)));
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_TOTAL)), "1k");
    });
}

// The width a static needs for its text in its own font: the advance widths of its characters,
// as the font gives them one by one.
int textWidth(HWND control) {
    std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1);
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    int width = 0;
    for (wchar_t c : text) {
        INT advance = 0;
        GetCharWidth32W(dc, c, c, &advance);
        width += advance;
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return width;
}

// A game of 40 MiB: its size, the total and the number of games show whole, each static at
// least as wide as its text, and the file name gives way to the size beside it.
TEST_F(WindowTest, TotalAndSizeTextsAreNeverCut) {
    std::string huge = rom("huge.smc", 41943040, 10);
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        drop(dialog, {huge});
        struct Shown {
            int id;
            const char* text;
        } shown[] = {
            {IDC_GAMESIZE, "40960k"}, {IDC_TOTAL, "TOO BIG! +8194k"}, {IDC_TOTALLABEL, "Total (1 game)"}};
        for (const Shown& s : shown) {
            SCOPED_TRACE(s.text);
            HWND control = GetDlgItem(dialog, s.id);
            EXPECT_EQ(windowText(control), s.text);
            RECT r;
            GetWindowRect(control, &r);
            EXPECT_GE(r.right - r.left, textWidth(control));
        }
        RECT name, size;
        GetWindowRect(GetDlgItem(dialog, IDC_FILENAME), &name);
        GetWindowRect(GetDlgItem(dialog, IDC_GAMESIZE), &size);
        EXPECT_LE(name.right, size.left);
    });
}

// Every control that takes input carries a tooltip with the table's text; the always disabled
// "PAL" through a place the window watches, since it takes no mouse messages itself.
TEST_F(WindowTest, ControlsCarryTheirTooltips) {
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        HWND tips = window.tooltips();
        ASSERT_NE(tips, nullptr);
        EXPECT_EQ(send(tips, TTM_GETTOOLCOUNT), static_cast<LRESULT>(controlTips().size()));
        for (const ControlTemplate& c : mainDialogControls()) {
            if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox) continue;
            SCOPED_TRACE(c.id);
            char text[512] = {};
            TTTOOLINFOA info{};
            info.cbSize = TTTOOLINFOA_V2_SIZE;
            info.hwnd = dialog;
            info.uId = c.id == IDC_PAL ? static_cast<UINT_PTR>(IDC_PAL)
                                       : reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, c.id));
            info.lpszText = text;
            send(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
            // The ANSI getter hands out some 80 characters of a tip at most; the tip shows it whole.
            std::string got(text), tip(controlTip(c.id));
            ASSERT_FALSE(tip.empty());
            EXPECT_EQ(tip.substr(0, got.size()), got);
            EXPECT_GE(got.size(), std::min<size_t>(tip.size(), 79));
        }
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
}

// Every label shows its whole text, whatever the font: "More settings" and "Even more settings"
// read as they do in the Qt window.
TEST_F(WindowTest, LabelsShowTheirWholeText) {
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        int labels = 0;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[16] = {};
            GetClassNameA(child, cls, sizeof cls);
            LONG style = GetWindowLongA(child, GWL_STYLE);
            if (std::string(cls) != "Static" || (style & SS_TYPEMASK) != SS_LEFT || windowText(child).empty())
                continue;
            SCOPED_TRACE(windowText(child));
            ++labels;
            RECT r;
            GetWindowRect(child, &r);
            EXPECT_GE(r.right - r.left, textWidth(child));
        }
        EXPECT_EQ(labels, 6); // Total, Offset, Scale, Autoscroll, More settings, Even more settings
    });
}

// The window grows: the list with it, the editor keeping its distance to the right edge, the
// buttons under the list theirs to the bottom, the total both; it does not shrink below the
// template.
TEST_F(WindowTest, TheWindowGrowsAndTheListWithIt) {
    CBuilderDlg dlg(window, options());
    runDriven(dlg, [&](HWND dialog) {
        auto placeOf = [&](int id) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        RECT frame;
        GetWindowRect(dialog, &frame);
        MINMAXINFO limits{};
        send(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
        EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);
        const RECT list = placeOf(IDC_GAMELIST), title = placeOf(IDC_TITLE), save = placeOf(IDC_SAVE),
                   total = placeOf(IDC_TOTAL), add = placeOf(IDC_ADD);
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top + 150,
                     SWP_NOMOVE | SWP_NOZORDER);
        send(dialog, WM_NULL);
        RECT grown = placeOf(IDC_GAMELIST);
        EXPECT_EQ(grown.left, list.left);
        EXPECT_EQ(grown.right - grown.left, list.right - list.left + 200);
        EXPECT_EQ(grown.bottom - grown.top, list.bottom - list.top + 150);
        EXPECT_EQ(placeOf(IDC_TITLE).left, title.left + 200);
        EXPECT_EQ(placeOf(IDC_TITLE).top, title.top);
        EXPECT_EQ(placeOf(IDC_SAVE).left, save.left);
        EXPECT_EQ(placeOf(IDC_SAVE).top, save.top + 150);
        EXPECT_EQ(placeOf(IDC_ADD).top, add.top + 150);
        EXPECT_EQ(placeOf(IDC_TOTAL).right, total.right + 200);
        EXPECT_EQ(placeOf(IDC_TOTAL).top, total.top + 150);
    });
}

} // namespace
