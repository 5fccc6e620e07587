/*
 * Puts the main dialog on Qt widgets behind the DialogControls interface that the dialog logic
 * drives. createControls makes a widget for each template entry, and connectHandlers routes user
 * events to the CBuilderDlg given to start or runModal; while there is none, they are dropped. In
 * the other direction the logic calls the list, text, file dialog and progress methods, naming
 * controls by id. Texts are shown as Unicode while the bytes they came from are kept beside them,
 * in the rows and in m_bytes. Row changes made by the logic run under m_quietSelection, so that
 * they do not come back to it as the user's own selection.
 */
#include "builder_window.h"

#include "icons.h"
#include "shown_text.h"

#include "ui/builder_dlg.h"
#include "ui/control_tips.h"
#include "ui/dialog_layout.h"
#include "ui/progress_pace.h"
#include "ui/resource_ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace faldrane::ui::qt {

namespace {

// Paths travel as bytes in the file system's own encoding, not as UTF-8 text; decodeName undoes
// what encodeName does in toPath.
QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
// Qt writes paths with forward slashes, so the separators are made native before the name is
// encoded.
std::string toPath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}
// Takes the length from the view, so the text needs no terminating zero. Bytes that are not valid
// UTF-8 become replacement characters and cannot be recovered, which is why rows and control texts
// go through showBytes instead.
QString fromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Name filters as QFileDialog takes them. Win32 patterns match without regard to case and
// "*.*" matches every file; on a case-sensitive file system each letter becomes a set of both
// cases ("*.[sS][mM][cC]"), so that "Game.Sfc" shows as well as "game.SFC".
QString anyCasePattern(const QString& pattern) {
    // Taken as a Qt wildcard, "*.*" would ask for a dot in the name and hide files without an
    // extension.
    if (pattern == "*.*") return QStringLiteral("*");
    QString out;
    for (QChar c : pattern) {
        // Characters without two cases, such as the star, the dot and digits, pass through: "*.v2"
        // becomes "*.[vV]2".
        if (c.toLower() != c.toUpper())
            out += QString("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            out += c;
    }
    return out;
}

// One entry comes out for each filter, in the same order, so that an index into the request's
// filters is also an index into this list. A label "Saves" with the pattern "*.a;*.b" becomes
// "Saves (*.[aA] *.[bB])"; Qt expects the patterns in parentheses, separated by spaces.
QStringList nameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const QString& pattern : fromText(f.pattern).split(';', Qt::SkipEmptyParts))
            patterns << anyCasePattern(pattern);
        list << fromText(f.label) + " (" + patterns.join(' ') + ")";
    }
    return list;
}

// The role for a row's original bytes; Qt::UserRole itself holds the row's ItemData.
constexpr int kRowBytesRole = Qt::UserRole + 1;

// Raises a flag for the length of a scope. It puts back the former value instead of false, so that
// a guard inside another one does not end the outer one's silence early.
class QuietSelection {
  public:
    explicit QuietSelection(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~QuietSelection() { m_flag = m_old; }

  private:
    // Refers to the owner's flag, which must outlive the guard.
    bool& m_flag;
    bool m_old;
};

} // namespace

// ---- GameListWidget ---------------------------------------------------------------------

GameListWidget::GameListWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows cannot be dragged away or reordered by mouse; drops are taken for files alone, in the
    // overrides below.
    setDragEnabled(false);
    setAcceptDrops(true);
    // Drag events arrive at the viewport, the widget that covers the visible rows, so it has to
    // accept drops as well as the list.
    viewport()->setAcceptDrops(true);
    // Lets the view take one row's height for all of them, which keeps the layout of a long list
    // quick.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Several rows may be selected with Ctrl and Shift; a click on empty space, or a Ctrl+click on
// the one row selected, leaves the selection as it is, as a list box does.
QItemSelectionModel::SelectionFlags GameListWidget::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    // The base class decides first, and its answer is dropped just where it would empty the
    // selection. With rows 2 and 5 selected, a Ctrl+click on 5 still goes through and leaves 2; a
    // further Ctrl+click on 2 changes nothing.
    if ((command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) &&
        selectionModel()->isSelected(index) && selectionModel()->selectedRows().size() == 1)
        return QItemSelectionModel::NoUpdate;
    return command;
}

// One local file among the URLs is enough to accept a drag; dropEvent leaves out the others.
static bool hasLocalFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

// Delete counts only without modifiers, so Shift+Delete and the like go on to the base class. The
// list removes nothing itself: the signal asks the logic to do it.
void GameListWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deletePressed();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// A drag that is refused here brings no further move or drop events to the list.
void GameListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (hasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Replaces the base class's test of the item under the pointer, so that files are accepted over a
// row and over empty space alike.
void GameListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (hasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Passes on the cleaned local paths in the order of the drop, without the position, since the
// signal has no place for it. If no URL is local, nothing is emitted.
void GameListWidget::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << QDir::cleanPath(url.toLocalFile());
    event->acceptProposedAction();
    if (!paths.isEmpty()) emit filesDropped(paths);
}

// ---- UpDownWidget -----------------------------------------------------------------------

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent) {
    // A click gives this widget the focus, and with it the Up and Down keys; the Tab key passes it
    // by unless createControls sets another policy.
    setFocusPolicy(Qt::ClickFocus);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // The arrows leave the focus to their parent, because the keys are handled there.
        b->setFocusPolicy(Qt::NoFocus);
        // A held arrow repeats its clicked signal, so the step is reported again and again until
        // release.
        b->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit deltaPos(+1); });
}

void UpDownWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up)
        emit deltaPos(-1);
    else if (event->key() == Qt::Key_Down)
        emit deltaPos(+1);
    else
        QWidget::keyPressEvent(event);
}

void UpDownWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: a height of 25 gives 12 above and 13 below, with no gap
    // at the bottom.
    int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

// ---- BuilderWindow ----------------------------------------------------------------------

BuilderWindow::BuilderWindow(QWidget* parent) : QDialog(parent) {
    // CustomizeWindowHint turns off the default title bar buttons, so what the title bar offers is
    // just what is named here: no minimize and no maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(mainIcon());
    setSizeGripEnabled(false);

    // Dialog base units as Windows derives them from the dialog font: the average width of
    // the 52 letters, rounded, and the font's height.
    QFontMetrics fm(font());
    int letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds letters / 52 to the nearest whole number in integer steps. For 338 pixels, 338 / 26
    // is 13 and (13 + 1) / 2 is 7, where the exact average is 6.5.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = fm.height();

    const DialogTemplate& t = mainDialogTemplate();
    PixelRect size = dialogUnitsToPixels(0, 0, t.width, t.height, m_baseX, m_baseY);
    // Must be set before createControls, since placeControl takes the window's growth as the
    // difference from this size.
    m_templateSize = QSize(size.w, size.h);
    // The controls are placed here for the window's size of the moment; resizeEvent places them
    // again when the size set below takes effect.
    createControls();
    // Comes after createControls because it looks the widgets up by id and uses them without a
    // null test.
    connectHandlers();
    // The template's size is the least; a larger window gives the list the room.
    setMinimumSize(m_templateSize);
    resize(m_templateSize);
}

// The override cursor belongs to the whole application, so each wait still open must be taken back
// or the wait cursor would outlive the window. The progress goes first, as endProgress also ends
// the wait that it began.
BuilderWindow::~BuilderWindow() {
    while (m_progress)
        endProgress();
    while (m_waitDepth > 0)
        endWaitCursor();
}

// Walks the template in order. The switch makes the widget for the kind, and the steps after it,
// shared by all kinds, place it, set its focus and tab order, state and tooltip, and register it
// under its id. The window is parent of each widget and deletes it.
void BuilderWindow::createControls() {
    QWidget* previousTabStop = nullptr;
    QGroupBox* frame = nullptr;
    for (const ControlTemplate& c : mainDialogControls()) {
        QWidget* w = nullptr;
        QString text = fromText(c.text);
        switch (c.kind) {
        case ControlKind::ListBox:
            w = m_list = new GameListWidget(this);
            break;
        case ControlKind::PushButton: {
            auto* b = new QPushButton(text, this);
            // In a QDialog a push button is an auto default button and would answer Enter pressed
            // elsewhere; keyPressEvent alone decides what Enter does.
            b->setAutoDefault(false);
            b->setDefault(false);
            if (c.styles & STYLE_ICON) {
                b->setIcon(c.iconId == IDI_ADD ? addIcon() : removeIcon());
                b->setIconSize(QSize(16, 16));
            }
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(text, this);
            // Puts the box to the right of its text.
            if (c.styles & STYLE_LEFTTEXT) b->setLayoutDirection(Qt::RightToLeft);
            w = b;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(this);
            // Restricts typing to digits and lets the field be empty. The validator does not check
            // text set from code, and the length is left to limitText.
            if (c.styles & STYLE_NUMBER)
                e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
            w = e;
            break;
        }
        case ControlKind::UpDown:
            w = m_move = new UpDownWidget(this);
            break;
        case ControlKind::Static: {
            auto* l = new QLabel(text, this);
            Qt::Alignment h = c.align == TextAlign::Right    ? Qt::AlignRight
                              : c.align == TextAlign::Center ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
            l->setAlignment(h | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlKind::GroupBox:
            // Like a Win32 group box it only frames: it takes no clicks and lies beneath.
            w = frame = new QGroupBox(text, this);
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        }
        // Keeps the address of the template entry, so mainDialogControls must return storage that
        // outlives this window.
        m_placed.emplace_back(&c, w);
        placeControl(c, w);
        if (c.styles & STYLE_TABSTOP) {
            w->setFocusPolicy(Qt::StrongFocus);
            // Chains each tab stop to the one before it, so the Tab key follows the template's
            // order and not the position on screen.
            if (previousTabStop) QWidget::setTabOrder(previousTabStop, w);
            previousTabStop = w;
        } else if (c.kind != ControlKind::UpDown) {
            // Controls that are no tab stop take no focus by click either. The up-down control is
            // excepted and keeps the click focus from its constructor, without which its keys
            // would not work.
            w->setFocusPolicy(Qt::NoFocus);
        }
        if (c.styles & STYLE_DISABLED) w->setEnabled(false);
        if (std::string_view tip = controlTip(c.id); !tip.empty()) w->setToolTip(fromText(tip));
        // IDC_STATIC does not identify a single control, so widgets with this id are placed and
        // resized through m_placed but cannot be found by control().
        if (c.id != IDC_STATIC) {
            w->setObjectName(QString("control%1").arg(c.id));
            m_controls[c.id] = w;
        }
    }
    // Sibling widgets stack in the order of their creation, so the frame would otherwise cover
    // controls made before it.
    if (frame) frame->lower();
}

// Connections are made once, in the constructor, when m_dlg is still null. Each one reads m_dlg
// when the event comes, so events before start or after runModal has returned do nothing.
void BuilderWindow::connectHandlers() {
    auto onClick = [this](int id, void (CBuilderDlg::*handler)()) {
        // The id must name a button in the template; a null from the cast could not be connected.
        auto* b = qobject_cast<QAbstractButton*>(control(id));
        connect(b, &QAbstractButton::clicked, this, [this, handler] {
            if (m_dlg) (m_dlg->*handler)();
        });
    };
    onClick(IDC_ADD, &CBuilderDlg::OnAddFiles);
    onClick(IDC_REMOVE, &CBuilderDlg::OnRemove);
    onClick(IDC_SORT, &CBuilderDlg::OnSort);
    onClick(IDC_SAVE, &CBuilderDlg::OnSave);
    onClick(IDC_QUICKBUILD, &CBuilderDlg::OnQuickBuild);
    onClick(IDC_DIFFERENCE, &CBuilderDlg::OnDifference);
    onClick(IDC_CLEANTITLES, &CBuilderDlg::OnCleanTitles);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Changes that the logic makes to the list are not reported back to it; it hears of those
        // that come from the user.
        if (m_dlg && !m_quietSelection) m_dlg->OnSelChangeGameList();
    });
    connect(m_list, &GameListWidget::filesDropped, this, [this](const QStringList& paths) {
        if (!m_dlg) return;
        std::vector<std::string> list;
        for (const QString& p : paths)
            list.push_back(toPath(p));
        m_dlg->OnDropFiles(list);
    });
    connect(m_list, &GameListWidget::deletePressed, this, [this] {
        if (m_dlg) m_dlg->OnDeleteKeyGameList();
    });
    connect(m_move, &UpDownWidget::deltaPos, this, [this](int delta) {
        if (m_dlg) m_dlg->OnDeltaPosMove(delta);
    });
    connect(qobject_cast<QLineEdit*>(control(IDC_TITLE)), &QLineEdit::returnPressed, this, [this] {
        if (m_dlg) m_dlg->OnEnterTitle();
    });

    // Keys of the whole window, before any control takes them.
    auto shortcut = [this](QKeySequence keys, auto handler) {
        auto* s = new QShortcut(keys, this);
        // The keys work whichever control of this window has the focus, but not while another
        // window, such as a message box, is the active one.
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, handler] {
            if (m_dlg) handler(*m_dlg);
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [](CBuilderDlg& dlg) { dlg.OnAddFiles(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [](CBuilderDlg& dlg) { dlg.OnAddFolder(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), [](CBuilderDlg& dlg) { dlg.OnMoveKey(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), [](CBuilderDlg& dlg) { dlg.OnMoveKey(+1); });

    // "Add files..." and "Add folder..." on the right button, over the folder button and the list.
    for (QWidget* w : {control(IDC_ADD), static_cast<QWidget*>(m_list)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            // The menu also has this window as its parent; without the unique_ptr each right click
            // would leave a menu behind until the window is destroyed. exec returns after the menu
            // closes, so it can go at the end of the scope.
            std::unique_ptr<QMenu> menu(addMenu());
            menu->exec(w->mapToGlobal(at));
        });
    }
    // A QLineEdit has no signal that tells the reason for losing the focus, so eventFilter watches
    // the event itself.
    control(IDC_TITLE)->installEventFilter(this);
    auto* title = qobject_cast<QLineEdit*>(control(IDC_TITLE));
    title->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(title, &QWidget::customContextMenuRequested, this, [this, title](const QPoint& at) {
        std::unique_ptr<QMenu> menu(fieldMenu(IDC_TITLE));
        menu->exec(title->mapToGlobal(at));
    });
}

bool BuilderWindow::eventFilter(QObject* watched, QEvent* event) {
    // Once endDialog has begun, hiding the window takes the focus from the title as well; m_ending
    // keeps that from being reported as the end of an edit.
    if (watched == control(IDC_TITLE) && event->type() == QEvent::FocusOut && m_dlg && !m_ending) {
        // A context menu of the field keeps the edit going.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) m_dlg->OnKillFocusTitle();
    }
    // The event is passed on in any case, since the field needs its own focus handling too.
    return QDialog::eventFilter(watched, event);
}

// Gives null for an id that the template does not have and for IDC_STATIC; most callers turn that
// into no action or an empty result.
QWidget* BuilderWindow::control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The window shows before the start-up work, so that a long remembered list fills it while the
// user sees it, a batch at a time.
void BuilderWindow::start(CBuilderDlg& dlg) {
    // Set before the window shows and before OnInitDialog runs, so that events handled during the
    // start-up work already reach the logic.
    m_dlg = &dlg;
    // A window that was ended before can be started again; with the flag still set, closeEvent
    // would close it without asking.
    m_ending = false;
    show();
    // A true result leaves the choice of the focus to this window; on false it stays where it is.
    if (dlg.OnInitDialog()) m_list->setFocus(Qt::OtherFocusReason); // the first tab stop
}

// OnInitDialog has finished before the modal loop begins. The result is the value endDialog hands
// to done, and the dialog is forgotten afterwards because the caller may destroy it.
int BuilderWindow::runModal(CBuilderDlg& dlg) {
    start(dlg);
    int result = exec();
    m_dlg = nullptr;
    return result;
}

void BuilderWindow::endDialog(int result) {
    // Must come before done, which hides the window: the events this causes are recognised by the
    // flag in eventFilter and closeEvent.
    m_ending = true;
    done(result);
}

void BuilderWindow::postClose() {
    // Queued, so the window closes after the running handler has returned to the event loop. The
    // request then goes through closeEvent and OnClose like a click on the close button.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Takes Enter and Escape away from QDialog, which would press a default button or reject the
// dialog without the logic hearing of it.
void BuilderWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses a focused push button and does nothing anywhere else.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        else if (m_dlg)
            m_dlg->OnCommand(IDOK);
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape closes nothing by itself; the logic decides in OnCommand.
        if (m_dlg) m_dlg->OnCommand(IDCANCEL);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void BuilderWindow::closeEvent(QCloseEvent* event) {
    // When the dialog is already ending, or no logic is attached, there is nobody left to ask.
    if (m_ending || !m_dlg) {
        event->accept();
        return;
    }
    // The window stays open unless the logic answers OnClose by ending the dialog, so it can
    // refuse or ask the user first.
    event->ignore();
    m_dlg->OnClose();
}

void BuilderWindow::setWindowText(std::string_view text) {
    setWindowTitle(fromText(text));
}

// ---- The list box -----------------------------------------------------------------------

int BuilderWindow::listCount() const {
    return m_list->count();
}

// A row shows its text's bytes and keeps them, so that listRowText gives them back unchanged.
static QListWidgetItem* newRow(std::string_view text, ItemData data) {
    // The item has no owner until it is put into the list, which then deletes it.
    auto* item = new QListWidgetItem(showBytes(text).text);
    // Stores the pointer's value as an integer. The row does not own what it points to: removing
    // the row leaves that data alone.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    // Copied with its explicit length, so zero bytes inside the text survive and the view may end
    // after the call.
    item->setData(kRowBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return item;
}

// Rows go to the end, so no existing row number shifts and the selection needs no repair, unlike
// in listInsertRow.
void BuilderWindow::listAddRows(const std::vector<ListRow>& rows) {
    QuietSelection quiet(m_quietSelection);
    for (const ListRow& row : rows)
        m_list->addItem(newRow(row.text, row.data));
}

// Inserting and deleting keep the rule of a list box: the selection stays with its rows, and a
// deleted row leaves it.
void BuilderWindow::listInsertRow(int index, std::string_view text, ItemData data) {
    QuietSelection quiet(m_quietSelection);
    // Read before the insertion, while the numbers still mean the old rows.
    std::vector<int> selected = listSelection();
    int current = listCurSel();
    m_list->insertItem(index, newRow(text, data));
    // A comparison counts as 0 or 1, so rows at or below the insertion point move down by one:
    // with rows 1 and 3 selected, an insertion at 2 gives 1 and 4.
    for (int& row : selected)
        row += row >= index;
    // The current row moves by the same rule; a current row equal to index has been pushed down by
    // the new one.
    restoreSelection(selected, current == -1 ? -1 : current + (current >= index));
}

void BuilderWindow::listDeleteRow(int index) {
    QuietSelection quiet(m_quietSelection);
    std::vector<int> selected = listSelection();
    int current = listCurSel();
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete m_list->takeItem(index);
    // Has to come before the shift. With rows 2 and 3 selected and row 2 deleted, 3 becomes 2, and
    // erasing afterwards would drop that one too.
    std::erase(selected, index);
    for (int& row : selected)
        row -= row > index;
    // If the current row was the deleted one, none is current afterwards, though other rows may
    // still be selected; listCurSel then answers with the lowest of these.
    restoreSelection(selected, current == index ? -1 : current - (current > index));
}

void BuilderWindow::listReset() {
    QuietSelection quiet(m_quietSelection);
    // Deletes the rows with their kept bytes; what their ItemData points to is untouched.
    m_list->clear();
}

// The current row counts only while it is selected, as Qt can have a current row outside the
// selection. Otherwise the lowest selected row answers, found by comparison because selectedItems
// promises no order; -1 means that nothing is selected.
int BuilderWindow::listCurSel() const {
    QListWidgetItem* current = m_list->currentItem();
    if (current && current->isSelected()) return m_list->row(current);
    QList<QListWidgetItem*> items = m_list->selectedItems();
    if (items.isEmpty()) return -1;
    int first = m_list->row(items.first());
    for (QListWidgetItem* item : items)
        first = std::min(first, m_list->row(item));
    return first;
}

// An index out of range, such as -1, clears the selection.
void BuilderWindow::listSetCurSel(int index) {
    selectRow(index);
}

std::vector<int> BuilderWindow::listSelection() const {
    std::vector<int> rows;
    for (QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    // selectedItems promises no order; the result is in ascending row order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BuilderWindow::listSetSelection(const std::vector<int>& rows, int current) {
    QuietSelection quiet(m_quietSelection);
    restoreSelection(rows, current);
    if (QListWidgetItem* item = m_list->item(current)) m_list->scrollToItem(item);
}

// Needs a QuietSelection held by the caller, since each step here can emit a selection change. The
// current row is set with NoUpdate, so it becomes selected only if it is also in rows. Numbers
// without a row are skipped, and a current of -1 leaves no current row.
void BuilderWindow::restoreSelection(const std::vector<int>& rows, int current) {
    m_list->clearSelection();
    if (QListWidgetItem* item = m_list->item(current))
        m_list->selectionModel()->setCurrentIndex(m_list->indexFromItem(item), QItemSelectionModel::NoUpdate);
    else
        m_list->selectionModel()->clearCurrentIndex();
    for (int row : rows)
        if (QListWidgetItem* item = m_list->item(row)) item->setSelected(true);
}

// The shown text and the kept bytes must change together, or listRowText would return the old
// text. The row's ItemData stays as it was.
void BuilderWindow::listSetRowText(int index, std::string_view text) {
    QListWidgetItem* item = m_list->item(index);
    if (!item) return;
    item->setText(showBytes(text).text);
    item->setData(kRowBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void BuilderWindow::selectRow(int index) {
    QuietSelection quiet(m_quietSelection);
    if (index < 0 || index >= m_list->count()) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    // Replaces the whole selection by this one row, where restoreSelection can bring back several.
    m_list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollToItem(m_list->item(index));
}

// Null means either that there is no such row or that the row was given null.
ItemData BuilderWindow::listItemData(int index) const {
    QListWidgetItem* item = m_list->item(index);
    return item ? reinterpret_cast<ItemData>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::string BuilderWindow::listRowText(int index) const {
    QListWidgetItem* item = m_list->item(index);
    return item ? item->data(kRowBytesRole).toByteArray().toStdString() : std::string();
}

// ---- Controls by id ---------------------------------------------------------------------

// A control keeps the bytes it was given: getText returns them as they were where nobody
// changed the text, and converts only what the user typed.
void BuilderWindow::setText(int id, std::string_view text) {
    QWidget* w = control(id);
    QString t = showBytes(text).text;
    // Kept beside the shown form, so that getText has the original to compare with and a byte
    // showBytes had to alter is not lost.
    m_bytes[id] = std::string(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(t);
        // The width a label needs depends on its text, so it is placed again after each change.
        fitLabel(id);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
}

// A control in its place for the window's size, at least as wide as its text where it may grow
// (fittedRect): a font wider than the template's cuts no letters.
void BuilderWindow::placeControl(const ControlTemplate& c, QWidget* w) {
    // Passes on how far the window has outgrown the template, zero in both directions at the
    // template's size: a window 700 pixels wide on a template of 600 gives 100.
    PixelRect r = fittedRect(c, templateRect(c), width() - m_templateSize.width(),
                             height() - m_templateSize.height(), w->sizeHint().width());
    w->setGeometry(r.x, r.y, r.w, r.h);
}

PixelRect BuilderWindow::templateRect(const ControlTemplate& c) const {
    // Computed from dialog units each time, not from the widget's present geometry, so repeated
    // resizing adds up no rounding errors.
    return dialogUnitsToPixels(c.x, c.y, c.w, c.h, m_baseX, m_baseY);
}

// The total, its label and the game's size are never cut; the file name, left of the game's
// size, gives way to it.
void BuilderWindow::fitLabel(int id) {
    const ControlTemplate* c = findControl(id);
    QWidget* label = control(id);
    if (!c || !label || textGrowth(*c) == TextGrowth::None) return;
    placeControl(*c, label);
    if (id != IDC_GAMESIZE) return;
    QWidget* name = control(IDC_FILENAME);
    if (const ControlTemplate* n = findControl(IDC_FILENAME); n && name) {
        // The name first gets its full place back and is cut from there; otherwise it would stay
        // short after a long size text gives way to a shorter one.
        placeControl(*n, name);
        const QRect g = name->geometry(), size = label->geometry();
        // kFileNameGap is in dialog units; it is converted as an x coordinate, and just that
        // member of the result is used.
        PixelRect cut = fileNameBesideSize(
            {g.x(), g.y(), g.width(), g.height()}, {size.x(), size.y(), size.width(), size.height()},
            templateRect(*c).w, dialogUnitsToPixels(kFileNameGap, 0, 0, 0, m_baseX, m_baseY).x);
        name->setGeometry(cut.x, cut.y, cut.w, cut.h);
    }
}

void BuilderWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    for (const auto& [c, w] : m_placed)
        placeControl(*c, w);
    // The loop has given the file name its full width again, so it must be cut beside the game's
    // size once more.
    fitLabel(IDC_GAMESIZE);
}

std::string BuilderWindow::getText(int id) const {
    QWidget* w = control(id);
    QString shown;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        shown = b->text();
    else
        return {};
    auto bytes = m_bytes.find(id);
    auto limit = m_byteLimits.find(id);
    // A control that was never given a text has no bytes to compare with, and npos stands for no
    // limit.
    return editedBytes(bytes == m_bytes.end() ? std::string_view() : std::string_view(bytes->second), shown,
                       limit == m_byteLimits.end() ? std::string::npos : limit->second);
}

// An id that is no check box is ignored here, and getCheck answers false for it.
void BuilderWindow::setCheck(int id, bool checked) {
    if (auto* b = qobject_cast<QCheckBox*>(control(id))) b->setChecked(checked);
}

bool BuilderWindow::getCheck(int id) const {
    auto* b = qobject_cast<QCheckBox*>(control(id));
    return b && b->isChecked();
}

void BuilderWindow::enable(int id, bool enabled) {
    if (QWidget* w = control(id)) w->setEnabled(enabled);
}

bool BuilderWindow::isEnabled(int id) const {
    QWidget* w = control(id);
    return w && w->isEnabled();
}

void BuilderWindow::setFocus(int id) {
    // If this takes the focus from the title field, eventFilter reports the end of the edit, as
    // the reason is not a popup.
    if (QWidget* w = control(id)) w->setFocus(Qt::OtherFocusReason);
}

// The limit counts bytes, as the logic's texts do; the field stops typing at as many characters.
void BuilderWindow::limitText(int id, int maxChars) {
    // Where a typed character takes more than one byte, this length alone would let too many bytes
    // through, so the byte limit is also kept for getText.
    if (auto* e = qobject_cast<QLineEdit*>(control(id))) e->setMaxLength(maxChars);
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge one.
    m_byteLimits[id] = static_cast<size_t>(std::max(maxChars, 0));
}

// ---- Dialogs and feedback ---------------------------------------------------------------

std::optional<OpenFilesResult> BuilderWindow::openFiles(const OpenFilesRequest& request) {
    QFileDialog dialog(this, fromText(request.title), fromPath(request.initialDir));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters = nameFilters(request.filters);
    dialog.setNameFilters(filters);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // An index past the end leaves the dialog's own choice of filter.
    if (request.filterIndex < static_cast<size_t>(filters.size()))
        dialog.selectNameFilter(filters[static_cast<qsizetype>(request.filterIndex)]);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    OpenFilesResult result;
    // Without its details the dialog names a filter by its label alone.
    QString shown = dialog.selectedNameFilter();
    // Compares with the full filter and with the label alone. The " (" after the label keeps "All"
    // from matching "All games (*)". Without a match the index keeps the result's initial value.
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == shown || filters[i].startsWith(shown + " ("))
            result.filterIndex = static_cast<size_t>(i);
    // The dialog selects files from one directory, so the first file's folder serves for all and
    // the rest are reduced to names.
    result.folder = toPath(QFileInfo(files.first()).absolutePath());
    for (const QString& f : files)
        result.names.push_back(toPath(QFileInfo(f).fileName()));
    return result;
}

// Both a cancelled dialog and an empty choice come back as nullopt.
std::optional<std::string> BuilderWindow::chooseFolder(const FolderRequest& request) {
    QFileDialog dialog(this, fromText(request.title), fromPath(request.initialDir));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return toPath(chosen.first());
}

std::optional<std::string> BuilderWindow::saveFile(const SaveFileRequest& request) {
    QFileDialog dialog(this, QString(), fromPath(request.initialDir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(request.filters));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Added by the dialog to a name typed without an extension.
    dialog.setDefaultSuffix(fromText(request.defaultExtension));
    dialog.selectFile(fromText(request.proposedName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return toPath(files.first());
}

void BuilderWindow::messageBox(std::string_view text, std::optional<std::string_view> caption,
                               MessageIcon icon) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None:
        qicon = QMessageBox::NoIcon;
        break;
    case MessageIcon::Error:
        qicon = QMessageBox::Critical;
        break;
    case MessageIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    }
    // Without a caption of its own a box shows the application's name.
    QString title = caption ? fromText(*caption) : QApplication::applicationName();
    QMessageBox box(qicon, title, fromText(text), QMessageBox::Ok, this);
    box.exec();
}

QMenu* BuilderWindow::addMenu() {
    auto* menu = new QMenu(this);
    QAction* files = menu->addAction(fromText(kAddFilesTitle), this, [this] {
        if (m_dlg) m_dlg->OnAddFiles();
    });
    // Makes the entry show its keys; while no such menu exists, the window's own shortcut with the
    // same keys does the work.
    files->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* folder = menu->addAction(fromText(kAddFolderTitle), this, [this] {
        if (m_dlg) m_dlg->OnAddFolder();
    });
    folder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    return menu;
}

void BuilderWindow::setFieldOffer(int id, std::string_view label) {
    // An empty label withdraws the offer. The map is read when a menu is built, so a change takes
    // effect at the next right click.
    if (label.empty())
        m_offers.erase(id);
    else
        m_offers[id] = fromText(label);
}

QMenu* BuilderWindow::fieldMenu(int id) {
    // The id must name an edit field: the result is used without a null test.
    auto* field = qobject_cast<QLineEdit*>(control(id));
    QMenu* menu = field->createStandardContextMenu();
    auto offer = m_offers.find(id);
    if (offer == m_offers.end()) return menu;
    // With a null action to insert before, Qt appends, so an empty standard menu needs no case of
    // its own.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* take = new QAction(offer->second, menu);
    connect(take, &QAction::triggered, this, [this, id] {
        if (m_dlg) m_dlg->OnTakeOffer(id);
    });
    // Both insertions go before the same action, so the order becomes offer, separator, standard
    // commands.
    menu->insertAction(first, take);
    menu->insertSeparator(first);
    return menu;
}

void BuilderWindow::timedMessageBox(std::string_view text, std::string_view caption, int milliseconds) {
    QMessageBox box(QMessageBox::NoIcon, fromText(caption), fromText(text), QMessageBox::Ok, this);
    // The timer is tied to the box: if the user closes it earlier, the box is destroyed and the
    // call is dropped.
    QTimer::singleShot(milliseconds, &box, &QMessageBox::accept);
    box.exec();
}

// A window of its own in the look of a tooltip, under the field: a tooltip would go with the
// release of the click that brought it.
void BuilderWindow::showFieldNote(int id, std::string_view text) {
    constexpr int kNoteMs = 10000;
    QWidget* w = control(id);
    if (!w) return;
    // Made at the first note and reused after that, so the timer is connected just once.
    if (!m_note) {
        m_note = new QLabel(this, Qt::ToolTip);
        m_note->setPalette(QToolTip::palette());
        m_note->setFont(QToolTip::font());
        m_note->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_note->setMargin(4);
        m_noteTimer.setSingleShot(true);
        connect(&m_noteTimer, &QTimer::timeout, m_note, &QWidget::hide);
    }
    m_note->setText(fromText(text));
    // Fits the window to the new text, which may be shorter or longer than the last note.
    m_note->adjustSize();
    // As a tooltip window the label is placed in screen coordinates, although this window is its
    // parent.
    m_note->move(w->mapToGlobal(QPoint(0, w->height())));
    m_note->show();
    // Starting a running timer begins it anew, so a second note gets its full time even if the
    // first was about to go.
    m_noteTimer.start(kNoteMs);
}

// Qt keeps override cursors on a stack; the counter records how many this window has pushed, so
// waits can be nested.
void BuilderWindow::beginWaitCursor() {
    ++m_waitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void BuilderWindow::endWaitCursor() {
    // An end without a beginning must not take away an override cursor that someone else has set.
    if (m_waitDepth == 0) return;
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
}

// The progress window is modal to this window once it shows, so that nothing else can be
// started meanwhile; until then only painting and timers are handled, and a click waits.
void BuilderWindow::beginProgress(std::string_view title, int count) {
    // There is one progress at a time; an unfinished one is ended together with its wait cursor.
    endProgress();
    beginWaitCursor();
    // A range from 0 to 0 would make the bar a busy indicator, so the maximum is at least 1.
    m_progress = new QProgressDialog(QString(), tr("Cancel"), 0, std::max(count, 1), this);
    m_progress->setWindowTitle(fromText(title));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(kProgressWindowDelayMs);
    // Without these two the dialog would reset and hide itself on reaching the maximum, though the
    // command may still be running; it stays until endProgress.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progressValue = 0;
    m_progressPace.begin();
}

void BuilderWindow::stepProgress(std::string_view text) {
    if (!m_progress) return;
    // Each step counts even if it is not drawn, so the bar is right at the next step that is due.
    // The value is the number of steps before this one, 0 for the first.
    int value = m_progressValue++;
    if (!m_progressPace.stepDue()) return;
    m_progress->setLabelText(fromText(text));
    // More steps than announced leave the bar full: with a count of 3, five drawn steps give 0, 1,
    // 2, 3 and 3.
    m_progress->setValue(std::min(value, m_progress->maximum()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The command has to ask for this between its steps; a click on Cancel stops nothing by itself.
// Without a progress the answer is false.
bool BuilderWindow::progressCancelled() {
    return m_progress && m_progress->wasCanceled();
}

// Does nothing without a progress, so it may be called twice; otherwise it would also end a wait
// cursor that beginProgress had not begun.
void BuilderWindow::endProgress() {
    if (!m_progress) return;
    delete m_progress;
    m_progress = nullptr;
    endWaitCursor();
}

void BuilderWindow::beep() {
    QApplication::beep();
}

} // namespace faldrane::ui::qt
