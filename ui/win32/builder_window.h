// The main dialog on native Win32: a dialog template built in memory from the dialog layout
// table, run with DialogBoxIndirectParamA, its messages turned into the dialog logic's handlers
// and the control layer done with the controls' own messages.
#pragma once

// ui's identifiers come before <windows.h>, whose IDOK and IDCANCEL macros would otherwise
// rewrite their declarations.
#include "ui/builder_dlg.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_layout.h"
#include "ui/progress_pace.h"
#include "ui/resource_ids.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane::ui::win32 {

// The open dialog's flags: OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY.
constexpr DWORD kOpenFlags = 0x81204;
// The save dialog's flags: OFN_EXPLORER | OFN_HIDEREADONLY (no overwrite prompt).
constexpr DWORD kSaveFlags = 0x80004;
constexpr size_t kSavePathBufferSize = 512;
// The open dialog's first result buffer: room for some 40,000 names. A longer selection makes
// the dialog ask for a larger one (see showOpenDialog), up to kOpenResultBufferLimit.
constexpr size_t kOpenResultBufferSize = 1 << 20;
constexpr size_t kOpenResultBufferLimit = size_t{64} << 20;

constexpr size_t kDropPathBufferSize = 16384;

// A control of a dialog template in Win32's terms.
struct Win32Control {
    DWORD style, exStyle;
    int x, y, w, h; // dialog units
    int id;
    WORD classOrdinal;     // a predefined class (0x80 button ... 0x83 list box), or 0
    const char* className; // the class by name, when it has no ordinal
    std::string_view text; // UTF-8
};
// The window styles of a control of the layout table.
Win32Control win32Control(const ControlTemplate& c);
// A DLGTEMPLATEEX with its controls, as the resource compiler would write it, for
// DialogBoxIndirectParamA and CreateDialogIndirectParamA; the dialog font is the layout table's.
std::vector<DWORD> dialogTemplate(DWORD style, DWORD exStyle, int width, int height,
                                  std::span<const Win32Control> controls);

// "label\0pattern\0...\0\0", the filter list of the common file dialogs.
std::string filterText(const std::vector<FileFilter>& filters);

// The members of the open and save dialogs' OPENFILENAMEA; the strings and the buffer must
// outlive the structure.
struct OpenDialogSetup {
    std::string filter;
    std::string title;
    std::string initialDir;
    size_t filterIndex = 0; // the filter shown first, counted from 0 (nFilterIndex counts from 1)
};
OPENFILENAMEA openFileSetup(HWND owner, OpenDialogSetup& setup, std::span<char> result);

struct SaveDialogSetup {
    std::string filter;
    std::string initialDir;
    std::string defaultExtension;
};
OPENFILENAMEA saveFileSetup(HWND owner, SaveDialogSetup& setup, std::span<char> result);

// The open dialog's result cut at fileOffset, the offset of the first name: the text ahead
// of it is the folder (one name or several), then zero-terminated names up to an empty one.
// Nothing when the offset lies outside the buffer.
std::optional<OpenFilesResult> splitOpenResult(std::span<const char> buffer, size_t fileOffset);

// Shows the open dialog through `show` (GetOpenFileNameA) with a result buffer of
// `initialSize` bytes until the selection fits: when the dialog fails with
// FNERR_BUFFERTOOSMALL (read through `error`, CommDlgExtendedError), the first two bytes of the
// buffer hold the size it needs, and the dialog is shown again with a buffer that large, and at
// least twice the last. Nothing when cancelled, on another failure, or past
// kOpenResultBufferLimit.
std::optional<OpenFilesResult> showOpenDialog(HWND owner, OpenDialogSetup& setup, size_t initialSize,
                                              const std::function<BOOL(OPENFILENAMEA&)>& show,
                                              const std::function<DWORD()>& error);

// The full paths of a drop, in its order. The drop is not released.
std::vector<std::string> dropPaths(HDROP drop);

// The application's name for message boxes without a caption: the executable's base name.
std::string applicationName();

class BuilderWindow : public DialogControls {
  public:
    // Loads IDI_MAIN, IDI_ADD and IDI_REMOVE from the module's resources.
    explicit BuilderWindow(HINSTANCE instance);
    ~BuilderWindow() override;
    BuilderWindow(const BuilderWindow&) = delete;
    BuilderWindow& operator=(const BuilderWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }
    HICON mainIcon() const { return m_hIcon; }
    bool waitCursorShown() const { return m_waitDepth > 0; }

    // DialogControls
    int runModal(CBuilderDlg& dlg) override;
    void endDialog(int result) override;
    void postClose() override;
    void setWindowText(std::string_view text) override;
    int listCount() const override;
    void listAddRows(const std::vector<ListRow>& rows) override;
    void listInsertRow(int index, std::string_view text, ItemData data) override;
    void listDeleteRow(int index) override;
    void listReset() override;
    int listCurSel() const override;
    void listSetCurSel(int index) override;
    std::vector<int> listSelection() const override;
    void listSetSelection(const std::vector<int>& rows, int current) override;
    void listSetRowText(int index, std::string_view text) override;
    ItemData listItemData(int index) const override;
    std::string listRowText(int index) const override;
    void setText(int id, std::string_view text) override;
    std::string getText(int id) const override;
    void setCheck(int id, bool checked) override;
    bool getCheck(int id) const override;
    void enable(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setFocus(int id) override;
    void limitText(int id, int maxChars) override;
    std::optional<OpenFilesResult> openFiles(const OpenFilesRequest& request) override;
    std::optional<std::string> saveFile(const SaveFileRequest& request) override;
    std::optional<std::string> chooseFolder(const FolderRequest& request) override;
    void messageBox(std::string_view text, std::optional<std::string_view> caption,
                    MessageIcon icon) override;
    void setFieldOffer(int id, std::string_view label) override;
    void timedMessageBox(std::string_view text, std::string_view caption, int milliseconds) override;
    void showFieldNote(int id, std::string_view text) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    void beginProgress(std::string_view title, int count) override;
    void stepProgress(std::string_view text) override;
    bool progressCancelled() override;
    void endProgress() override;
    void beep() override;

    // The tooltip control of the window's controls.
    HWND tooltips() const { return m_tooltips; }
    // The balloon of the field notes (shown while visible).
    HWND noteBalloon() const { return m_noteBalloon; }
    // The progress window of the command running now, once it shows; null otherwise.
    HWND progressWindow() const { return m_progressWnd; }

  private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK gameListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK titleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Keys of the whole window (Ctrl+O, Ctrl+Shift+O, Ctrl+Up, Ctrl+Down), seen in the dialog's
    // own loop before any control takes them.
    static LRESULT CALLBACK windowKeys(int code, WPARAM wParam, LPARAM lParam);
    // "Add files..." and "Add folder...", at a point on the screen.
    void addMenu(POINT at);
    // The title field's context menu with its offer on top; at the point given, or under the
    // field's caret for the keyboard's menu key (-1, -1).
    void titleMenu(HWND field, POINT at);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onInitDialog();
    void onCommand(WPARAM wParam);
    bool onPaint();
    void onDropFiles(HDROP drop);
    void addTooltips();
    PixelRect mappedRect(const ControlTemplate& c) const;
    int textWidth(HWND control, const ControlTemplate& c) const;
    void placeControl(HWND control, const ControlTemplate& c);
    void placeControls();
    void fitStatic(int id);
    void showProgressWindow();
    void pumpMessages();
    static INT_PTR CALLBACK progressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND item(int id) const { return GetDlgItem(m_hwnd, id); }
    HWND list() const { return item(IDC_GAMELIST); }

    HINSTANCE m_instance;
    HICON m_hIcon = nullptr;
    HICON m_hAddIcon = nullptr;
    HICON m_hRemoveIcon = nullptr;
    HWND m_hwnd = nullptr;
    WNDPROC m_listProc = nullptr;
    WNDPROC m_titleProc = nullptr;
    std::map<int, std::string> m_offers; // setFieldOffer
    CBuilderDlg* m_dlg = nullptr;
    int m_waitDepth = 0;
    HCURSOR m_savedCursor = nullptr;
    HWND m_tooltips = nullptr;
    // The client size of the template, the least window size, and how much the window has grown.
    SIZE m_templateClient{};
    SIZE m_minTrack{};
    int m_growX = 0;
    int m_growY = 0;
    HWND m_noteBalloon = nullptr;
    // The progress of the command running now.
    bool m_progressActive = false;
    bool m_progressCancelled = false;
    std::string m_progressTitle;
    int m_progressCount = 0;
    int m_progressValue = 0;
    ProgressPace m_progressPace;
    HWND m_progressWnd = nullptr;
    HWND m_focusBeforeProgress = nullptr;
};

} // namespace faldrane::ui::win32
