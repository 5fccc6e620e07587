// The Qt window driven for real: clicks, typing, focus loss, drops, the modal dialogs, the
// wait cursor and the close, on the offscreen platform.
#include "ui_fixture.h"

#include "support/main_dialog.h"

#include "ui/builder_dlg.h"
#include "ui/control_tips.h"
#include "ui/dialog_layout.h"
#include "ui/qt/builder_window.h"
#include "ui/qt/shown_text.h"
#include "ui/resource_ids.h"

#include "core/path_text.h"
#include "store/private_profile.h"
#include "store/settings_database.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace faldrane::ui::testing {
namespace {

namespace fs = std::filesystem;
using faldrane::test::ControlFact;
using faldrane::test::kMainDialogControls;
using faldrane::test::kMainDialogTabOrder;
using qt::BuilderWindow;

std::string iniValue(const std::string& iniPath, const char* section, const char* key) {
    return profileLookup(readFileText(iniPath), section, key, "<missing>");
}

// Answers the modal dialogs that open while a handler runs, one reply per dialog, in order.
class ModalAnswers {
  public:
    using Reply = std::function<void(QWidget*)>;
    explicit ModalAnswers(QWidget* mainWindow) : m_main(mainWindow) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }
    void add(Reply reply) { m_replies.push_back(std::move(reply)); }
    int answered() const { return m_answered; }
    bool done() const { return m_replies.empty(); }

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_main || modal == m_last) return;
        // The progress of a long add is not a question.
        if (qobject_cast<QProgressDialog*>(modal)) return;
        m_last = modal;
        if (m_replies.empty()) {
            ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString();
        } else {
            Reply reply = std::move(m_replies.front());
            m_replies.pop_front();
            ++m_answered;
            reply(modal);
        }
        // A reply that failed before closing its dialog must not leave the test waiting.
        if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible()) d->reject();
    }
    QWidget* m_main;
    // Guarded: a dialog made after the last one was destroyed may get the same address.
    QPointer<QWidget> m_last;
    QTimer m_timer;
    std::deque<Reply> m_replies;
    int m_answered = 0;
};

// Types names into a file dialog's name field, as a user does. (QFileDialog::selectFile leaves
// the field alone once the field has the focus, which it gets at some moment of its own.)
void typeNames(QFileDialog* dialog, const QString& names) {
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(names);
}

struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool waitCursor = false;
};

ModalAnswers::Reply acceptBox(SeenBox& seen) {
    return [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.waitCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        box->accept();
    };
}

class QtWindowTest : public ::testing::Test {
  protected:
    QtWindowTest() : m_pieces(8, 4, 4, 4, 4) {}
    ~QtWindowTest() override {
        window.hide();
        QApplication::processEvents();
    }

    void start(const BuiltinPieces* pieces = nullptr) {
        dlg = std::make_unique<CBuilderDlg>(window,
                                            DialogOptions{pieces ? pieces : &m_pieces.pieces(), dir.str()});
        window.start(*dlg);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    std::string rom(const std::string& name, uint64_t size = 256) {
        fs::create_directories(fs::path(dir.str()) / "roms");
        std::string path = (fs::path(dir.str()) / "roms" / name).string();
        writeRom(path, size, static_cast<uint32_t>(std::hash<std::string>{}(name)));
        return path;
    }
    std::string romFolder() const { return (fs::path(dir.str()) / "roms").string(); }

    // A drop from a file manager onto the list: enter, then drop.
    bool drop(const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        QPoint at = window.gameList()->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.gameList()->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.gameList()->viewport(), &dropEvent);
        return dropEvent.isAccepted();
    }
    void dropNew(const std::vector<std::string>& names) {
        QStringList paths;
        for (const std::string& n : names)
            paths << QString::fromStdString(rom(n));
        ASSERT_TRUE(drop(paths));
    }
    void clickRow(int row) {
        QListWidget* list = window.gameList();
        QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    template <typename T> T* widget(int id) { return qobject_cast<T*>(window.control(id)); }
    QString text(int id) { return QString::fromStdString(window.getText(id)); }

    TempFolder dir;
    OwnPieces m_pieces;
    BuilderWindow window;
    std::unique_ptr<CBuilderDlg> dlg;
};

TEST_F(QtWindowTest, BuildsTheTemplateWithFontScaledGeometry) {
    start();
    EXPECT_EQ(window.windowTitle(), "Faldrane");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_GT(window.baseUnitX(), 0);
    ASSERT_GT(window.baseUnitY(), 0);
    PixelRect size = dialogUnitsToPixels(0, 0, 334, 185, window.baseUnitX(), window.baseUnitY());
    EXPECT_EQ(window.size(), QSize(size.w, size.h));

    for (const ControlTemplate& c : mainDialogControls()) {
        if (c.id == IDC_STATIC) continue;
        SCOPED_TRACE(c.id);
        QWidget* w = window.control(c.id);
        ASSERT_NE(w, nullptr);
        PixelRect r = dialogUnitsToPixels(c.x, c.y, c.w, c.h, window.baseUnitX(), window.baseUnitY());
        QRect g = w->geometry();
        EXPECT_EQ(g.topLeft(), QPoint(r.x, r.y));
        EXPECT_EQ(g.height(), r.h);
        // Left-aligned texts may run on to the right so that a wider font does not clip them.
        bool mayGrow = (c.kind == ControlKind::Static || c.kind == ControlKind::CheckBox) &&
                       !c.text.empty() && c.align == TextAlign::Left && !(c.styles & STYLE_LEFTTEXT);
        if (mayGrow) {
            EXPECT_GE(g.width(), r.w);
            EXPECT_GE(g.width(), w->sizeHint().width());
        } else {
            EXPECT_EQ(g.width(), r.w);
        }
    }
    // Each control, found by its id, shows its text in its place.
    std::map<QWidget*, int> ids;
    for (const ControlFact& f : kMainDialogControls) {
        SCOPED_TRACE(f.id);
        QWidget* w = window.control(f.id);
        ASSERT_NE(w, nullptr);
        ids[w] = f.id;
        PixelRect r = dialogUnitsToPixels(f.x, f.y, f.w, f.h, window.baseUnitX(), window.baseUnitY());
        EXPECT_EQ(w->geometry().topLeft(), QPoint(r.x, r.y));
        EXPECT_EQ(w->geometry().height(), r.h);
        if (f.text) {
            EXPECT_GE(w->geometry().width(), r.w); // a text may run on to the right
            QString shown = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                              : qobject_cast<QLabel*>(w)->text();
            EXPECT_EQ(shown.toStdString(), f.text);
        } else {
            EXPECT_EQ(w->geometry().width(), r.w);
        }
        const bool tabStop = std::find(kMainDialogTabOrder.begin(), kMainDialogTabOrder.end(), f.id) !=
                             kMainDialogTabOrder.end();
        EXPECT_EQ(w->focusPolicy() == Qt::StrongFocus, tabStop);
    }
    // Tab goes from the list through the tab stops in their order and back to the list.
    std::vector<int> visited;
    QWidget* w = window.control(IDC_GAMELIST);
    do {
        if (w->focusPolicy() == Qt::StrongFocus && ids.count(w)) visited.push_back(ids[w]);
        w = w->nextInFocusChain();
    } while (w && w != window.control(IDC_GAMELIST) && visited.size() <= kMainDialogTabOrder.size());
    EXPECT_EQ(visited, std::vector<int>(kMainDialogTabOrder.begin(), kMainDialogTabOrder.end()));
    EXPECT_EQ(widget<QPushButton>(IDC_SORT)->text(), "Sort");
    EXPECT_EQ(widget<QPushButton>(IDC_QUICKBUILD)->text(), "!!");
    EXPECT_FALSE(widget<QPushButton>(IDC_ADD)->icon().isNull());
    EXPECT_FALSE(widget<QPushButton>(IDC_REMOVE)->icon().isNull());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(widget<QCheckBox>(IDC_16BIT)->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(widget<QLineEdit>(IDC_TITLE)->maxLength(), 31);
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    // The empty start.
    EXPECT_EQ(text(IDC_TOTAL), "0k");
    EXPECT_TRUE(widget<QCheckBox>(IDC_REMEMBER)->isChecked());
    EXPECT_FALSE(window.control(IDC_SAVE)->isEnabled());
    EXPECT_FALSE(window.control(IDC_QUICKBUILD)->isEnabled());
    EXPECT_FALSE(window.control(IDC_TITLE)->isEnabled());
    EXPECT_FALSE(window.control(IDC_PAL)->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window.gameList());
}

TEST_F(QtWindowTest, DroppedFilesAreAddedAndRomDirWritten) {
    start();
    dropNew({"a.smc", "b.smc"});
    ASSERT_EQ(window.gameList()->count(), 2);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  a");
    EXPECT_EQ(window.listCurSel(), 0);
    EXPECT_EQ(text(IDC_TITLE), "a");
    EXPECT_TRUE(window.control(IDC_QUICKBUILD)->isEnabled());
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
    // Text that is not a file is refused by the list.
    QMimeData mime;
    mime.setText("hello");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.gameList()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(QtWindowTest, DeleteKeyOnTheListRemovesTheSelectedGame) {
    start();
    dropNew({"a.smc", "b.smc", "c.smc"});
    const int64_t withThree = dlg->totalBytes();
    clickRow(1);
    window.gameList()->setFocus();
    QTest::keyClick(window.gameList(), Qt::Key_Delete);
    ASSERT_EQ(window.gameList()->count(), 2);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  a");
    EXPECT_EQ(window.gameList()->item(1)->text(), "  c");
    // As the red cross: the next row is selected and shown, the total drops.
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(text(IDC_TITLE), "c");
    EXPECT_EQ(dlg->totalBytes(), withThree - (256 + 68));
    // Delete in an edit field deletes text, not a game.
    widget<QLineEdit>(IDC_TITLE)->setFocus();
    widget<QLineEdit>(IDC_TITLE)->setCursorPosition(0);
    QTest::keyClick(widget<QLineEdit>(IDC_TITLE), Qt::Key_Delete);
    EXPECT_EQ(window.gameList()->count(), 2);
    EXPECT_EQ(text(IDC_TITLE), "");
    // Down to an empty list, and once more with nothing left.
    window.gameList()->setFocus();
    QTest::keyClick(window.gameList(), Qt::Key_Delete);
    QTest::keyClick(window.gameList(), Qt::Key_Delete);
    QTest::keyClick(window.gameList(), Qt::Key_Delete);
    EXPECT_EQ(window.gameList()->count(), 0);
    EXPECT_EQ(dlg->selected(), -1);
    EXPECT_FALSE(window.control(IDC_QUICKBUILD)->isEnabled());
}

TEST_F(QtWindowTest, ClickingARowCommitsAndShowsIt) {
    start();
    dropNew({"a.smc", "b.smc"});
    widget<QLineEdit>(IDC_OFFSET)->setText("-4");
    clickRow(1);
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(dlg->selected(), 1);
    EXPECT_EQ(text(IDC_TITLE), "b");
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, -4);
    // A click below the rows keeps the selection, as a list box does.
    QTest::mouseClick(window.gameList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      window.gameList()->viewport()->rect().bottomLeft() + QPoint(5, -5));
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(dlg->selected(), 1);
}

TEST_F(QtWindowTest, TitleTypedIsTakenWhenTheClickMovesTheFocus) {
    start();
    dropNew({"a.smc", "b.smc"});
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_TRUE(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, "Typed title");
    EXPECT_EQ(window.gameList()->item(0)->text(), "  a"); // not yet taken
    clickRow(1);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  Typed title");
    EXPECT_EQ(dlg->entryAt(0)->settings.titleText(), "Typed title");
    EXPECT_EQ(text(IDC_TITLE), "b");
    EXPECT_EQ(window.listCurSel(), 1);

    // Typing past 31 characters stops at 31.
    QTest::mouseClick(title, Qt::LeftButton);
    title->selectAll();
    QTest::keyClicks(title, QString(40, 'x'));
    EXPECT_EQ(title->text().size(), 31);
    // Losing the focus to the Remove button takes the title before the row goes.
    QTest::mouseClick(window.control(IDC_REMOVE), Qt::LeftButton);
    EXPECT_EQ(window.gameList()->count(), 1);
    EXPECT_EQ(dlg->database().Find(dlg->entryAt(0)->settings.crc)->titleText(), "Typed title");
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A stored title in another encoding than UTF-8 stays as it is unless the user types.
TEST_F(QtWindowTest, TitlesAreBytesThatOnlyTypingChanges) {
    std::string path = rom("poke.smc");
    std::vector<uint8_t> bytes = readFileBytes(path);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", test::referenceCrc(bytes));
    writeFile(dir.file("faldrane.dat"), std::string(crc) + "|Pok\xE9mon|0|0|0|0|0|0\n");
    start();
    ASSERT_TRUE(drop({QString::fromStdString(path)}));
    rom("other.smc");
    ASSERT_TRUE(drop({QString::fromStdString(dir.file("roms/other.smc"))}));
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    EXPECT_EQ(title->text(), QString::fromUtf8("Pok\xC3\xA9mon")); // shown, as Latin-1
    EXPECT_EQ(window.listRowText(0), "  Pok\xE9mon");

    // A click into the field and away again changes nothing.
    QTest::mouseClick(title, Qt::LeftButton);
    ASSERT_TRUE(title->hasFocus());
    clickRow(1);
    EXPECT_EQ(dlg->entryAt(0)->settings.titleText(), "Pok\xE9mon");
    EXPECT_EQ(dlg->database().Find(dlg->entryAt(0)->settings.crc)->titleText(), "Pok\xE9mon");
    EXPECT_EQ(window.listRowText(0), "  Pok\xE9mon");

    // Typing converts what is typed; the stored bytes around it stay.
    clickRow(0);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_End);
    // QTest types ASCII only; insert() is what typing other letters does.
    title->insert(QString::fromUtf8(" \xC3\x9C"));
    clickRow(1);
    EXPECT_EQ(dlg->entryAt(0)->settings.titleText(), "Pok\xE9mon \xC3\x9C");

    // 31 characters of two bytes each are cut at 31 bytes, between characters.
    clickRow(0);
    QTest::mouseClick(title, Qt::LeftButton);
    title->selectAll();
    title->insert(QString(40, QChar(0xE9))); // the field keeps 31 of them
    clickRow(1);
    EXPECT_EQ(dlg->entryAt(0)->settings.titleText(), repeated("\xC3\xA9", 15));
}

TEST(ShownText, EditsKeepTheBytesAroundWhatIsTyped) {
    using qt::editedBytes;
    using qt::showBytes;
    // Invalid UTF-8 shows byte by byte as Latin-1; valid UTF-8 as its characters.
    EXPECT_EQ(showBytes("Pok\xE9mon").text, QString::fromUtf8("Pok\xC3\xA9mon"));
    EXPECT_EQ(showBytes("\xC3\xA9\xF0\x9F\x98\x80").text, QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(showBytes("\xC0\xAF").text.size(), 2); // an overlong form is two bytes
    struct Case {
        const char* what;
        std::string original;
        QString edited;
        size_t limit;
        std::string bytes;
    };
    const QString latin = QString::fromUtf8("Pok\xC3\xA9mon");
    const Case cases[] = {
        {"unchanged", "Pok\xE9mon", latin, 31, "Pok\xE9mon"},
        {"unchanged beyond the limit", std::string(40, 'a'), QString(40, 'a'), 31, std::string(40, 'a')},
        {"typed at the end", "Pok\xE9mon", latin + "!", 31, "Pok\xE9mon!"},
        {"typed in the middle", "Pok\xE9mon", QString::fromUtf8("Pok\xC3\xA9-mon"), 31, "Pok\xE9-mon"},
        {"the shown letter retyped", "Pok\xE9mon", QString::fromUtf8("Poke\xCC\x81mon"), 31,
         "Poke\xCC\x81mon"},
        {"deleted", "Pok\xE9mon", "Pokmon", 31, "Pokmon"},
        {"replaced", "Pok\xE9mon", QString::fromUtf8("\xC3\x9C"), 31, "\xC3\x9C"},
        {"cut between characters", "", QString(20, QChar(0xE9)), 31, repeated("\xC3\xA9", 15)},
        {"an emoji kept whole", "ab", QString::fromUtf8("ab\xF0\x9F\x98\x80"), 5, "ab"},
        {"an emoji behind the edit", "a\xF0\x9F\x98\x80", QString::fromUtf8("ab\xF0\x9F\x98\x80"), 31,
         "ab\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editedBytes(c.original, c.edited, c.limit), c.bytes);
    }
}

TEST_F(QtWindowTest, EnterDoesNothingOutsideAPushButton) {
    start();
    dropNew({"a.smc"});
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(window.gameList(), Qt::Key_Enter);
    QTest::keyClick(window.control(IDC_MODE21), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(fs::exists(dir.file("Faldrane.GBA")));
    EXPECT_FALSE(fs::exists(dlg->databasePath()));

    // On a focused push button Enter presses it: "!!" builds and the window closes.
    ModalAnswers answers(&window);
    SeenBox done;
    answers.add(acceptBox(done));
    window.control(IDC_QUICKBUILD)->setFocus();
    QTest::keyClick(window.control(IDC_QUICKBUILD), Qt::Key_Return);
    EXPECT_TRUE(fs::exists(dir.file("Faldrane.GBA")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000)); // the posted close
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "savelist"), "1");
}

TEST_F(QtWindowTest, UpDownMovesTheGameAndKeepsTheFocus) {
    start();
    dropNew({"a.smc", "b.smc", "c.smc"});
    clickRow(2);
    QTest::mouseClick(window.moveControl()->upButton(), Qt::LeftButton);
    EXPECT_EQ(window.gameList()->item(1)->text(), "  c");
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(dlg->selected(), 1);
    EXPECT_EQ(QApplication::focusWidget(), window.moveControl());
    QTest::keyClick(window.moveControl(), Qt::Key_Up);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  c");
    EXPECT_EQ(window.listCurSel(), 0);
    QTest::keyClick(window.moveControl(), Qt::Key_Up); // at the top: nothing
    EXPECT_EQ(window.gameList()->item(0)->text(), "  c");
    QTest::mouseClick(window.moveControl()->downButton(), Qt::LeftButton);
    EXPECT_EQ(window.gameList()->item(1)->text(), "  c");
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(text(IDC_TITLE), "c");
}

TEST_F(QtWindowTest, TitleTypedBeforeAMoveGoesWithItsGame) {
    start();
    dropNew({"a.smc", "b.smc", "c.smc"});
    clickRow(2);
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    QTest::mouseClick(title, Qt::LeftButton);
    title->selectAll();
    QTest::keyClicks(title, "Moved");
    QTest::mouseClick(window.moveControl()->upButton(), Qt::LeftButton);
    EXPECT_EQ(window.gameList()->item(1)->text(), "  Moved");
    EXPECT_EQ(window.gameList()->item(2)->text(), "  b");
    EXPECT_EQ(window.listCurSel(), 1);
    EXPECT_EQ(dlg->entryAt(1)->settings.titleText(), "Moved");
    EXPECT_EQ(QApplication::focusWidget(), window.moveControl());
}

TEST_F(QtWindowTest, SortAndDifferenceRespondToClicks) {
    start();
    dropNew({"b.smc", "a.smc"});
    QTest::mouseClick(window.control(IDC_SORT), Qt::LeftButton);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  a");
    EXPECT_EQ(window.listCurSel(), 0);
    EXPECT_FALSE(window.control(IDC_SCROLLADDR2)->isEnabled());
    QTest::mouseClick(window.control(IDC_DIFFERENCE), Qt::LeftButton, Qt::NoModifier,
                      window.control(IDC_DIFFERENCE)->rect().center());
    EXPECT_TRUE(widget<QCheckBox>(IDC_DIFFERENCE)->isChecked());
    EXPECT_TRUE(window.control(IDC_SCROLLADDR2)->isEnabled());
}

// The patterns of a name filter "label (p1 p2 ...)" match a name as the dialog's file list
// does on a case-sensitive file system.
bool filterMatches(const QString& filter, const QString& name) {
    QString patterns = filter.mid(filter.indexOf('(') + 1).chopped(1);
    for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts))
        if (QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(name).hasMatch()) return true;
    return false;
}

TEST_F(QtWindowTest, AddFilesThroughTheOpenDialog) {
    start();
    rom("a.smc");
    rom("b.SMC");
    ModalAnswers answers(&window);
    QString title;
    QStringList filters;
    QString shownFirst;
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        title = fd->windowTitle();
        filters = fd->nameFilters();
        shownFirst = fd->selectedNameFilter();
        EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles);
        fd->setDirectory(QString::fromStdString(romFolder()));
        if (filters.size() == 3) fd->selectNameFilter(filters[2]);
        // The names are typed once the dialog has listed the folder (on a thread of its own).
        auto* view = fd->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 20000));
        typeNames(fd, "\"b.SMC\" \"a.smc\"");
        static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, reached through the base
    });
    QTest::mouseClick(window.control(IDC_ADD), Qt::LeftButton);
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(title, "Add files...");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(shownFirst)) << shownFirst.toStdString();
    EXPECT_TRUE(filters[0].startsWith("SNES ROMs"));
    EXPECT_TRUE(filters[1].startsWith("*.SMC"));
    EXPECT_TRUE(filters[2].startsWith("*.*"));
    // Each extension in any case, on a case-sensitive file system too.
    for (const char* name : {"a.smc", "B.SFC", "c.Swc", "d.fIg", "e.ZIP", "f.sfc"})
        EXPECT_TRUE(filterMatches(filters[0], name)) << name;
    for (const char* name : {"readme.txt", "a.smc.txt", "sfc"})
        EXPECT_FALSE(filterMatches(filters[0], name)) << name;
    EXPECT_TRUE(filterMatches(filters[1], "x.smc"));
    EXPECT_FALSE(filterMatches(filters[1], "x.sfc"));
    EXPECT_TRUE(filterMatches(filters[2], "readme"));
    ASSERT_EQ(window.gameList()->count(), 2);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  b");
    EXPECT_EQ(window.gameList()->item(1)->text(), "  a");
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romfilter"), "2");

    // The next dialog shows the filter chosen last.
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        shownFirst = fd->selectedNameFilter();
        static_cast<QDialog*>(fd)->reject();
    });
    QTest::mouseClick(window.control(IDC_ADD), Qt::LeftButton);
    EXPECT_EQ(answers.answered(), 2);
    EXPECT_EQ(shownFirst, "*.*");
}

// Neither the window nor the logic bounds a selection: 2,000 files chosen in the open dialog
// are all added, in the dialog's order.
TEST_F(QtWindowTest, AddsTwoThousandFilesFromTheOpenDialog) {
    constexpr int kN = 2000;
    start();
    for (int i = 0; i < kN; ++i)
        rom(QString("game %1.smc").arg(i, 4, 10, QChar('0')).toStdString(), 8);
    ModalAnswers answers(&window);
    QStringList chosen;
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        fd->setDirectory(QString::fromStdString(romFolder()));
        // All of the folder's files, selected in the dialog's view as Ctrl+A does.
        auto* view = fd->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == kN; }, 20000));
        view->selectAll();
        chosen = fd->selectedFiles();
        static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, reached through the base
    });
    QTest::mouseClick(window.control(IDC_ADD), Qt::LeftButton);
    EXPECT_EQ(answers.answered(), 1);
    ASSERT_EQ(window.gameList()->count(), kN);
    ASSERT_EQ(chosen.size(), kN);
    QStringList added;
    for (int row = 0; row < kN; ++row)
        added << QDir(romFolder().c_str()).filePath(QString::fromStdString(dlg->entryAt(row)->fileName));
    EXPECT_EQ(added, chosen);
    EXPECT_EQ(text(IDC_TOTALLABEL), "Total (2000 games)");
    // The add's progress and wait cursor are gone with it.
    EXPECT_EQ(window.progressDialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The total, its label and a game's size show whole, however long the text: each label is at
// least as wide as its text and inside the window, and the total keeps its right edge.
TEST_F(QtWindowTest, TotalAndSizeTextsAreNeverCut) {
    OwnPieces nearLimit(33554431 - (8 + 68) - 16, 4, 4, 4, 4);
    start(&nearLimit.pieces());
    QLabel* total = widget<QLabel>(IDC_TOTAL);
    const int rightEdge = total->geometry().right();
    auto expectWhole = [&](int id, const char* shown) {
        QLabel* label = widget<QLabel>(id);
        SCOPED_TRACE(shown);
        EXPECT_EQ(label->text(), shown);
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->x(), 0);
        EXPECT_LE(label->geometry().right(), window.width());
    };
    ASSERT_TRUE(drop({QString::fromStdString(rom("small.smc", 8))}));
    expectWhole(IDC_TOTAL, "32767k");
    expectWhole(IDC_TOTALLABEL, "Total (1 game)");
    std::string huge = rom("huge.smc", 41943040);
    ASSERT_TRUE(drop({QString::fromStdString(huge)}));
    expectWhole(IDC_TOTAL, "TOO BIG! +40961k");
    expectWhole(IDC_TOTALLABEL, "Total (2 games)");
    EXPECT_EQ(total->geometry().right(), rightEdge);
    clickRow(1);
    expectWhole(IDC_GAMESIZE, "40960k");
    // The file name gives way to the size beside it.
    EXPECT_LT(window.control(IDC_FILENAME)->geometry().right(), window.control(IDC_GAMESIZE)->x());
}

// Every control that takes input carries its tooltip, the disabled "PAL" too; the option words
// say what their bits are.
TEST_F(QtWindowTest, ControlsCarryTheirTooltips) {
    start();
    for (const ControlTemplate& c : mainDialogControls()) {
        if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox) continue;
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(window.control(c.id)->toolTip().isEmpty());
        EXPECT_EQ(window.control(c.id)->toolTip().toStdString(), std::string(controlTip(c.id)));
    }
    for (int id : {IDC_MORE, IDC_EXTRA}) {
        EXPECT_TRUE(window.control(id)->toolTip().contains("option bits the emulator image reads",
                                                           Qt::CaseInsensitive));
        EXPECT_TRUE(window.control(id)->toolTip().endsWith("0 gives the defaults"));
    }
    // A disabled control still shows its tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), window.control(IDC_PAL)->mapToGlobal(QPoint(2, 2)));
    EXPECT_FALSE(window.control(IDC_PAL)->isEnabled());
    QApplication::sendEvent(window.control(IDC_PAL), &help);
    EXPECT_TRUE(help.isAccepted());
}

// The window grows: the list with it, the editor keeping its distance to the right edge, the
// buttons under the list theirs to the bottom, the total both; it does not shrink below the
// template.
TEST_F(QtWindowTest, TheWindowGrowsAndTheListWithIt) {
    start();
    const QSize least = window.size();
    EXPECT_EQ(window.minimumSize(), least);
    const QRect list = window.control(IDC_GAMELIST)->geometry(),
                title = window.control(IDC_TITLE)->geometry(), save = window.control(IDC_SAVE)->geometry(),
                total = window.control(IDC_TOTAL)->geometry();
    window.resize(least + QSize(200, 150));
    EXPECT_EQ(window.control(IDC_GAMELIST)->geometry(), list.adjusted(0, 0, 200, 150));
    EXPECT_EQ(window.control(IDC_TITLE)->geometry(), title.translated(200, 0));
    EXPECT_EQ(window.control(IDC_SAVE)->geometry(), save.translated(0, 150));
    EXPECT_EQ(window.control(IDC_TOTAL)->geometry(), total.translated(200, 150));
    window.resize(least - QSize(50, 50));
    EXPECT_EQ(window.size(), least);
    EXPECT_EQ(window.control(IDC_GAMELIST)->geometry(), list);
}

// The progress of a long command: after half a second a window modal to the main one shows
// the file being read; its Cancel button is what the command sees as cancelled.
TEST_F(QtWindowTest, ProgressShowsAfterHalfASecondAndCanBeCancelled) {
    start();
    window.beginProgress("Adding files...", 3);
    EXPECT_TRUE(window.waitCursorShown());
    window.stepProgress("a.smc");
    ASSERT_NE(window.progressDialog(), nullptr);
    EXPECT_FALSE(window.progressDialog()->isVisible());
    QTest::qWait(600);
    window.stepProgress("b.smc");
    QProgressDialog* progress = window.progressDialog();
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), "Adding files...");
    EXPECT_EQ(progress->labelText(), "b.smc");
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(window.progressCancelled());
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(window.progressCancelled());
    window.endProgress();
    EXPECT_EQ(window.progressDialog(), nullptr);
    EXPECT_FALSE(window.waitCursorShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtWindowTest, SaveBuildAppendsTheExtensionAndSaysDone) {
    start();
    dropNew({"a.smc"});
    ModalAnswers answers(&window);
    QString suffix;
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        suffix = fd->defaultSuffix();
        EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(fs::path(fd->directory().absolutePath().toStdString()), fs::path(dir.str()));
        ASSERT_FALSE(fd->selectedFiles().isEmpty());
        EXPECT_TRUE(fd->selectedFiles().first().endsWith("/Faldrane.GBA"))
            << fd->selectedFiles().first().toStdString();
        ASSERT_EQ(fd->nameFilters().size(), 2);
        EXPECT_TRUE(fd->nameFilters()[0].startsWith("*.GBA"));
        typeNames(fd, QString::fromStdString(dir.file("mygame")));
        static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, reached through the base
    });
    SeenBox done;
    answers.add(acceptBox(done));
    QTest::mouseClick(window.control(IDC_SAVE), Qt::LeftButton);
    EXPECT_EQ(answers.answered(), 2);
    EXPECT_EQ(suffix, "GBA");
    EXPECT_TRUE(fs::exists(dir.file("mygame.GBA")));
    EXPECT_EQ(done.text.toStdString(),
              "Done!\n" + dir.file("mygame.GBA") + ": 1 game, 0k; 32767k of 32768k left");
    EXPECT_EQ(done.title, "Faldrane");
    EXPECT_EQ(done.icon, QMessageBox::NoIcon);
    EXPECT_FALSE(done.waitCursor); // the wait cursor covers the build only
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000)); // the posted close
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fs::exists(dlg->databasePath()));
}

TEST_F(QtWindowTest, WaitCursorShowsDuringTheBuild) {
    OwnPieces noFont(8, 4, 4, 0, 4); // an empty piece: the build warns while it runs
    start(&noFont.pieces());
    dropNew({"a.smc"});
    ModalAnswers answers(&window);
    SeenBox warning, done;
    answers.add(acceptBox(warning));
    answers.add(acceptBox(done));
    QTest::mouseClick(window.control(IDC_QUICKBUILD), Qt::LeftButton);
    EXPECT_TRUE(done.text.startsWith("Done!\n"));
    EXPECT_FALSE(done.waitCursor);
    EXPECT_EQ(warning.text, "Required file missing.");
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_TRUE(warning.waitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window.waitCursorShown());
}

TEST_F(QtWindowTest, UnwritableOutputKeepsTheWindowOpen) {
    start();
    dropNew({"a.smc"});
    ModalAnswers answers(&window);
    std::string target = dir.file("missing/folder/out.GBA");
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        typeNames(fd, QString::fromStdString(target));
        static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, reached through the base
    });
    SeenBox error;
    answers.add(acceptBox(error));
    QTest::mouseClick(window.control(IDC_SAVE), Qt::LeftButton);
    EXPECT_EQ(error.text.toStdString(), "Can't write to " + target + ".");
    EXPECT_EQ(error.title, QApplication::applicationName());
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(QtWindowTest, SizeLimitMessageHasItsCaptionAndIcon) {
    OwnPieces big(33554432 - 68 - 256 - 16, 4, 4, 4, 4);
    start(&big.pieces());
    dropNew({"a.smc"});
    EXPECT_EQ(text(IDC_TOTAL), "TOO BIG! +1k");
    ModalAnswers answers(&window);
    SeenBox box;
    answers.add(acceptBox(box));
    QTest::mouseClick(window.control(IDC_QUICKBUILD), Qt::LeftButton);
    EXPECT_EQ(box.text, "32MB size limit exceeded by 1k.\n(remove some games)");
    EXPECT_EQ(box.title, "Oh no!");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(window.isVisible());
}

// "!!" says what it wrote in a message that closes itself, nobody answering it; then the window
// closes.
TEST_F(QtWindowTest, QuickBuildSaysWhatItWroteInAMessageThatClosesItself) {
    start();
    dropNew({"a.smc"});
    QString seen;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && seen.isEmpty()) {
            seen = box->text();
            icon = box->icon();
        }
    });
    watch.start(20);
    QTest::mouseClick(window.control(IDC_QUICKBUILD), Qt::LeftButton); // returns once the box is gone
    EXPECT_EQ(seen.toStdString(),
              "Done!\n" + dir.file("Faldrane.GBA") + ": 1 game, 0k; 32767k of 32768k left");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
}

// The close box with a title still in its field: the close takes the title and the other
// fields and saves them, with the list.
TEST_F(QtWindowTest, TheCloseBoxKeepsWhatWasTyped) {
    start();
    dropNew({"a.smc", "b.smc"});
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    QTest::mouseClick(title, Qt::LeftButton);
    title->selectAll();
    QTest::keyClicks(title, "Typed and closed");
    QTest::mouseClick(window.control(IDC_SRAM), Qt::LeftButton, Qt::NoModifier,
                      window.control(IDC_SRAM)->rect().center());
    ASSERT_TRUE(title->hasFocus() || window.control(IDC_SRAM)->hasFocus());
    window.close();
    EXPECT_FALSE(window.isVisible());
    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(dlg->databasePath()));
    const GameSettings* a = saved.Find(dlg->entryAt(0)->settings.crc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->titleText(), "Typed and closed");
    EXPECT_EQ(a->flags & FLAG_SRAM, FLAG_SRAM);
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "2");
}

// A number the field cannot take keeps the game's value, and a note under the field says so.
TEST_F(QtWindowTest, ARefusedNumberIsNotedAtItsField) {
    start();
    dropNew({"a.smc", "b.smc"});
    QLineEdit* address = widget<QLineEdit>(IDC_SCROLLADDR);
    address->setText("7E0100");
    clickRow(1);
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollAddress, 0u);
    QLabel* note = window.fieldNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(),
              "Autoscroll address: \"7E0100\" is not a number: \"E0100\" is left over. a keeps 0x000000.");
    // Under the field, beginning at its left edge.
    EXPECT_EQ(note->pos(), address->mapToGlobal(QPoint(0, address->height())));
    EXPECT_EQ(text(IDC_SCROLLADDR), "0x000000"); // the next game shows
}

// The title field's context menu offers the ROM's own title above the field's own commands.
TEST_F(QtWindowTest, TheTitleFieldsMenuOffersTheHeadersTitle) {
    start();
    std::vector<uint8_t> bytes(0x10000, 0);
    const std::string name = "SKY TALE             ";
    std::copy(name.begin(), name.end(), bytes.begin() + 0x7FC0);
    bytes[0x7FD5] = 0x20;
    bytes[0x7FFD] = 0x80;
    fs::create_directories(romFolder());
    writeFile(joinPath(romFolder(), "sky.smc"), bytes);
    ASSERT_TRUE(drop({QString::fromStdString(joinPath(romFolder(), "sky.smc"))}));
    std::unique_ptr<QMenu> menu(window.fieldMenu(IDC_TITLE));
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* offer = menu->actions().first();
    EXPECT_EQ(offer->text(), "Use the ROM's own title: \"SKY TALE\"");
    EXPECT_GT(menu->actions().size(), 3); // the field's own commands follow
    offer->trigger();
    EXPECT_EQ(text(IDC_TITLE), "SKY TALE");
    EXPECT_EQ(window.gameList()->item(0)->text(), "  SKY TALE");
    // Without an offer the menu is the field's own.
    dropNew({"plain.smc"});
    clickRow(1);
    menu.reset(window.fieldMenu(IDC_TITLE));
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->text().startsWith("Use the ROM")) << action->text().toStdString();
}

// Ctrl+click and Shift+click select several games, which the Delete key removes and Ctrl+Up
// and Ctrl+Down move together; a Ctrl+click on the only game selected keeps it.
TEST_F(QtWindowTest, SeveralGamesAreSelectedMovedAndRemovedTogether) {
    start();
    dropNew({"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"});
    auto rows = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < window.gameList()->count(); ++i)
            texts.push_back(window.gameList()->item(i)->text().toStdString());
        return texts;
    };
    auto clickWith = [&](int row, Qt::KeyboardModifiers modifiers) {
        QListWidget* list = window.gameList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(list->item(row)).center());
    };
    clickRow(1);
    clickWith(1, Qt::ControlModifier);
    EXPECT_EQ(window.listSelection(), std::vector<int>{1});
    clickWith(3, Qt::ShiftModifier);
    EXPECT_EQ(window.listSelection(), (std::vector<int>{1, 2, 3}));
    clickWith(2, Qt::ControlModifier);
    EXPECT_EQ(window.listSelection(), (std::vector<int>{1, 3}));
    EXPECT_EQ(text(IDC_TITLE), "b"); // the row clicked last left the selection: the first one shows
    QTest::keyClick(window.gameList(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(rows(), (std::vector<std::string>{"  b", "  a", "  d", "  c", "  e"}));
    EXPECT_EQ(window.listSelection(), (std::vector<int>{0, 2}));
    QTest::keyClick(window.gameList(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(rows(), (std::vector<std::string>{"  a", "  b", "  c", "  d", "  e"}));
    EXPECT_EQ(text(IDC_TITLE), "b");
    window.gameList()->setFocus();
    QTest::keyClick(window.gameList(), Qt::Key_Delete);
    EXPECT_EQ(rows(), (std::vector<std::string>{"  a", "  c", "  e"}));
    EXPECT_EQ(window.listSelection(), std::vector<int>{1});
    EXPECT_EQ(text(IDC_TITLE), "c");
}

// Ctrl+O opens "Add files..." from anywhere in the window; Enter in the title field takes the
// title and leaves the focus there.
TEST_F(QtWindowTest, CtrlOAddsAndEnterTakesTheTitle) {
    start();
    dropNew({"a.smc"});
    QLineEdit* title = widget<QLineEdit>(IDC_TITLE);
    QTest::mouseClick(title, Qt::LeftButton);
    title->selectAll();
    QTest::keyClicks(title, "Entered");
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  Entered");
    EXPECT_TRUE(title->hasFocus());
    ModalAnswers answers(&window);
    QString seen;
    answers.add([&](QWidget* w) {
        seen = w->windowTitle();
        static_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(title, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(seen, "Add files...");
}

// The folder button's menu offers "Add folder...", whose dialog picks a folder that is added as
// a dropped one.
TEST_F(QtWindowTest, AddFolderFromTheFolderButtonsMenu) {
    start();
    rom("a.smc");
    rom("b.smc");
    std::unique_ptr<QMenu> menu(window.addMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Add files...");
    EXPECT_EQ(menu->actions()[1]->text(), "Add folder...");
    ModalAnswers answers(&window);
    QString title;
    answers.add([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        title = fd->windowTitle();
        EXPECT_EQ(fd->fileMode(), QFileDialog::Directory);
        fd->setDirectory(QString::fromStdString(dir.str()));
        fd->selectFile("roms");
        static_cast<QDialog*>(fd)->accept(); // QFileDialog::accept, reached through the base
    });
    menu->actions()[1]->trigger();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(title, "Add folder...");
    ASSERT_EQ(window.gameList()->count(), 2);
    EXPECT_EQ(window.gameList()->item(0)->text(), "  a");
}

// The real modal loop: the close box writes "savelist", Esc does not.
TEST(QtModal, CloseWritesSaveListAndEscDoesNot) {
    struct Case {
        bool escape;
        bool rememberChecked;
        const char* expected;
    } cases[] = {{false, true, "1"}, {false, false, "0"}, {true, true, "<missing>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempFolder dir;
        OwnPieces pieces(8, 4, 4, 4, 4);
        BuilderWindow window;
        CBuilderDlg dlg(window, DialogOptions{&pieces.pieces(), dir.str()});
        QTimer::singleShot(50, &window, [&] {
            window.setCheck(IDC_REMEMBER, c.rememberChecked);
            if (c.escape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.close();
        });
        int result = dlg.DoModal();
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(iniValue(dir.file("faldrane.ini"), "config", "savelist"), c.expected);
    }
}

} // namespace
} // namespace faldrane::ui::testing

int main(int argc, char** argv) {
    // Listing the tests happens without the test's environment; it needs no display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
