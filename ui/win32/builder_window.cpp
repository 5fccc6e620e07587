/*
 * Runs the main dialog on Win32: it builds the dialog template in memory, shows it modally and
 * turns window messages into calls on the CBuilderDlg given to runModal, while the other methods
 * read and change the controls by messages. runModal sets m_dlg and the dialog procedure sets
 * m_hwnd at WM_INITDIALOG; both are cleared when the dialog ends. WM_SIZE stores the growth over
 * the template's size, and placing a control reads it. A long command calls beginProgress, then
 * stepProgress for each item, then endProgress, and messages are handled inside the steps.
 */
#include "builder_window.h"

#include "ui/control_tips.h"
#include "ui/dialog_layout.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace faldrane::ui::win32 {

namespace {

// The timer that hides a field note.
constexpr UINT_PTR kNoteTimer = 1;
constexpr UINT kNoteMs = 10000;

// The window whose timed message box is showing, for the timer that closes the box.
thread_local HWND t_timedBoxOwner = nullptr;

// The window running its dialog on this thread, for the hook that sees its keys.
thread_local BuilderWindow* t_keysWindow = nullptr;

// The folder dialog opens at the folder given.
int CALLBACK startFolderDialogAt(HWND hwnd, UINT message, LPARAM, LPARAM folder) {
    // The folder dialog can take a selection only once it reports BFFM_INITIALIZED. TRUE says that
    // the folder is passed as a path and not as an item id list; a null folder leaves the dialog's
    // own starting point.
    if (message == BFFM_INITIALIZED && folder) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, folder);
    return 0;
}

// Closes the message box that the owner shows: the box's own modal loop dispatches this timer.
void CALLBACK closeTimedBox(HWND, UINT, UINT_PTR, DWORD) {
    // The timer belongs to no window, so the box has to be looked up: among this thread's windows
    // it is the one owned by t_timedBoxOwner that has the dialog class.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) -> BOOL {
            // A longer class name is cut to 15 characters, which cannot make it equal to the six
            // compared below.
            char cls[16] = {};
            GetClassNameA(hwnd, cls, sizeof cls);
            if (GetWindow(hwnd, GW_OWNER) != t_timedBoxOwner || std::strcmp(cls, "#32770") != 0) return TRUE;
            // This acts like a press of OK, so MessageBoxA returns in its normal way. It is
            // posted, so the enumeration is over before the box closes.
            PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
            return FALSE;
        },
        0);
}

// The Win32 calls want zero-terminated texts.
std::string terminated(std::string_view text) {
    // A string_view may end in the middle of a longer text, so its data pointer alone would not
    // do. A zero inside the text still ends it early for the calls.
    return std::string(text);
}

UINT iconFlags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return MB_OK;
    case MessageIcon::Error:
        return MB_OK | MB_ICONERROR;
    case MessageIcon::Warning:
        return MB_OK | MB_ICONWARNING;
    }
    // Reached by a value that has no case above. Without a default label, a compiler can warn when
    // an enumerator is added but not handled.
    return MB_OK;
}

} // namespace

// Builds the filter list of the common dialogs: label, zero, pattern, zero for each entry, and one
// more zero as the end. Label "A" with pattern "*.b" becomes A, 0, *.b, 0, 0. The zeros are added
// by push_back, since appending the literal "\0" would add nothing.
std::string filterText(const std::vector<FileFilter>& filters) {
    std::string text;
    for (const FileFilter& f : filters) {
        text += f.label;
        text.push_back('\0');
        text += f.pattern;
        text.push_back('\0');
    }
    text.push_back('\0');
    return text;
}

// The structure returned holds pointers into setup and result, so both must outlive it and stay
// unchanged while the dialog runs.
OPENFILENAMEA openFileSetup(HWND owner, OpenDialogSetup& setup, std::span<char> result) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = setup.filter.c_str();
    // Windows counts the filters from 1, so filterIndex 0 becomes 1; showOpenDialog undoes this
    // shift on the way back.
    ofn.nFilterIndex = static_cast<DWORD>(setup.filterIndex + 1);
    ofn.lpstrFile = result.data();
    ofn.nMaxFile = static_cast<DWORD>(result.size());
    ofn.lpstrInitialDir = setup.initialDir.c_str();
    ofn.lpstrTitle = setup.title.c_str();
    ofn.Flags = kOpenFlags;
    return ofn;
}

// As in openFileSetup, the structure borrows its texts and its buffer. The buffer's content on
// entry is the file name that the dialog proposes.
OPENFILENAMEA saveFileSetup(HWND owner, SaveDialogSetup& setup, std::span<char> result) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = setup.filter.c_str();
    // With no custom filter set, 0 makes the dialog start with the first filter.
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = result.data();
    ofn.nMaxFile = static_cast<DWORD>(result.size());
    ofn.lpstrInitialDir = setup.initialDir.c_str();
    // With a null pointer the dialog appends nothing to a name typed without an extension.
    ofn.lpstrDefExt = setup.defaultExtension.empty() ? nullptr : setup.defaultExtension.c_str();
    ofn.Flags = kSaveFlags;
    return ofn;
}

// Handles both layouts that the open dialog returns. Several files: C:\d, 0, a, 0, b, 0, 0 with
// offset 5 gives folder C:\d and the names a and b. One file: C:\d\a, 0 with offset 5 gives the
// same folder and the name a.
std::optional<OpenFilesResult> splitOpenResult(std::span<const char> buffer, size_t fileOffset) {
    // The folder's end is computed as the offset minus 1, so an offset of 0 would wrap around; one
    // past the buffer names no file.
    if (fileOffset == 0 || fileOffset >= buffer.size()) return std::nullopt;
    OpenFilesResult result;
    // The folder ends at the zero in front of the first name (or at the separator there).
    size_t folderEnd = fileOffset - 1;
    const char* start = buffer.data();
    result.folder.assign(start, std::find(start, start + folderEnd, '\0'));
    size_t at = fileOffset;
    // An empty name, which is the second of two zeros, ends the list. The size check comes first,
    // because the step past a name may leave the buffer.
    while (at < buffer.size() && buffer[at] != '\0') {
        const char* name = buffer.data() + at;
        const char* end = std::find(name, buffer.data() + buffer.size(), '\0');
        result.names.emplace_back(name, end);
        at = static_cast<size_t>(end - buffer.data()) + 1;
    }
    return result;
}

// Shows the dialog again with a larger buffer for as long as it reports the buffer too small, up
// to kOpenResultBufferLimit. The dialog and the error query come in as functions, so the retry
// loop itself calls no Windows dialog. Cancel, another error and the limit all give nullopt.
std::optional<OpenFilesResult> showOpenDialog(HWND owner, OpenDialogSetup& setup, size_t initialSize,
                                              const std::function<BOOL(OPENFILENAMEA&)>& show,
                                              const std::function<DWORD()>& error) {
    // At least 4 bytes, so that the two bytes holding the needed size can be read below.
    for (size_t size = std::max<size_t>(initialSize, 4); size <= kOpenResultBufferLimit;) {
        std::vector<char> buffer(size, '\0'); // empty: no proposed file name
        OPENFILENAMEA ofn = openFileSetup(owner, setup, buffer);
        if (show(ofn)) {
            std::optional<OpenFilesResult> result = splitOpenResult(buffer, ofn.nFileOffset);
            // Back to counting from 0. An index of 0 from Windows stands for a custom filter and
            // leaves the result's own default.
            if (result && ofn.nFilterIndex > 0) result->filterIndex = ofn.nFilterIndex - 1;
            return result;
        }
        // A cancelled dialog also ends here, since its error code is 0.
        if (error() != FNERR_BUFFERTOOSMALL) return std::nullopt;
        // The size needed, in the buffer's first two bytes; a 16-bit count cannot tell more
        // than 65,535, so the buffer also at least doubles.
        size_t needed = static_cast<unsigned char>(buffer[0]) | static_cast<unsigned char>(buffer[1]) << 8;
        // With size 1000 and the bytes 0x88 0x13, needed is 5000 and the next size 5001. With size
        // 40000 and a reported 100, doubling wins and gives 80000. The size grows on each pass, so
        // the loop ends.
        size = std::max(needed + 1, size * 2);
    }
    return std::nullopt;
}

std::vector<std::string> dropPaths(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<char> buffer(kDropPathBufferSize);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileA(drop, i, buffer.data(), static_cast<UINT>(buffer.size()));
        // The buffer is reused, so each path is taken by its own length, and never past the
        // terminator that is really there.
        paths.emplace_back(buffer.data(), std::min<size_t>(length, std::strlen(buffer.data())));
    }
    return paths;
}

// The program file's name without folder and last extension: C:\x\tool.v2.exe gives tool.v2.
// messageBox uses it where no caption is given.
std::string applicationName() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, n);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    // A dot in first place is kept, since cutting there would leave an empty name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Translates the shared control description into Win32 styles. The common flags are mapped first,
// then those that mean something to one kind of control only. A kind gets either a class ordinal
// or a class name, and dialogTemplate takes an ordinal of 0 as the sign to write the name.
Win32Control win32Control(const ControlTemplate& c) {
    Win32Control w{WS_CHILD | WS_VISIBLE, 0, c.x, c.y, c.w, c.h, c.id, 0, nullptr, c.text};
    DWORD& s = w.style;
    if (c.styles & STYLE_TABSTOP) s |= WS_TABSTOP;
    if (c.styles & STYLE_BORDER) s |= WS_BORDER;
    if (c.styles & STYLE_VSCROLL) s |= WS_VSCROLL;
    if (c.styles & STYLE_GROUP) s |= WS_GROUP;
    if (c.styles & STYLE_DISABLED) s |= WS_DISABLED;
    if (c.styles & STYLE_ACCEPTFILES) w.exStyle |= WS_EX_ACCEPTFILES;
    switch (c.kind) {
    case ControlKind::ListBox:
        // The numbers 0x80 to 0x83 are the ordinals that dialog templates use for the built-in
        // button, edit, static and list box classes.
        w.classOrdinal = 0x83;
        if (c.styles & STYLE_NOTIFY) s |= LBS_NOTIFY;
        if (c.styles & STYLE_NOINTEGRALHEIGHT) s |= LBS_NOINTEGRALHEIGHT;
        if (c.styles & STYLE_EXTENDEDSEL) s |= LBS_EXTENDEDSEL;
        break;
    case ControlKind::PushButton:
        w.classOrdinal = 0x80;
        s |= BS_PUSHBUTTON;
        // The button pictures fill just the top left quarter of their 32-pixel icons, so the icon
        // is aligned to that corner and not centred.
        if (c.styles & STYLE_ICON) s |= BS_ICON | BS_LEFT | BS_TOP;
        if (c.styles & STYLE_CENTERTEXT) s |= BS_CENTER | BS_VCENTER;
        break;
    case ControlKind::CheckBox:
        w.classOrdinal = 0x80;
        s |= BS_AUTOCHECKBOX;
        if (c.styles & STYLE_LEFTTEXT) s |= BS_LEFTTEXT;
        break;
    case ControlKind::GroupBox:
        w.classOrdinal = 0x80;
        s |= BS_GROUPBOX;
        break;
    case ControlKind::Edit:
        w.classOrdinal = 0x81;
        s |= ES_LEFT;
        if (c.styles & STYLE_AUTOHSCROLL) s |= ES_AUTOHSCROLL;
        if (c.styles & STYLE_NUMBER) s |= ES_NUMBER;
        break;
    case ControlKind::UpDown:
        // The up-down control comes from the common controls library and has no ordinal, so it is
        // named by its class.
        w.className = UPDOWN_CLASSA;
        if (c.styles & STYLE_ARROWKEYS) s |= UDS_ARROWKEYS;
        break;
    case ControlKind::Static:
        w.classOrdinal = 0x82;
        s |= c.align == TextAlign::Right ? SS_RIGHT : c.align == TextAlign::Center ? SS_CENTER : SS_LEFT;
        break;
    }
    return w;
}

namespace {

// The words of a dialog template: the buffer is of DWORDs, so that it is aligned as Windows
// wants it, and written a WORD at a time.
class TemplateWords {
  public:
    void word(WORD w) { m_words.push_back(w); }
    void dword(DWORD d) {
        // The low word goes first, which is how a DWORD lies in memory on Windows.
        word(LOWORD(d));
        word(HIWORD(d));
    }
    // A zero-terminated UTF-16 string.
    void text(std::string_view utf8) {
        // MultiByteToWideChar fails for a length of 0, so an empty text goes straight to its
        // terminator.
        if (!utf8.empty()) {
            // The first call counts, the second converts. Since the length is passed explicitly,
            // neither includes a terminator, and the zero is written separately at the end.
            const int n =
                MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
            std::vector<wchar_t> wide(static_cast<size_t>(std::max(n, 0)));
            MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
            for (wchar_t c : wide)
                word(static_cast<WORD>(c));
        }
        word(0);
    }
    void alignDword() {
        // Alignment is counted from the template's start: after 3 words one zero word is added,
        // after 4 none.
        if (m_words.size() % 2) word(0);
    }
    std::vector<DWORD> done() {
        // An odd last word would be lost in the halving below: 5 words are padded to 6 and become
        // 3 DWORDs.
        alignDword();
        std::vector<DWORD> out(m_words.size() / 2);
        std::memcpy(out.data(), m_words.data(), out.size() * sizeof(DWORD));
        return out;
    }

  private:
    std::vector<WORD> m_words;
};

// The progress window of a long add: the file being read, how far the add is, and Cancel.
const Win32Control kProgressControls[] = {
    {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_PATHELLIPSIS, 0, 7, 7, 206, 8, IDC_PROGRESSTEXT, 0x82, nullptr, ""},
    {WS_CHILD | WS_VISIBLE, 0, 7, 20, 206, 10, IDC_PROGRESSBAR, 0, PROGRESS_CLASSA, ""},
    {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 85, 38, 50, 14, IDCANCEL, 0x80, nullptr,
     "Cancel"},
};

} // namespace

// Writes an extended dialog template field by field. The order and width of each write are fixed
// by the format, so a field added, dropped or moved shifts all that follows and the dialog would
// fail to open or be misread.
std::vector<DWORD> dialogTemplate(DWORD style, DWORD exStyle, int width, int height,
                                  std::span<const Win32Control> controls) {
    // The main dialog's font serves the progress window too, so dialog units measure the same in
    // both.
    const DialogTemplate& font = mainDialogTemplate();
    TemplateWords t;
    t.word(1);      // dlgVer
    t.word(0xFFFF); // signature: DLGTEMPLATEEX
    t.dword(0);     // helpID
    t.dword(exStyle);
    // DS_SETFONT announces the font fields written below; the two must go together.
    t.dword(style | DS_SETFONT);
    // This must equal the number of items written by the loop at the end.
    t.word(static_cast<WORD>(controls.size()));
    for (int v : {0, 0, width, height})
        t.word(static_cast<WORD>(v));
    t.word(0);  // no menu
    t.word(0);  // the dialog class
    t.text(""); // no caption
    t.word(static_cast<WORD>(font.fontPointSize));
    t.word(FW_NORMAL);
    // Italic and character set are one byte each, written here as one word with italic in the low
    // byte.
    t.word(DEFAULT_CHARSET << 8); // italic 0, then the character set
    t.text(font.fontName);
    for (const Win32Control& c : controls) {
        // Each item has to begin on a DWORD boundary, and the texts before it can end on an odd
        // word.
        t.alignDword();
        t.dword(0); // helpID
        t.dword(c.exStyle);
        t.dword(c.style);
        for (int v : {c.x, c.y, c.w, c.h})
            t.word(static_cast<WORD>(v));
        t.dword(static_cast<DWORD>(c.id));
        if (c.classOrdinal) {
            // The word 0xFFFF tells the dialog manager that an ordinal follows instead of a class
            // name.
            t.word(0xFFFF);
            t.word(c.classOrdinal);
        } else {
            t.text(c.className);
        }
        t.text(c.text);
        t.word(0); // no creation data
    }
    return t.done();
}

// The common control classes must be registered before a dialog is made from a template that names
// them, or its creation fails. Icons from LoadIconA are shared, so the destructor has none to
// destroy.
BuilderWindow::BuilderWindow(HINSTANCE instance) : m_instance(instance) {
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    m_hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
    m_hAddIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ADD));
    m_hRemoveIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_REMOVE));
}

BuilderWindow::~BuilderWindow() {
    // If a progress display is still running, this takes down its window and releases its wait
    // cursor; otherwise it does nothing.
    endProgress();
}

// ---- The dialog's messages ----------------------------------------------------------------

int BuilderWindow::runModal(CBuilderDlg& dlg) {
    // Set before the dialog exists, because onInitDialog already calls into it while the dialog is
    // being created.
    m_dlg = &dlg;
    t_keysWindow = this;
    // The modal loop belongs to Windows, so shortcuts can be seen only through this hook, which
    // the loop calls before it dispatches a message. It covers this thread alone and therefore
    // needs no module handle. If it cannot be set, the dialog still works, without the shortcuts.
    HHOOK keys = SetWindowsHookExA(WH_MSGFILTER, windowKeys, nullptr, GetCurrentThreadId());
    std::vector<Win32Control> controls;
    // The controls are created in this order, and placeControls later pairs windows with
    // descriptions by it.
    for (const ControlTemplate& c : mainDialogControls())
        controls.push_back(win32Control(c));
    // A frame the user can drag: the window grows, the list with it.
    const DialogTemplate& t = mainDialogTemplate();
    const std::vector<DWORD> dialog =
        dialogTemplate(DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                       WS_EX_APPWINDOW, t.width, t.height, controls);
    INT_PTR result = DialogBoxIndirectParamA(m_instance, reinterpret_cast<LPCDLGTEMPLATEA>(dialog.data()),
                                             nullptr, dialogProc, reinterpret_cast<LPARAM>(this));
    if (keys) UnhookWindowsHookEx(keys);
    t_keysWindow = nullptr;
    m_dlg = nullptr;
    m_hwnd = nullptr;
    // The value given to endDialog, or -1 if the dialog could not be created.
    return static_cast<int>(result);
}

INT_PTR CALLBACK BuilderWindow::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<BuilderWindow*>(lParam);
        // Stored before onInitDialog runs, since its calls send messages that come back to this
        // procedure and look the object up here.
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->m_hwnd = hwnd;
        self->onInitDialog();
        return TRUE; // the focus goes to the first tab stop, the game list
    }
    auto* self = reinterpret_cast<BuilderWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no object is stored yet; they get the
    // default handling.
    if (!self || !self->m_dlg) return FALSE;
    return self->handle(message, wParam, lParam);
}

// TRUE means handled and FALSE asks the dialog manager for its default. Messages with a result of
// their own are the exception: the drag icon is returned directly, the up-down answer goes through
// DWLP_MSGRESULT.
INT_PTR BuilderWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return onPaint() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_COMMAND:
        onCommand(wParam);
        return TRUE;
    case WM_CLOSE:
        // Returning TRUE keeps the dialog manager from turning the close into an IDCANCEL command
        // of its own.
        m_dlg->OnClose();
        return TRUE;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_SIZE:
        // The first one comes before the window is set up; its size is the template's.
        if (m_templateClient.cx == 0 || wParam == SIZE_MINIMIZED) return FALSE;
        // With a template client width of 400, a client of 520 gives a growth of 120 and one of
        // 380 gives 0, so controls never move closer than the template has them.
        m_growX = std::max<int>(LOWORD(lParam) - m_templateClient.cx, 0);
        m_growY = std::max<int>(HIWORD(lParam) - m_templateClient.cy, 0);
        placeControls();
        InvalidateRect(m_hwnd, nullptr, TRUE);
        return TRUE;
    case WM_GETMINMAXINFO:
        // This message also comes while the window is being created, before onInitDialog has
        // measured the frame.
        if (m_minTrack.cx == 0) return FALSE;
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {m_minTrack.cx, m_minTrack.cy};
        return TRUE;
    case WM_CONTEXTMENU: {
        auto from = reinterpret_cast<HWND>(wParam);
        // Right clicks on other controls keep their default menus.
        if (from != item(IDC_ADD) && from != list()) return FALSE;
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (at.x == -1 && at.y == -1) { // the keyboard's menu key: under the control
            RECT r;
            GetWindowRect(from, &r);
            at = {r.left, r.bottom};
        }
        addMenu(at);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam != kNoteTimer) return FALSE;
        KillTimer(m_hwnd, kNoteTimer);
        // The balloon is only hidden; showFieldNote uses the same window again for the next note.
        if (m_noteBalloon) SendMessageA(m_noteBalloon, TTM_TRACKACTIVATE, FALSE, 0);
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == static_cast<UINT_PTR>(IDC_MOVE) && header->code == UDN_DELTAPOS) {
            auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            LONG_PTR result = m_dlg->OnDeltaPosMove(step->iDelta);
            // A dialog procedure's return value says only whether the message was handled. The
            // control reads its answer from here, and a nonzero one stops it from changing its
            // position.
            SetWindowLongPtrA(m_hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE; // WM_SYSCOMMAND and the rest: the default handling
    }
}

// Sets up the controls before the CBuilderDlg fills them, and measures the window last. Until then
// m_templateClient and m_minTrack stay zero, which makes handle leave size messages to the
// default.
void BuilderWindow::onInitDialog() {
    SendMessageA(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(item(IDC_ADD), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hAddIcon));
    SendMessageA(item(IDC_REMOVE), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hRemoveIcon));
    // With WS_EX_ACCEPTFILES on the list box, drops arrive there; its procedure hands them on.
    HWND games = list();
    // The object is stored before the procedure is replaced, because gameListProc reads it on the
    // very first message. The replaced procedure is kept, as everything not handled there goes on
    // to it.
    SetWindowLongPtrA(games, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(games, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gameListProc)));
    // The title field's context menu carries its offer.
    HWND title = item(IDC_TITLE);
    SetWindowLongPtrA(title, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_titleProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(title, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(titleProc)));
    addTooltips();
    m_dlg->OnInitDialog();
    // The template's size is the least; a larger window gives the list the room.
    RECT client, frame;
    GetClientRect(m_hwnd, &client);
    GetWindowRect(m_hwnd, &frame);
    // The client size is the base for the growth in WM_SIZE. The frame size, with caption and
    // borders, is what the minimum tracking size counts in.
    m_templateClient = {client.right, client.bottom};
    m_minTrack = {frame.right - frame.left, frame.bottom - frame.top};
    placeControls();
}

// One tooltip control for the window, with a tool for each control that has a tip; it watches
// the mouse over each control itself (TTF_SUBCLASS) and wraps long texts.
void BuilderWindow::addTooltips() {
    // The window is owned by the dialog and is destroyed with it. If it cannot be made, the dialog
    // works without tips.
    m_tooltips =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, m_instance, nullptr);
    if (!m_tooltips) return;
    SendMessageA(m_tooltips, TTM_SETMAXTIPWIDTH, 0, 320);
    for (const ControlTip& tip : controlTips()) {
        std::string text(tip.text); // the control keeps a copy of its own
        TTTOOLINFOA info{};
        // The older structure size is accepted by earlier and later versions of the common
        // controls alike.
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        info.hwnd = m_hwnd;
        info.lpszText = text.data();
        const ControlTemplate* c = findControl(tip.id);
        if (c && (c->styles & STYLE_DISABLED)) {
            // A disabled control takes no mouse messages: the window watches its place instead
            // (placeControl keeps the place up to date).
            info.uFlags = TTF_SUBCLASS;
            // The control id is the key by which placeControl finds this tool again. Its rectangle
            // is still empty here and is filled when onInitDialog places the controls.
            info.uId = static_cast<UINT_PTR>(tip.id);
        } else {
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            info.uId = reinterpret_cast<UINT_PTR>(item(tip.id));
        }
        SendMessageA(m_tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
}

// Stands in front of the list box's own procedure. A drop is passed to the dialog, whose handler
// also frees the drop handle, and Delete becomes a command; neither reaches the list box itself.
LRESULT CALLBACK BuilderWindow::gameListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BuilderWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_DROPFILES) {
        SendMessageA(GetParent(hwnd), WM_DROPFILES, wParam, lParam);
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_DELETE && self->m_dlg) {
        self->m_dlg->OnDeleteKeyGameList();
        return 0;
    }
    return CallWindowProcA(self->m_listProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK BuilderWindow::windowKeys(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    BuilderWindow* self = t_keysWindow;
    // Message boxes and other dialogs on this thread run the same kind of loop, so the key counts
    // only if its window lies in the main window. GetKeyState is negative while the key is down.
    // Returning TRUE removes the message, so the focused control does not see the key as well.
    if (code == MSGF_DIALOGBOX && self && self->m_dlg && self->m_hwnd && msg->message == WM_KEYDOWN &&
        GetKeyState(VK_CONTROL) < 0 && GetAncestor(msg->hwnd, GA_ROOT) == self->m_hwnd) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
        case 'O':
            if (shift)
                self->m_dlg->OnAddFolder();
            else
                self->m_dlg->OnAddFiles();
            return TRUE;
        case VK_UP:
        case VK_DOWN:
            // With Shift held the key is left to the control that has the focus.
            if (shift) break;
            self->m_dlg->OnMoveKey(msg->wParam == VK_UP ? -1 : +1);
            return TRUE;
        default:
            break;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void BuilderWindow::addMenu(POINT at) {
    enum Command : UINT { kFiles = 1, kFolder };
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kFiles, (std::string(kAddFilesTitle) + "\tCtrl+O").c_str());
    AppendMenuA(menu, MF_STRING, kFolder, (std::string(kAddFolderTitle) + "\tCtrl+Shift+O").c_str());
    // With TPM_RETURNCMD the choice is returned and no WM_COMMAND is sent, so the values 1 and 2
    // cannot be taken for IDOK and IDCANCEL. A menu closed without a choice gives 0, and then
    // neither test below matches.
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kFiles) m_dlg->OnAddFiles();
    if (chosen == kFolder) m_dlg->OnAddFolder();
}

LRESULT CALLBACK BuilderWindow::titleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BuilderWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Only while an offer exists is the menu replaced; otherwise the edit control shows its own.
    if (message == WM_CONTEXTMENU && self->m_dlg && self->m_offers.count(IDC_TITLE)) {
        self->titleMenu(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    return CallWindowProcA(self->m_titleProc, hwnd, message, wParam, lParam);
}

// The edit control's own commands, rebuilt, below the offer: a menu of one's own replaces the
// control's whole menu.
void BuilderWindow::titleMenu(HWND field, POINT at) {
    enum Command : UINT { kOffer = 1, kUndo, kCut, kCopy, kPaste, kDelete, kSelectAll };
    DWORD start = 0, end = 0;
    // Equal start and end mean a bare caret, and the commands that need a selection are then
    // greyed.
    SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const UINT selected = start != end ? MF_ENABLED : MF_GRAYED;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOffer, m_offers[IDC_TITLE].c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | (SendMessageA(field, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED), kUndo,
                "&Undo");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | selected, kCut, "Cu&t");
    AppendMenuA(menu, MF_STRING | selected, kCopy, "&Copy");
    AppendMenuA(menu, MF_STRING | (IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED), kPaste,
                "&Paste");
    AppendMenuA(menu, MF_STRING | selected, kDelete, "&Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kSelectAll, "Select &All");
    // The menu key sends -1, -1 instead of a place, so the menu opens under the field.
    if (at.x == -1 && at.y == -1) {
        RECT r;
        GetWindowRect(field, &r);
        at = {r.left, r.bottom};
    }
    // The field may not have the focus yet, and the chosen command should act where the user can
    // see its selection and caret.
    SetFocus(field);
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, field, nullptr));
    DestroyMenu(menu);
    switch (chosen) {
    case kOffer:
        m_dlg->OnTakeOffer(IDC_TITLE);
        break;
    case kUndo:
        SendMessageA(field, EM_UNDO, 0, 0);
        break;
    case kCut:
        SendMessageA(field, WM_CUT, 0, 0);
        break;
    case kCopy:
        SendMessageA(field, WM_COPY, 0, 0);
        break;
    case kPaste:
        SendMessageA(field, WM_PASTE, 0, 0);
        break;
    case kDelete:
        SendMessageA(field, WM_CLEAR, 0, 0);
        break;
    case kSelectAll:
        // A start of 0 with an end of -1 selects the whole text.
        SendMessageA(field, EM_SETSEL, 0, -1);
        break;
    default:
        break;
    }
}

// An empty label withdraws the offer. The entry is erased and not just emptied, because titleProc
// asks only whether the key exists.
void BuilderWindow::setFieldOffer(int id, std::string_view label) {
    if (label.empty())
        m_offers.erase(id);
    else
        m_offers[id] = std::string(label);
}

// The order decides: Enter in the title field comes first, then m_dlg->OnCommand may claim the
// command by returning true, and what is left is treated as a control's notification.
void BuilderWindow::onCommand(WPARAM wParam) {
    // Enter in the title field takes the title.
    if (wParam == IDOK && GetFocus() == item(IDC_TITLE)) {
        m_dlg->OnEnterTitle();
        return;
    }
    // IDOK (Enter outside a push button) is swallowed here, IDCANCEL (Esc) ends the dialog.
    if (m_dlg->OnCommand(static_cast<unsigned>(wParam))) return;
    int id = LOWORD(wParam);
    // The low word holds the control and the high word its notification: 0x020003FF is
    // EN_KILLFOCUS (0x0200) from IDC_TITLE (1023). One control can send several codes, so each
    // case tests for the one it wants.
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_ADD:
        if (code == BN_CLICKED) m_dlg->OnAddFiles();
        break;
    case IDC_REMOVE:
        if (code == BN_CLICKED) m_dlg->OnRemove();
        break;
    case IDC_GAMELIST:
        if (code == LBN_SELCHANGE) m_dlg->OnSelChangeGameList();
        break;
    case IDC_TITLE:
        if (code == EN_KILLFOCUS) m_dlg->OnKillFocusTitle();
        break;
    case IDC_SAVE:
        if (code == BN_CLICKED) m_dlg->OnSave();
        break;
    case IDC_SORT:
        if (code == BN_CLICKED) m_dlg->OnSort();
        break;
    case IDC_DIFFERENCE:
        if (code == BN_CLICKED) m_dlg->OnDifference();
        break;
    case IDC_CLEANTITLES:
        if (code == BN_CLICKED) m_dlg->OnCleanTitles();
        break;
    case IDC_QUICKBUILD:
        if (code == BN_CLICKED) m_dlg->OnQuickBuild();
        break;
    default:
        break;
    }
}

// Draws the icon when the window is minimized. In the normal state it returns false and the
// default painting takes over.
bool BuilderWindow::onPaint() {
    if (!IsIconic(m_hwnd)) return false;
    PAINTSTRUCT ps;
    // BeginPaint also marks the area as painted; without it Windows would go on sending WM_PAINT.
    HDC dc = BeginPaint(m_hwnd, &ps);
    SendMessageA(m_hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(m_hwnd, &rect);
    // Centres the icon: a client width of 40 with an icon of 32 gives (40 - 32 + 1) / 2 = 4.
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hwnd, &ps);
    return true;
}

void BuilderWindow::onDropFiles(HDROP drop) {
    // The paths are copied first, because DragFinish frees the memory behind the handle. After
    // that the command may take as long as it likes.
    std::vector<std::string> paths = dropPaths(drop);
    DragFinish(drop);
    m_dlg->OnDropFiles(paths);
}

void BuilderWindow::endDialog(int result) {
    // The result becomes runModal's return value. The dialog closes once its procedure has
    // returned, so code after this call still runs with the window in place.
    if (m_hwnd) EndDialog(m_hwnd, result);
}

void BuilderWindow::postClose() {
    // Posted and not sent, so the caller finishes first; the message then takes the same way as a
    // click on the close box.
    if (m_hwnd) PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
}

void BuilderWindow::setWindowText(std::string_view text) {
    SetWindowTextA(m_hwnd, terminated(text).c_str());
}

// ---- The game list ----------------------------------------------------------------------

int BuilderWindow::listCount() const {
    return static_cast<int>(SendMessageA(list(), LB_GETCOUNT, 0, 0));
}

// The list is drawn once, after the last row.
void BuilderWindow::listAddRows(const std::vector<ListRow>& rows) {
    if (rows.empty()) return;
    SendMessageA(list(), WM_SETREDRAW, FALSE, 0);
    // Reserves memory for the rows, counting 64 bytes of text for each. It is an estimate for
    // speed; longer texts still fit.
    SendMessageA(list(), LB_INITSTORAGE, rows.size(), 64 * rows.size());
    for (const ListRow& row : rows) {
        auto index = SendMessageA(list(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str()));
        // A negative index means that the row was not added, so there is nothing to attach the
        // data to.
        if (index >= 0)
            SendMessageA(list(), LB_SETITEMDATA, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(row.data));
    }
    SendMessageA(list(), WM_SETREDRAW, TRUE, 0);
    // Turning redraw on again does not paint what changed in between, so the whole list is marked
    // for painting.
    InvalidateRect(list(), nullptr, TRUE);
}

void BuilderWindow::listInsertRow(int index, std::string_view text, ItemData data) {
    // An index of -1 appends. The data goes to the position that the list box reports, not to the
    // one asked for.
    auto at = SendMessageA(list(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(terminated(text).c_str()));
    if (at >= 0)
        SendMessageA(list(), LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
}

void BuilderWindow::listDeleteRow(int index) {
    SendMessageA(list(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void BuilderWindow::listReset() {
    SendMessageA(list(), LB_RESETCONTENT, 0, 0);
}

// The list box takes several rows (LBS_EXTENDEDSEL): its caret is the current row, the one
// clicked last, when it is selected.
int BuilderWindow::listCurSel() const {
    // Covers both no selection and an error, which is negative.
    if (SendMessageA(list(), LB_GETSELCOUNT, 0, 0) <= 0) return -1;
    auto caret = static_cast<int>(SendMessageA(list(), LB_GETCARETINDEX, 0, 0));
    // The caret can stand on an unselected row, for example after Ctrl+click has deselected it.
    // With rows 2 and 5 selected and the caret on an unselected 7, the result is 2.
    if (caret >= 0 && SendMessageA(list(), LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0) return caret;
    std::vector<int> selected = listSelection();
    return selected.empty() ? -1 : selected.front();
}

void BuilderWindow::listSetCurSel(int index) {
    // A negative index clears the selection and leaves the caret where it is.
    listSetSelection(index < 0 ? std::vector<int>{} : std::vector<int>{index}, index);
}

// Asks for the count first to size the array, then cuts it to the number of rows really written.
// An error in either call gives an empty result.
std::vector<int> BuilderWindow::listSelection() const {
    auto count = static_cast<int>(SendMessageA(list(), LB_GETSELCOUNT, 0, 0));
    std::vector<int> rows(static_cast<size_t>(std::max(count, 0)));
    if (count > 0)
        rows.resize(static_cast<size_t>(
            std::max<LRESULT>(SendMessageA(list(), LB_GETSELITEMS, static_cast<WPARAM>(count),
                                           reinterpret_cast<LPARAM>(rows.data())),
                              0)));
    return rows;
}

void BuilderWindow::listSetSelection(const std::vector<int>& rows, int current) {
    // The index -1 addresses all rows. Without this the new rows would be added to the old
    // selection.
    SendMessageA(list(), LB_SETSEL, FALSE, -1);
    for (int row : rows)
        SendMessageA(list(), LB_SETSEL, TRUE, row);
    if (current >= 0) {
        // Shift+click extends from here; the row is scrolled into view.
        SendMessageA(list(), LB_SETANCHORINDEX, static_cast<WPARAM>(current), 0);
        SendMessageA(list(), LB_SETCARETINDEX, static_cast<WPARAM>(current), FALSE);
    }
}

// A list box has no message to change a row's text, so the row is deleted and inserted again. Its
// data, its selection, the caret and the scroll position are read first, since the deletion
// disturbs them, and are put back afterwards with drawing turned off.
void BuilderWindow::listSetRowText(int index, std::string_view text) {
    LRESULT data = SendMessageA(list(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == LB_ERR) return;
    const bool selected = SendMessageA(list(), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    const LRESULT caret = SendMessageA(list(), LB_GETCARETINDEX, 0, 0);
    const LRESULT top = SendMessageA(list(), LB_GETTOPINDEX, 0, 0);
    SendMessageA(list(), WM_SETREDRAW, FALSE, 0);
    SendMessageA(list(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(list(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(terminated(text).c_str()));
    SendMessageA(list(), LB_SETITEMDATA, static_cast<WPARAM>(index), data);
    if (selected) SendMessageA(list(), LB_SETSEL, TRUE, index);
    if (caret >= 0) SendMessageA(list(), LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
    // Restored last, because setting the caret can scroll the list.
    SendMessageA(list(), LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageA(list(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list(), nullptr, TRUE);
}

ItemData BuilderWindow::listItemData(int index) const {
    LRESULT data = SendMessageA(list(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // The error value is -1, which would otherwise become a pointer that is not null.
    if (data == LB_ERR) return nullptr;
    return reinterpret_cast<ItemData>(data);
}

std::string BuilderWindow::listRowText(int index) const {
    LRESULT length = SendMessageA(list(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return {};
    // One character more than the length, for the terminator that LB_GETTEXT writes; the resize
    // below takes it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got =
        SendMessageA(list(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

// ---- Any control ------------------------------------------------------------------------

void BuilderWindow::setText(int id, std::string_view text) {
    SetDlgItemTextA(m_hwnd, id, terminated(text).c_str());
    // A label's width may depend on its text, so it is placed anew after each change. For controls
    // that do not grow this does nothing.
    fitStatic(id);
}

// A template rectangle in pixels as the dialog manager maps it: the position and the size each
// on their own.
PixelRect BuilderWindow::mappedRect(const ControlTemplate& c) const {
    // MapDialogRect scales left and right by the horizontal unit and top and bottom by the
    // vertical one. With the width in the place of right, it comes back as a width: 50 units at a
    // base of 8 pixels are 50 * 8 / 4 = 100.
    RECT r{c.x, c.y, c.w, c.h};
    MapDialogRect(m_hwnd, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// The width the control's text takes in its font, with the box of a check box.
int BuilderWindow::textWidth(HWND control, const ControlTemplate& c) const {
    int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextA(control, text.data(), length + 1), 0)));
    HDC dc = GetDC(control);
    // A fresh device context has the system's default font, so the control's own is selected for
    // measuring. The old one goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    if (c.kind == ControlKind::CheckBox)
        extent.cx += GetSystemMetrics(SM_CXMENUCHECK) + 4 * GetSystemMetrics(SM_CXEDGE);
    return extent.cx;
}

// A control in its place for the window's size, at least as wide as its text where it may grow
// (fittedRect): a font wider than the template's cuts no letters.
void BuilderWindow::placeControl(HWND control, const ControlTemplate& c) {
    // The text is measured only where the control may grow with it; elsewhere a width of 0 makes
    // no demand.
    PixelRect r = fittedRect(c, mappedRect(c), m_growX, m_growY,
                             textGrowth(c) == TextGrowth::None ? 0 : textWidth(control, c));
    if (c.kind == ControlKind::UpDown) { // the control keeps the width it takes for itself
        RECT own;
        GetWindowRect(control, &own);
        r.w = own.right - own.left;
    }
    // SWP_NOZORDER is needed for more than looks: placeControls finds each control by its place in
    // the window order.
    SetWindowPos(control, nullptr, r.x, r.y, r.w, r.h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_tooltips && (c.styles & STYLE_DISABLED)) { // a tip the window itself shows, by place
        TTTOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        info.hwnd = m_hwnd;
        info.uId = static_cast<UINT_PTR>(c.id);
        // The tooltip wants edges and not sizes, so x = 10 with w = 40 gives a right edge of 50.
        info.rect = {r.x, r.y, r.x + r.w, r.y + r.h};
        SendMessageA(m_tooltips, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&info));
    }
}

// Every control in its place; the dialog made them in template order.
void BuilderWindow::placeControls() {
    // Walks the child windows and the descriptions side by side, which works because runModal
    // created them from the same list. It stops early if there are fewer windows than
    // descriptions.
    HWND child = GetWindow(m_hwnd, GW_CHILD);
    for (const ControlTemplate& c : mainDialogControls()) {
        if (!child) break;
        placeControl(child, c);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // Placing the controls has given the file name its full width again, so it must be cut back
    // beside the size.
    fitStatic(IDC_GAMESIZE);
}

// The total, its label and the game's size are never cut; the file name, left of the game's
// size, gives way to it.
void BuilderWindow::fitStatic(int id) {
    const ControlTemplate* c = findControl(id);
    if (!c || textGrowth(*c) == TextGrowth::None) return;
    placeControl(item(id), *c);
    if (id != IDC_GAMESIZE) return;
    if (const ControlTemplate* name = findControl(IDC_FILENAME)) {
        // The name first returns to its full place. Otherwise a cut made for an earlier, longer
        // size would remain when the size becomes shorter.
        placeControl(item(IDC_FILENAME), *name);
        auto placeOf = [&](int of) {
            RECT r;
            GetWindowRect(item(of), &r);
            // From screen to client coordinates, which SetWindowPos expects for a child; the
            // rectangle is passed as its two corner points.
            MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
            return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        };
        // The gap is given in dialog units and sits in the place of right, so that it is scaled
        // like a width.
        RECT gap{0, 0, kFileNameGap, 0};
        MapDialogRect(m_hwnd, &gap);
        PixelRect cut =
            fileNameBesideSize(placeOf(IDC_FILENAME), placeOf(IDC_GAMESIZE), mappedRect(*c).w, gap.right);
        SetWindowPos(item(IDC_FILENAME), nullptr, cut.x, cut.y, cut.w, cut.h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

std::string BuilderWindow::getText(int id) const {
    HWND control = item(id);
    int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowTextA(control, text.data(), length + 1);
    // The length asked for beforehand may be larger than the text, so the number of characters
    // copied decides.
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

void BuilderWindow::setCheck(int id, bool checked) {
    SendMessageA(item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool BuilderWindow::getCheck(int id) const {
    return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void BuilderWindow::enable(int id, bool enabled) {
    EnableWindow(item(id), enabled ? TRUE : FALSE);
}

bool BuilderWindow::isEnabled(int id) const {
    return IsWindowEnabled(item(id)) != FALSE;
}

void BuilderWindow::setFocus(int id) {
    SetFocus(item(id));
}

void BuilderWindow::limitText(int id, int maxChars) {
    // This limits what the user can enter. A longer text set by setText is not cut.
    SendMessageA(item(id), EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
}

// ---- Common dialogs and messages --------------------------------------------------------

std::optional<OpenFilesResult> BuilderWindow::openFiles(const OpenFilesRequest& request) {
    // Owns the texts that the dialog structure points to, and lives until showOpenDialog has
    // returned.
    OpenDialogSetup setup{filterText(request.filters), request.title, request.initialDir,
                          request.filterIndex};
    return showOpenDialog(
        m_hwnd, setup, kOpenResultBufferSize, [](OPENFILENAMEA& ofn) { return GetOpenFileNameA(&ofn); },
        [] { return CommDlgExtendedError(); });
}

std::optional<std::string> BuilderWindow::chooseFolder(const FolderRequest& request) {
    char start[MAX_PATH] = {};
    // The starting folder may be relative, while the folder dialog wants a full path. If the
    // conversion returns 0, the text is emptied and nothing is preselected.
    if (!GetFullPathNameA(request.initialDir.c_str(), MAX_PATH, start, nullptr)) start[0] = '\0';
    std::string title = request.title;
    BROWSEINFOA info{};
    info.hwndOwner = m_hwnd;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = startFolderDialogAt;
    info.lParam = reinterpret_cast<LPARAM>(start[0] ? start : nullptr);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen) return std::nullopt;
    char path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListA(chosen, path) != FALSE;
    // The item list belongs to the caller and is freed before either return below. A choice that
    // has no file system path counts as no choice.
    CoTaskMemFree(chosen);
    if (!named || !path[0]) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> BuilderWindow::saveFile(const SaveFileRequest& request) {
    SaveDialogSetup setup{filterText(request.filters), request.initialDir, request.defaultExtension};
    std::vector<char> buffer(kSavePathBufferSize, '\0');
    // The buffer carries the proposed name in and the chosen path out. The copy leaves at least
    // one byte, so the zero that ends the name remains.
    std::memcpy(buffer.data(), request.proposedName.data(),
                std::min(request.proposedName.size(), buffer.size() - 1));
    OPENFILENAMEA ofn = saveFileSetup(m_hwnd, setup, buffer);
    if (!GetSaveFileNameA(&ofn)) return std::nullopt;
    return std::string(buffer.data());
}

void BuilderWindow::messageBox(std::string_view text, std::optional<std::string_view> caption,
                               MessageIcon icon) {
    // Only a missing caption is replaced by the program's name; an empty one is shown as empty.
    std::string title = caption ? terminated(*caption) : applicationName();
    MessageBoxA(m_hwnd, terminated(text).c_str(), title.c_str(), iconFlags(icon));
}

void BuilderWindow::timedMessageBox(std::string_view text, std::string_view caption, int milliseconds) {
    // Set before the timer starts, since closeTimedBox recognizes the box by this owner.
    t_timedBoxOwner = m_hwnd;
    // A timer without a window gets its id from Windows, and this id is needed to stop it. A time
    // of 0 or less is raised to 1 millisecond.
    UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(std::max(milliseconds, 1)), closeTimedBox);
    MessageBoxA(m_hwnd, terminated(text).c_str(), terminated(caption).c_str(), MB_OK);
    // The timer repeats until it is killed, whoever closed the box. Left running, it could close
    // the next message box of this window.
    KillTimer(nullptr, timer);
    t_timedBoxOwner = nullptr;
}

// A tracking balloon of its own, pointing at the middle of the field's lower edge.
void BuilderWindow::showFieldNote(int id, std::string_view text) {
    HWND field = item(id);
    if (!field) return;
    std::string shown(text);
    TTTOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = m_hwnd;
    // One tool, keyed by the main window, serves every field. Later calls find it by the same hwnd
    // and uId and only change its text.
    info.uId = reinterpret_cast<UINT_PTR>(m_hwnd);
    info.lpszText = shown.data();
    if (!m_noteBalloon) {
        m_noteBalloon = CreateWindowExA(
            WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, m_instance, nullptr);
        if (!m_noteBalloon) return;
        SendMessageA(m_noteBalloon, TTM_SETMAXTIPWIDTH, 0, 360);
        SendMessageA(m_noteBalloon, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    } else {
        SendMessageA(m_noteBalloon, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
    }
    RECT r;
    GetWindowRect(field, &r);
    // The place is in screen coordinates: a field from 100 to 300 puts the tip at 200. It is set
    // before activation, so the balloon does not appear at its old place first.
    SendMessageA(m_noteBalloon, TTM_TRACKPOSITION, 0, MAKELPARAM((r.left + r.right) / 2, r.bottom));
    SendMessageA(m_noteBalloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    // Setting a timer with the same id replaces the earlier one, so a new note gets its full 10
    // seconds.
    SetTimer(m_hwnd, kNoteTimer, kNoteMs, nullptr);
}

void BuilderWindow::beginWaitCursor() {
    // Calls may nest, and only the outermost one saves the cursor; an inner one would save the
    // wait cursor itself.
    if (m_waitDepth++ == 0) m_savedCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void BuilderWindow::endWaitCursor() {
    // An end without a beginning is ignored, which keeps the depth from going below zero.
    if (m_waitDepth == 0) return;
    if (--m_waitDepth == 0) SetCursor(m_savedCursor ? m_savedCursor : LoadCursorA(nullptr, IDC_ARROW));
}

// ---- Progress of a long command -----------------------------------------------------------

// Until the progress window shows, only painting is done between the files, and a click
// waits for the command's end. Once it shows, the main window is disabled as under any modal
// window and every message is handled, so that Cancel can be pressed.
void BuilderWindow::beginProgress(std::string_view title, int count) {
    // A display still running is ended first, so that its wait cursor and its window are not left
    // behind.
    endProgress();
    beginWaitCursor();
    m_progressActive = true;
    m_progressCancelled = false;
    m_progressTitle = title;
    // At least 1, so that the bar's range is not empty.
    m_progressCount = std::max(count, 1);
    m_progressValue = 0;
    m_progressPace.begin();
}

// Called for each item before its work starts. The item is counted even when nothing is drawn, so
// the bar is right whenever it next updates.
void BuilderWindow::stepProgress(std::string_view text) {
    if (!m_progressActive) return;
    // The value before counting is the number of items already finished: the third call sets the
    // bar to 2.
    int value = m_progressValue++;
    if (!m_progressPace.stepDue()) return;
    if (!m_progressWnd && m_progressPace.windowDue()) showProgressWindow();
    if (m_progressWnd) {
        SetDlgItemTextA(m_progressWnd, IDC_PROGRESSTEXT, terminated(text).c_str());
        SendDlgItemMessageA(m_progressWnd, IDC_PROGRESSBAR, PBM_SETPOS, static_cast<WPARAM>(value), 0);
    }
    pumpMessages();
}

bool BuilderWindow::progressCancelled() {
    return m_progressActive && m_progressCancelled;
}

// Can be called at any time, since a second call finds nothing active. It undoes what
// beginProgress and showProgressWindow did.
void BuilderWindow::endProgress() {
    if (!m_progressActive) return;
    m_progressActive = false;
    if (m_progressWnd) {
        // The owner first, so that the activation returns to it.
        EnableWindow(m_hwnd, TRUE);
        DestroyWindow(m_progressWnd);
        m_progressWnd = nullptr;
        // The control that had the focus may have been destroyed while messages were being
        // handled.
        if (m_focusBeforeProgress && IsWindow(m_focusBeforeProgress)) SetFocus(m_focusBeforeProgress);
        m_focusBeforeProgress = nullptr;
    }
    endWaitCursor();
}

// Created without WS_VISIBLE, so that the title and the bar's range are set before it is seen. If
// it cannot be created, the command goes on without it, and a later step may try again.
void BuilderWindow::showProgressWindow() {
    const std::vector<DWORD> dialog =
        dialogTemplate(DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_CENTER, 0, 220, 60, kProgressControls);
    m_progressWnd = CreateDialogIndirectParamA(m_instance, reinterpret_cast<LPCDLGTEMPLATEA>(dialog.data()),
                                               m_hwnd, progressProc, reinterpret_cast<LPARAM>(this));
    if (!m_progressWnd) return;
    SetWindowTextA(m_progressWnd, m_progressTitle.c_str());
    SendDlgItemMessageA(m_progressWnd, IDC_PROGRESSBAR, PBM_SETRANGE32, 0, m_progressCount);
    // Read before the main window is disabled, because a disabled window loses the focus.
    m_focusBeforeProgress = GetFocus();
    EnableWindow(m_hwnd, FALSE);
    ShowWindow(m_progressWnd, SW_SHOW);
}

void BuilderWindow::pumpMessages() {
    MSG msg;
    if (!m_progressWnd) {
        // Only paint messages are taken, so clicks and keys stay in the queue. Each dispatch lets
        // a window validate itself, which is what removes its paint message and ends the loop.
        while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&msg);
        return;
    }
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) { // for the loop that runs the dialog
            // The quit message is put back, because the outer loop has to see it too; swallowing
            // it here would keep the program running.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // Gives the progress window its dialog keys, so Esc arrives as IDCANCEL; a message handled
        // here must not be dispatched again.
        if (IsDialogMessageA(m_progressWnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The wait cursor again, over whatever the messages set.
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

INT_PTR CALLBACK BuilderWindow::progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<BuilderWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!self) return FALSE;
    if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
        // This only records the wish. The running command has to ask progressCancelled between its
        // items, and the window stays until endProgress.
        self->m_progressCancelled = true;
        EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE); // pressed once is enough
        return TRUE;
    }
    return FALSE;
}

void BuilderWindow::beep() {
    MessageBeep(MB_OK);
}

} // namespace faldrane::ui::win32
