// End-to-end run of the window for scripts/test-win.sh: starts the real dialog in the current
// folder with the built-in pieces, drops two ROM files onto the list, waits for the script's
// screenshot, clicks "!!" and checks the image, the closing and "savelist".
//
//   window_driver <ready-file> <done-file>
//
// Writes <ready-file> once the dropped rows show, then waits (up to a minute) for <done-file>.
//
//   window_driver --quick-build-other
//
// Finds the window of a running faldrane.exe, checks that it shows a restored list and clicks
// its "!!"; the script then checks what the program wrote.
//
// Prints one line per check; the exit status is the number of failed checks.
#include "drop_files.h"
#include "window_harness.h"

#include "ui/builder_dlg.h"
#include "ui/dialog_layout.h"

#include "assets/builtin_pieces.h"

#include "store/private_profile.h"

#include <cstdio>
#include <string>

using namespace faldrane::ui;
using namespace faldrane::ui::win32;
using namespace faldrane::ui::win32::testing;

namespace {

int g_failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

std::string currentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

} // namespace

// Drives faldrane.exe from outside: plain messages cross the process boundary.
int quickBuildOther() {
    HWND dialog = findOtherProcessDialog(30000);
    check(dialog != nullptr, "faldrane.exe shows a window titled \"Faldrane\"");
    if (!dialog) return g_failures;
    HWND list = GetDlgItem(dialog, IDC_GAMELIST);
    LRESULT rows = send(list, LB_GETCOUNT);
    check(rows == 1, "the remembered list came back (" + std::to_string(rows) + " rows)");
    HWND quick = GetDlgItem(dialog, IDC_QUICKBUILD);
    check(IsWindowEnabled(quick) != FALSE, "\"!!\" is enabled");
    PostMessageA(quick, BM_CLICK, 0, 0);
    for (int i = 0; i < 2000 && IsWindow(dialog); ++i)
        Sleep(10);
    check(!IsWindow(dialog), "\"!!\" closed the window of faldrane.exe");
    return g_failures;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--quick-build-other") return quickBuildOther();
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_driver <ready-file> <done-file> | --quick-build-other\n");
        return 2;
    }
    std::string readyFile = argv[1];
    std::string doneFile = argv[2];
    std::string start = currentFolder();
    CreateDirectoryA((start + "\\roms").c_str(), nullptr);
    std::string first = start + "\\roms\\Sky Tale.smc";
    std::string second = start + "\\roms\\Deep Forest.smc";
    writeFile(first, romBytes(65536, 11));
    writeFile(second, romBytes(32768 + 512, 12)); // with a copier header

    // A built-in piece left empty in this build is supplied as an override file, so that the
    // build shows no "Required file missing." box.
    uint64_t piecesSize = 0;
    for (faldrane::Piece piece : faldrane::kPieces) {
        size_t builtin = faldrane::builtinPieces().bytes(piece).size();
        if (builtin == 0) {
            writeFile(start + "\\" + std::string(faldrane::overrideFileName(piece)), romBytes(64, 13));
            builtin = 64;
        }
        piecesSize += builtin + (faldrane::hasLengthField(piece) ? 4 : 0);
    }

    BuilderWindow window(GetModuleHandleA(nullptr));
    CBuilderDlg dlg(window);
    bool closed = false;
    int result = runDriven(dlg, [&](HWND dialog) {
        check(windowText(dialog) == "Faldrane", "the window is titled \"Faldrane\"");
        int present = 0;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            ++present;
        check(present == 32, "the window has 32 controls (" + std::to_string(present) + ")");
        HWND list = GetDlgItem(dialog, IDC_GAMELIST);
        send(list, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({first, second})));
        LRESULT rows = send(list, LB_GETCOUNT);
        check(rows == 2, "the two dropped files are rows of the list (" + std::to_string(rows) + ")");
        for (int row = 0; row < rows; ++row)
            std::printf("row %d: %s\n", row, listText(list, row).c_str());
        check(listText(list, 0).find("Sky Tale") != std::string::npos, "row 0 names the first file");
        check(windowText(GetDlgItem(dialog, IDC_FILENAME)) == "Sky Tale.smc", "the editor shows row 0");
        std::printf("total: %s\n", windowText(GetDlgItem(dialog, IDC_TOTAL)).c_str());

        writeFile(readyFile, {'r'});
        for (int i = 0; i < 600 && !fileExists(doneFile); ++i)
            Sleep(100);
        check(fileExists(doneFile), "the screenshot was taken");

        click(dialog, IDC_QUICKBUILD);
        for (int i = 0; i < 1000 && IsWindow(dialog); ++i)
            Sleep(10);
        closed = !IsWindow(dialog);
    });
    check(closed, "\"!!\" closed the window");
    check(result == IDCANCEL, "the dialog ended through its close");
    std::vector<uint8_t> image = readFile(start + "\\Faldrane.GBA");
    // The image: the pieces with their length fields, the game count and two games.
    check(image.size() == piecesSize + 4 + (64 + 65536) + (64 + 32768),
          "\"Faldrane.GBA\" was written (" + std::to_string(image.size()) + " bytes)");
    char savelist[16] = {};
    faldrane::GetPrivateProfileStringA("config", "savelist", "", savelist, sizeof savelist,
                                       (start + "\\faldrane.ini").c_str());
    check(std::string(savelist) == "1", "closing wrote savelist=1");
    check(fileExists(start + "\\faldrane.dat"), "the build saved \"faldrane.dat\"");
    return g_failures;
}
