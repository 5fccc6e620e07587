// The main dialog on Qt widgets: builds the 32 controls from the dialog template, converts
// dialog units with the dialog font's metrics, and turns Qt events into the dialog's handlers.
#pragma once

#include "ui/dialog_controls.h"
#include "ui/dialog_layout.h"
#include "ui/progress_pace.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QListWidget>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

class QMenu;
class QProgressDialog;
class QToolButton;

namespace faldrane::ui::qt {

// The game list: a list box that keeps a row selected once one is (several with Ctrl and Shift),
// and takes files dropped from a file manager.
class GameListWidget : public QListWidget {
    Q_OBJECT
  public:
    explicit GameListWidget(QWidget* parent);

  signals:
    void filesDropped(const QStringList& paths);
    void deletePressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The up-down control without a buddy: two arrows and, while it has the focus, the Up and
// Down keys; each reports a signed step, negative for up.
class UpDownWidget : public QWidget {
    Q_OBJECT
  public:
    explicit UpDownWidget(QWidget* parent);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

  signals:
    void deltaPos(int delta);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* m_up;
    QToolButton* m_down;
};

class BuilderWindow : public QDialog, public DialogControls {
    Q_OBJECT
  public:
    explicit BuilderWindow(QWidget* parent = nullptr);
    ~BuilderWindow() override;

    // The widget of a control id (for the tests and the screenshot), or null.
    QWidget* control(int id) const;
    GameListWidget* gameList() const { return m_list; }
    UpDownWidget* moveControl() const { return m_move; }
    CBuilderDlg* dialog() const { return m_dlg; }
    bool waitCursorShown() const { return m_waitDepth > 0; }
    // Dialog base units of the window's font: average character width and height.
    int baseUnitX() const { return m_baseX; }
    int baseUnitY() const { return m_baseY; }

    // Shows the window for dlg without a modal loop of its own (runModal adds the loop).
    void start(CBuilderDlg& dlg);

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

    // The progress window of the command running now, or null; it shows once the command has
    // lasted half a second.
    QProgressDialog* progressDialog() const { return m_progress; }
    // The menu of the folder button and the list: "Add files..." and "Add folder...". The caller
    // owns it.
    QMenu* addMenu();
    // The context menu of an edit field: its standard commands, behind the field's offer when it
    // has one. The caller owns it.
    QMenu* fieldMenu(int id);
    // The note of the field last refused, while it shows; null before the first.
    QLabel* fieldNote() const { return m_note; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void connectHandlers();
    void selectRow(int index); // without reporting a selection change
    void restoreSelection(const std::vector<int>& rows, int current);
    void placeControl(const ControlTemplate& c, QWidget* w);
    // The control's place at the template size, in pixels.
    PixelRect templateRect(const ControlTemplate& c) const;
    // A label whose text must be read whole grows to it, away from its aligned edge.
    void fitLabel(int id);

    std::map<int, QWidget*> m_controls;
    // Every control with its template, in template order, to place again when the window grows.
    std::vector<std::pair<const ControlTemplate*, QWidget*>> m_placed;
    QSize m_templateSize;
    std::map<int, std::string> m_bytes; // the text each control was last given
    std::map<int, size_t> m_byteLimits; // limitText, in bytes
    std::map<int, QString> m_offers;    // setFieldOffer
    GameListWidget* m_list = nullptr;
    UpDownWidget* m_move = nullptr;
    CBuilderDlg* m_dlg = nullptr;
    int m_baseX = 0;
    int m_baseY = 0;
    int m_waitDepth = 0;
    QProgressDialog* m_progress = nullptr;
    QLabel* m_note = nullptr;
    QTimer m_noteTimer;
    int m_progressValue = 0;
    ProgressPace m_progressPace;
    bool m_ending = false;
    bool m_quietSelection = false; // set while the logic itself changes the list
};

} // namespace faldrane::ui::qt
