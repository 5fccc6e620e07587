// The narrow layer through which the dialog logic reaches its window: list rows with item
// data, control texts, checks and enabling, the file dialogs, message boxes, the wait cursor,
// the progress of a long command, the beep and closing. Qt, Win32 and the tests' fake each implement it; no
// toolkit type appears here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::ui {

class CBuilderDlg;

enum class MessageIcon { None, Error, Warning };

// Item data of a list row: an opaque pointer that the logic owns.
using ItemData = void*;

struct ListRow {
    std::string text;
    ItemData data;
};

struct FileFilter {
    std::string label;   // "*.SMC"
    std::string pattern; // "*.SMC"; several patterns are separated by ';' ("*.smc;*.sfc")
};

// Patterns match file names without regard to case, on every system.
struct OpenFilesRequest {
    std::string title; // "Add files..."
    std::vector<FileFilter> filters;
    size_t filterIndex = 0; // the filter shown first, counted from 0
    std::string initialDir;
};

// What the open dialog chose: one folder and the names in it, in the dialog's order, and the
// filter that was shown when the user confirmed.
struct OpenFilesResult {
    std::string folder;
    std::vector<std::string> names;
    size_t filterIndex = 0;
};

struct FolderRequest {
    std::string title; // "Add folder..."
    std::string initialDir;
};

struct SaveFileRequest {
    std::string proposedName; // "Faldrane.GBA"
    std::vector<FileFilter> filters;
    std::string initialDir;
    std::string defaultExtension; // "GBA", without the dot
};

class DialogControls {
  public:
    virtual ~DialogControls() = default;

    // Shows the window, calls dlg.OnInitDialog() and dispatches its handlers until endDialog;
    // returns the value given to endDialog.
    virtual int runModal(CBuilderDlg& dlg) = 0;
    // Ends the modal loop (the dialog's close or cancel).
    virtual void endDialog(int result) = 0;
    // Delivers a close request (the logic's OnClose) once the current handler has returned.
    virtual void postClose() = 0;

    virtual void setWindowText(std::string_view text) = 0;

    // The list box IDC_GAMELIST; rows are not sorted by the control.
    virtual int listCount() const = 0;
    // Appends the rows after the last one, in one change of the control.
    virtual void listAddRows(const std::vector<ListRow>& rows) = 0;
    virtual void listInsertRow(int index, std::string_view text, ItemData data) = 0;
    virtual void listDeleteRow(int index) = 0; // clears the selection when it was that row
    virtual void listReset() = 0;
    // The current row: the one the user chose last, among the selected rows; -1 when none.
    virtual int listCurSel() const = 0;
    // Selects this row alone and makes it the current one; -1 clears the selection.
    virtual void listSetCurSel(int index) = 0;
    // The selected rows in ascending order (several may be, with Ctrl and Shift).
    virtual std::vector<int> listSelection() const = 0;
    // Selects exactly these rows and makes `current`, one of them, the current row.
    virtual void listSetSelection(const std::vector<int>& rows, int current) = 0;
    // Renews a row's text; its item data and its selection stay.
    virtual void listSetRowText(int index, std::string_view text) = 0;
    virtual ItemData listItemData(int index) const = 0;
    virtual std::string listRowText(int index) const = 0;

    // Any control by id.
    virtual void setText(int id, std::string_view text) = 0;
    virtual std::string getText(int id) const = 0;
    virtual void setCheck(int id, bool checked) = 0;
    virtual bool getCheck(int id) const = 0;
    virtual void enable(int id, bool enabled) = 0;
    virtual bool isEnabled(int id) const = 0;
    virtual void setFocus(int id) = 0;
    virtual void limitText(int id, int maxChars) = 0;

    // Common dialogs; nullopt when cancelled.
    virtual std::optional<OpenFilesResult> openFiles(const OpenFilesRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const SaveFileRequest& request) = 0;
    // A folder, chosen in the folder dialog.
    virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;

    // Offers a command in an edit field's context menu, named `label`, which calls the dialog's
    // OnTakeOffer(id); an empty label takes the offer away.
    virtual void setFieldOffer(int id, std::string_view label) = 0;

    // A modal message box with an OK button; no caption means the application's default one.
    virtual void messageBox(std::string_view text, std::optional<std::string_view> caption,
                            MessageIcon icon) = 0;
    // A message box without an icon that closes itself after `milliseconds`, or sooner when the
    // user dismisses it; returns once it is gone.
    virtual void timedMessageBox(std::string_view text, std::string_view caption, int milliseconds) = 0;
    // A short note that points at a control (a balloon beside it) and goes by itself after a
    // few seconds, or when another note takes its place.
    virtual void showFieldNote(int id, std::string_view text) = 0;

    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;

    // Progress of a long command, such as adding hundreds of files: the window stays painted,
    // and once the command has lasted about half a second a progress window shows the item
    // being worked on and lets the user cancel. `count` is the number of steps to come.
    virtual void beginProgress(std::string_view title, int count) = 0;
    // Called before each item with its text (the file being read).
    virtual void stepProgress(std::string_view text) = 0;
    // True once the user asked to stop; the command then leaves the remaining items.
    virtual bool progressCancelled() = 0;
    virtual void endProgress() = 0;

    virtual void beep() = 0;
};

} // namespace faldrane::ui
