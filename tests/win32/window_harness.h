// Runs the real dialog on the calling thread while a second thread drives it through window
// messages, as a user or the shell would. Shared by the window tests and the end-to-end driver.
#pragma once

#include "ui/win32/builder_window.h"

#include "core/image_builder.h"
#include "support/test_files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace faldrane::ui::win32::testing {

using faldrane::test::TempFolder;

// Small built-in pieces of our own: an emulator image of 1,024 bytes and four blocks of 64.
const BuiltinPieces& smallPieces();
constexpr uint64_t kSmallPiecesSize = 1024 + 4 * 64;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);
// A ROM-like file of `size` bytes whose bytes depend on `seed`.
std::vector<uint8_t> romBytes(size_t size, uint8_t seed);

// The dialog window of this process titled "Faldrane", waiting for it up to timeoutMs.
HWND findDialog(int timeoutMs);
// A visible dialog window (a common dialog, a message box) of this process with this title,
// other than `except`, waiting for it up to timeoutMs.
HWND findDialogTitled(const std::string& title, HWND except, int timeoutMs);
// The window titled "Faldrane" of another process (faldrane.exe itself).
HWND findOtherProcessDialog(int timeoutMs);

// SendMessage with a time limit, so that a message box opened by mistake cannot hang a test;
// returns the result, or -999 when the time ran out.
LRESULT send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
std::string windowText(HWND hwnd);
std::string listText(HWND list, int row);
// Clicks a push button the way the keyboard or BM_CLICK does; waits for the handler.
void click(HWND dialog, int id);
// Moves the focus inside the dialog as the Tab key would, to the control with this id.
void focusControl(HWND dialog, int id);

// Runs `dlg` modally on this thread and `drive` on a second thread once the window is up.
// A driver that returns without ending the dialog has it cancelled. Returns DoModal's result.
int runDriven(class faldrane::ui::CBuilderDlg& dlg, const std::function<void(HWND dialog)>& drive);

} // namespace faldrane::ui::win32::testing
