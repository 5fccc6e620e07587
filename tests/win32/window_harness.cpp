/*
 * Supplies the test data, the window searches and the time-limited messages that let one thread
 * act on a dialog while DoModal holds another. A search polls EnumWindows with a FindState that
 * carries the criteria in and the handle out. Texts, clicks and focus moves go through
 * SendMessageTimeoutA, so each message waits for the window's thread, but about ten seconds at
 * most. runDriven ties these together: its thread finds the dialog, lets it become active, runs
 * the given function and cancels a dialog still open.
 */
#include "window_harness.h"

#include "ui/builder_dlg.h"

#include <array>
#include <cstdio>
#include <thread>

namespace faldrane::ui::win32::testing {

namespace {

std::array<uint8_t, 1024> g_emulator;
std::array<uint8_t, 64> g_blocks[4];

} // namespace

const BuiltinPieces& smallPieces() {
    static const BuiltinPieces pieces = [] {
        for (size_t i = 0; i < g_emulator.size(); ++i)
            g_emulator[i] = static_cast<uint8_t>(i * 7 + 1);
        // Block b holds the values from 0x40 * b to 0x40 * b + 63, so no byte value occurs in two
        // blocks and a mix-up shows.
        for (int b = 0; b < 4; ++b)
            for (size_t i = 0; i < g_blocks[b].size(); ++i)
                g_blocks[b][i] = static_cast<uint8_t>(0x40 * b + i);
        return BuiltinPieces{g_emulator, g_blocks[0], g_blocks[1], g_blocks[2], g_blocks[3]};
    }();
    return pieces;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened and an empty one both give an empty vector; fileExists tells them
// apart.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<uint8_t> romBytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // A xorshift state of 0 would stay 0 for ever; adding 1 keeps seed 0 from starting there. The
    // same seed repeats the same bytes.
    uint32_t x = 0x9E3779B9u * (seed + 1u);
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

namespace {

struct FindState {
    std::string title;
    HWND except = nullptr;
    bool otherProcess = false;
    HWND found = nullptr;
};

BOOL CALLBACK findDialogWindow(HWND hwnd, LPARAM lParam) {
    auto* state = reinterpret_cast<FindState*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Equal flags mean the wrong side: an own window while another process is wanted, or a foreign
    // one while an own is.
    if ((pid == GetCurrentProcessId()) == state->otherProcess) return TRUE;
    char cls[32] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    // "#32770" is the system's window class for dialogs, message boxes included. Returning TRUE
    // goes on to the next window.
    if (hwnd == state->except || std::string(cls) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
    if (windowText(hwnd) != state->title) return TRUE;
    state->found = hwnd;
    return FALSE;
}

} // namespace

HWND findDialog(int timeoutMs) {
    return findDialogTitled("Faldrane", nullptr, timeoutMs);
}

namespace {

HWND findWindowOf(const std::string& title, HWND except, bool otherProcess, int timeoutMs) {
    // Looks at least once, even with a timeout of 0. Only the sleeps are counted, so the real wait
    // can be longer.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        FindState state{title, except, otherProcess, nullptr};
        EnumWindows(findDialogWindow, reinterpret_cast<LPARAM>(&state));
        if (state.found) return state.found;
        Sleep(20);
    }
    return nullptr;
}

} // namespace

HWND findDialogTitled(const std::string& title, HWND except, int timeoutMs) {
    return findWindowOf(title, except, false, timeoutMs);
}

HWND findOtherProcessDialog(int timeoutMs) {
    return findWindowOf("Faldrane", nullptr, true, timeoutMs);
}

LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // -999 cannot be taken for a list box's own errors, LB_ERR (-1) and LB_ERRSPACE (-2).
    if (!SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, 10000, &result)) return -999;
    return static_cast<LRESULT>(result);
}

std::string windowText(HWND hwnd) {
    char text[1024] = {};
    DWORD_PTR got = 0;
    // If the time runs out, the zeroed buffer yields an empty string.
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000,
                        &got);
    return text;
}

std::string listText(HWND list, int row) {
    LRESULT length = send(list, LB_GETTEXTLEN, static_cast<WPARAM>(row));
    if (length < 0) return "<none>";
    // LB_GETTEXT also writes a closing zero, which the length leaves out; the resize below drops
    // it again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    send(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

void click(HWND dialog, int id) {
    // The focus moves to the button first, as with a mouse click, then the button reports it.
    focusControl(dialog, id);
    // Sent, not posted: a handler that opens a modal box would hold this call until the time
    // limit, so such buttons need a posted BM_CLICK.
    send(GetDlgItem(dialog, id), BM_CLICK);
}

void focusControl(HWND dialog, int id) {
    // SetFocus does not reach another thread's windows, so the dialog is asked to move the focus;
    // TRUE says that wParam is a window handle.
    send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

int runDriven(CBuilderDlg& dlg, const std::function<void(HWND)>& drive) {
    std::thread driver([&] {
        HWND dialog = findDialog(20000);
        if (!dialog) return;
        // The window's activation arrives from the X server after it shows; driving before
        // it would have the focus moved back under the driver's feet.
        DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        // Waits up to 250 * 20 ms, about 5 seconds, then drives the dialog even if it never came
        // to the front.
        for (int i = 0; i < 250; ++i) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            if (GetGUIThreadInfo(thread, &info) && info.hwndActive == dialog &&
                GetForegroundWindow() == dialog && info.hwndFocus != nullptr)
                break;
            Sleep(20);
        }
        // Does nothing itself, but returns only once the dialog's thread is handling messages
        // again.
        send(dialog, WM_NULL);
        drive(dialog);
        // Whatever the driver left open ends here, so that a failed check cannot hang the run.
        if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    int result = dlg.DoModal();
    // The thread uses this call's references, so it must end before they go out of scope.
    driver.join();
    return result;
}

} // namespace faldrane::ui::win32::testing
