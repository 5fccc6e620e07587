// A control layer without a window: it keeps the state the dialog logic sets, answers the
// file dialogs from queued replies and records messages and other effects in order.
#pragma once

#include "ui/builder_dlg.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_layout.h"
#include "ui/resource_ids.h"

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace faldrane::ui::testing {

// One messageBox call as the dialog logic made it. The strings are owned copies, because the call
// receives string views that need not outlive it.
struct ShownMessage {
    std::string text;
    // Empty when the caller passed no caption, which a test can tell apart from a caption that is
    // an empty string.
    std::optional<std::string> caption;
    MessageIcon icon;
};

struct TimedMessage {
    std::string text;
    std::string caption;
    int milliseconds;
};

struct FieldNote {
    int id;
    std::string text;
};

// Only messages, notes, wait cursor changes, beeps, endDialog and postClose go into events. List,
// text and progress calls just change the public state, so their order relative to the events is
// not recorded.
class FakeControls : public DialogControls {
  public:
    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
        // Negative means no limit; 0 would make type() leave the field blank.
        int limit = -1;
    };
    struct Row {
        std::string text;
        ItemData data;
        bool selected = false; // beside the current row, which always counts as selected
    };

    FakeControls() {
        for (const ControlTemplate& c : mainDialogControls()) {
            // Entries with IDC_STATIC share one id and would collapse into a single map entry.
            // Skipping them also means that control(IDC_STATIC) throws.
            if (c.id == IDC_STATIC) continue;
            // The subscript creates the entry. Only the disabled style is taken over from the
            // template; text and check state start blank.
            m_controls[c.id].enabled = (c.styles & STYLE_DISABLED) == 0;
        }
    }

    // Runs no message loop: it initialises the dialog and returns at once. The result is -1 unless
    // endDialog was called, and since endResult is not reset here, a value from an earlier run
    // would be returned again.
    int runModal(CBuilderDlg& dlg) override {
        ++modalRuns;
        dlg.OnInitDialog();
        return endResult.value_or(-1);
    }
    void endDialog(int result) override {
        endResult = result;
        events.push_back("end");
    }
    // Only records the request. Nothing closes the dialog later, so a test that needs the close
    // handling must call it itself.
    void postClose() override {
        ++closesPosted;
        events.push_back("postClose");
    }
    void setWindowText(std::string_view text) override { windowText = text; }

    int listCount() const override { return static_cast<int>(rows.size()); }
    // Rows go to the end, so existing indexes and curSel stay valid.
    void listAddRows(const std::vector<ListRow>& added) override {
        for (const ListRow& row : added)
            rows.push_back({row.text, row.data});
    }
    // Win32 list box rules: the selection follows its row across inserts and deletes, and
    // deleting the selected row clears it.
    void listInsertRow(int index, std::string_view text, ItemData data) override {
        // The index may run from 0 to listCount(), where the latter appends; it is not checked.
        rows.insert(rows.begin() + index, {std::string(text), data});
        // With curSel 2, an insert at 2 moves it to 3, while an insert at 3 leaves it at 2. A
        // curSel of -1 stays.
        if (curSel >= index) ++curSel;
    }
    void listDeleteRow(int index) override {
        rows.erase(rows.begin() + index);
        // With curSel 2, deleting row 0 gives 1, deleting row 2 gives -1 and deleting row 3
        // changes nothing. The selected flags need no adjusting because they live in the rows.
        if (curSel == index)
            curSel = -1;
        else if (curSel > index)
            --curSel;
    }
    void listReset() override {
        rows.clear();
        curSel = -1;
    }
    int listCurSel() const override { return curSel; }
    // Collapses a multiple selection to one row; an index outside the list leaves no current row.
    void listSetCurSel(int index) override {
        for (Row& row : rows)
            row.selected = false;
        curSel = (index >= 0 && index < listCount()) ? index : -1;
    }
    // Indexes come out ascending and without duplicates, with the current row included even if its
    // flag is not set.
    std::vector<int> listSelection() const override {
        std::vector<int> selected;
        for (int i = 0; i < listCount(); ++i)
            if (rows[static_cast<size_t>(i)].selected || i == curSel) selected.push_back(i);
        return selected;
    }
    void listSetSelection(const std::vector<int>& selected, int current) override {
        // Must come before the loop, since it clears every flag. The current row counts as
        // selected even when the list omits it: {0} with current 2 reads back as {0, 2}.
        listSetCurSel(current);
        for (int i : selected)
            rows.at(static_cast<size_t>(i)).selected = true;
    }
    void listSetRowText(int index, std::string_view text) override {
        rows.at(static_cast<size_t>(index)).text = text;
    }
    // A Ctrl+click: the row joins the selection and becomes the current one.
    void addToSelection(int index) {
        // The old current row was selected only through curSel, so it needs its own flag before
        // curSel moves on. From current row 1, adding 3 gives {1, 3}.
        if (curSel >= 0) rows.at(static_cast<size_t>(curSel)).selected = true;
        curSel = index;
    }
    ItemData listItemData(int index) const override { return rows.at(static_cast<size_t>(index)).data; }
    std::string listRowText(int index) const override { return rows.at(static_cast<size_t>(index)).text; }

    // Ignores the limit, unlike type().
    void setText(int id, std::string_view text) override { control(id).text = text; }
    std::string getText(int id) const override { return control(id).text; }
    void setCheck(int id, bool checked) override { control(id).checked = checked; }
    bool getCheck(int id) const override { return control(id).checked; }
    void enable(int id, bool enabled) override { control(id).enabled = enabled; }
    bool isEnabled(int id) const override { return control(id).enabled; }
    void setFocus(int id) override { focus = id; }
    void limitText(int id, int maxChars) override { control(id).limit = maxChars; }

    std::optional<OpenFilesResult> openFiles(const OpenFilesRequest& request) override {
        // Recorded before the reply is looked up, so a request is kept even when no reply is
        // queued. An empty queue answers the same as a queued nullopt.
        openRequests.push_back(request);
        if (openReplies.empty()) return std::nullopt;
        // A copy, because pop_front destroys the queued element.
        auto reply = openReplies.front();
        openReplies.pop_front();
        return reply;
    }
    std::optional<std::string> chooseFolder(const FolderRequest& request) override {
        folderRequests.push_back(request);
        if (folderReplies.empty()) return std::nullopt;
        auto reply = folderReplies.front();
        folderReplies.pop_front();
        return reply;
    }
    std::optional<std::string> saveFile(const SaveFileRequest& request) override {
        saveRequests.push_back(request);
        if (saveReplies.empty()) return std::nullopt;
        auto reply = saveReplies.front();
        saveReplies.pop_front();
        return reply;
    }
    void messageBox(std::string_view text, std::optional<std::string_view> caption,
                    MessageIcon icon) override {
        ShownMessage m{std::string(text),
                       caption ? std::optional<std::string>(std::string(*caption)) : std::nullopt, icon};
        messages.push_back(m);
        events.push_back("message:" + m.text);
    }
    void setFieldOffer(int id, std::string_view label) override { offers[id] = label; }
    void timedMessageBox(std::string_view text, std::string_view caption, int milliseconds) override {
        timedMessages.push_back({std::string(text), std::string(caption), milliseconds});
        events.push_back("timed:" + std::string(text));
    }
    void showFieldNote(int id, std::string_view text) override {
        notes.push_back({id, std::string(text)});
        events.push_back("note:" + std::to_string(id));
    }
    void beginWaitCursor() override {
        // Back at 0 when begin and end calls balance; a negative depth shows an end without its
        // begin.
        ++waitDepth;
        events.push_back("wait");
    }
    void endWaitCursor() override {
        --waitDepth;
        events.push_back("endwait");
    }
    void beginProgress(std::string_view title, int count) override {
        ++progressDepth;
        progressTitle = title;
        progressCount = count;
        // Cleared for each command, so cancelAfterSteps counts the steps of the current one only.
        progressSteps.clear();
    }
    void stepProgress(std::string_view text) override { progressSteps.emplace_back(text); }
    bool progressCancelled() override {
        // With a value of 2 this is false after one step and true from the second on; 0 cancels
        // before any step, and unset never cancels.
        return cancelAfterSteps && progressSteps.size() >= static_cast<size_t>(*cancelAfterSteps);
    }
    void endProgress() override { --progressDepth; }
    void beep() override {
        ++beeps;
        events.push_back("beep");
    }

    // Typing into a field as a user would: the limit of the control holds.
    void type(int id, std::string_view text) {
        // Replaces the whole text and calls no dialog handler, so the test must call the one that
        // takes the field. The limit counts bytes: 40 letters of ASCII under a limit of 31 keep
        // the first 31.
        Control& c = control(id);
        c.text = text;
        if (c.limit >= 0 && c.text.size() > static_cast<size_t>(c.limit))
            c.text.resize(static_cast<size_t>(c.limit));
    }

    Control& control(int id) {
        auto it = m_controls.find(id);
        // An id the template lacks throws instead of quietly creating a control, as a map
        // subscript would.
        if (it == m_controls.end()) throw std::out_of_range("no control " + std::to_string(id));
        return it->second;
    }
    // The cast is sound as long as the other overload only looks up and never inserts.
    const Control& control(int id) const { return const_cast<FakeControls*>(this)->control(id); }

    std::string windowText;
    std::vector<Row> rows;
    int curSel = -1;
    int focus = 0;
    std::deque<std::optional<OpenFilesResult>> openReplies;
    std::deque<std::optional<std::string>> saveReplies;
    std::deque<std::optional<std::string>> folderReplies;
    std::vector<FolderRequest> folderRequests;
    std::vector<OpenFilesRequest> openRequests;
    std::vector<SaveFileRequest> saveRequests;
    std::vector<ShownMessage> messages;
    std::vector<TimedMessage> timedMessages;
    std::vector<FieldNote> notes;
    std::map<int, std::string> offers;
    std::vector<std::string> events;
    int waitDepth = 0;
    // The progress of the last command that reported one; the user cancels once the given
    // number of steps was shown.
    int progressDepth = 0;
    std::string progressTitle;
    // Stays -1 until a command begins progress, which separates that from a count of 0.
    int progressCount = -1;
    std::vector<std::string> progressSteps;
    std::optional<int> cancelAfterSteps;
    int beeps = 0;
    int closesPosted = 0;
    int modalRuns = 0;
    std::optional<int> endResult;

  private:
    std::map<int, Control> m_controls;
};

} // namespace faldrane::ui::testing
