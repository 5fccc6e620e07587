// The open dialog's buffer that grows to the selection, and the progress window of a long
// add, each without the main window.
#include "ui/win32/builder_window.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faldrane::ui;
using namespace faldrane::ui::win32;

namespace {

// A selection too long for the buffer: the dialog fails with FNERR_BUFFERTOOSMALL and the size
// it needs in the buffer's first two bytes; it is shown again, the same but for a buffer that
// large, and what is chosen then is the result.
TEST(ShowOpenDialog, GrowsTheBufferWhenTheDialogSaysItIsTooSmall) {
    std::string chosen = "C:\\roms";
    chosen.push_back('\0');
    for (int i = 0; i < 2000; ++i) {
        chosen += "game " + std::to_string(1000 + i) + ".smc";
        chosen.push_back('\0');
    }
    chosen.push_back('\0'); // 36,010 bytes
    OpenDialogSetup setup{filterText({{"*.SMC", "*.SMC"}, {"*.*", "*.*"}}), "Add files...", "C:\\roms", 0};
    std::vector<OPENFILENAMEA> shown;
    DWORD lastError = 0;
    auto show = [&](OPENFILENAMEA& ofn) -> BOOL {
        shown.push_back(ofn);
        EXPECT_EQ(ofn.lpstrFile[0], '\0'); // no proposed name, also the second time
        if (ofn.nMaxFile < chosen.size()) {
            ofn.lpstrFile[0] = static_cast<char>(chosen.size() & 0xFF);
            ofn.lpstrFile[1] = static_cast<char>(chosen.size() >> 8);
            lastError = FNERR_BUFFERTOOSMALL;
            return FALSE;
        }
        std::memcpy(ofn.lpstrFile, chosen.data(), chosen.size());
        ofn.nFileOffset = 8;
        return TRUE;
    };
    std::optional<OpenFilesResult> r = showOpenDialog(nullptr, setup, 16384, show, [&] { return lastError; });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->folder, "C:\\roms");
    ASSERT_EQ(r->names.size(), 2000u);
    EXPECT_EQ(r->names.front(), "game 1000.smc");
    EXPECT_EQ(r->names.back(), "game 2999.smc");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].nMaxFile, 16384u);
    EXPECT_GE(shown[1].nMaxFile, chosen.size());
    EXPECT_EQ(shown[1].Flags, kOpenFlags);
    EXPECT_STREQ(shown[1].lpstrTitle, "Add files...");
    EXPECT_STREQ(shown[1].lpstrInitialDir, "C:\\roms");
}

TEST(ShowOpenDialog, CancelOtherFailuresAndEndlessGrowthGiveNothing) {
    OpenDialogSetup setup{filterText({{"*.*", "*.*"}}), "Add files...", ".", 0};
    struct Case {
        const char* what;
        DWORD error;
        size_t calls; // how many times the dialog is shown
    } cases[] = {{"cancelled", 0, 1},
                 {"another failure", FNERR_INVALIDFILENAME, 1},
                 // Never content: 16 KiB doubling up to the limit of 64 MiB, then no more.
                 {"always too small", FNERR_BUFFERTOOSMALL, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t calls = 0;
        auto show = [&](OPENFILENAMEA& ofn) -> BOOL {
            ++calls;
            ofn.lpstrFile[0] = ofn.lpstrFile[1] = '\0'; // needs "0": the doubling alone grows it
            return FALSE;
        };
        EXPECT_FALSE(showOpenDialog(nullptr, setup, 16384, show, [&] { return c.error; }).has_value());
        EXPECT_EQ(calls, c.calls);
    }
}

// The progress window shows only once the command has lasted half a second; it shows the
// file being read, and its Cancel button is what the command sees as cancelled.
TEST(Progress, ShowsAfterHalfASecondAndCancelStopsTheCommand) {
    BuilderWindow window(GetModuleHandleA(nullptr));
    window.beginProgress("Adding files...", 3);
    EXPECT_TRUE(window.waitCursorShown());
    window.stepProgress("a.smc");
    EXPECT_EQ(window.progressWindow(), nullptr);
    Sleep(600);
    window.stepProgress("b.smc");
    HWND progress = window.progressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(IsWindowVisible(progress));
    char text[64] = {};
    GetWindowTextA(progress, text, sizeof text);
    EXPECT_STREQ(text, "Adding files...");
    GetDlgItemTextA(progress, IDC_PROGRESSTEXT, text, sizeof text);
    EXPECT_STREQ(text, "b.smc");
    EXPECT_EQ(SendDlgItemMessageA(progress, IDC_PROGRESSBAR, PBM_GETPOS, 0, 0), 1);
    EXPECT_FALSE(window.progressCancelled());
    SendDlgItemMessageA(progress, IDCANCEL, BM_CLICK, 0, 0);
    EXPECT_TRUE(window.progressCancelled());
    window.endProgress();
    EXPECT_FALSE(IsWindow(progress));
    EXPECT_EQ(window.progressWindow(), nullptr);
    EXPECT_FALSE(window.waitCursorShown());
    EXPECT_FALSE(window.progressCancelled());
}

} // namespace
