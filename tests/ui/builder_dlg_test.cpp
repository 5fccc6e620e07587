// The dialog logic driven through the fake control layer: start-up, list commands, the
// editor's show and commit rules, the size limit, the remembered list and both builds.
#include "fake_controls.h"
#include "ui_fixture.h"

#include "ui/builder_app.h"
#include "ui/builder_dlg.h"
#include "ui/resource_ids.h"
#include "support/file_size_limit.h"
#include "support/memory_limit.h"

#include "core/path_text.h"
#include "core/rom_probe.h"
#include "store/private_profile.h"
#include "store/settings_database.h"

#ifdef FALDRANE_HAVE_ZIP
#include "core/rom_archive.h"
#include "zip/zip_archive.h"
#include "support/zip_writer.h"
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
#include <malloc.h>
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace faldrane::ui::testing {
namespace {

namespace fs = std::filesystem;

// The text controls that are empty when no game is selected. The file name and size are among them
// although they are missing from the enabled list below, since they show text but are not switched
// with the selection here.
constexpr int kEditorFields[] = {IDC_TITLE, IDC_FILENAME, IDC_GAMESIZE, IDC_SCROLLADDR, IDC_SCROLLADDR2,
                                 IDC_SCALE, IDC_OFFSET,   IDC_MORE,     IDC_EXTRA};
// The controls that are enabled exactly when a game is shown. The second scroll address and the
// PAL box are left out: the address follows the "difference" box, and PAL stays disabled even with
// a game, so the tests look at these two on their own.
constexpr int kEditorEnabled[] = {IDC_TITLE, IDC_SCROLLADDR, IDC_SCALE,  IDC_OFFSET,
                                  IDC_MORE,  IDC_EXTRA,      IDC_MODE21, IDC_SRAM,
                                  IDC_16BIT, IDC_DIFFERENCE, IDC_SAVE,   IDC_QUICKBUILD};
constexpr int kChecks[] = {IDC_MODE21, IDC_SRAM, IDC_PAL, IDC_16BIT, IDC_DIFFERENCE};

// Reads the file from the disk again at each call, so it shows what the dialog has really written
// by then. A key that is not there gives "<missing>", which a test can tell from a key with an
// empty value.
std::string iniValue(const std::string& iniPath, const char* section, const char* key) {
    return profileLookup(readFileText(iniPath), section, key, "<missing>");
}

// Holds one dialog together with the fake controls it drives, a start-up folder and small built-in
// pieces. A test prepares files, calls start(), acts through the fake and the dialog's handlers,
// and then compares the controls, the entries and the files on disk. Tests that look at a
// following start build a second dialog over the same folder.
class DialogTest : public ::testing::Test {
  protected:
    // Small pieces of our own: 24 bytes ahead of the games.
    DialogTest() : m_pieces(8, 4, 4, 4, 4) {}

    const ArchiveReader* archives = nullptr; // the reader start() hands the dialog

    void start() { start(m_pieces.pieces()); }
    // Replaces the dialog but not the fake controls, so a test that starts again with clean
    // controls assigns a new FakeControls first. The archive reader is read here, so it has to be
    // set before the call. The ASSERT returns from this helper alone, not from the test that
    // called it.
    void start(const BuiltinPieces& pieces) {
        dlg = std::make_unique<CBuilderDlg>(fake, DialogOptions{&pieces, dir.str(), archives});
        ASSERT_TRUE(dlg->OnInitDialog());
    }

    // A ROM file in folder `sub` of the start-up folder (created when missing).
    std::string rom(const std::string& name, uint64_t size = 256, uint32_t seed = 0,
                    const std::string& sub = "roms") {
        fs::create_directories(fs::path(dir.str()) / sub);
        std::string path = (fs::path(dir.str()) / sub / name).string();
        // Seed 0 means that the bytes follow from the name: "a.smc" and "b.smc" get different data
        // and so different CRCs, the key under which the database keeps settings, while writing
        // "a.smc" again in the same run gives the same game. Tests that need equal or chosen data
        // pass a seed.
        writeRom(path, size, seed ? seed : static_cast<uint32_t>(std::hash<std::string>{}(name)));
        return path;
    }
    std::string romFolder(const std::string& sub = "roms") const {
        return (fs::path(dir.str()) / sub).string();
    }

    void addFiles(const std::string& folder, std::vector<std::string> names) {
        // The reply is queued first because OnAddFiles asks the fake dialog and goes on with its
        // answer within the one call.
        fake.openReplies.push_back(OpenFilesResult{folder, std::move(names)});
        dlg->OnAddFiles();
    }
    // Adds the named files (created with default sizes) in one dialog selection.
    void addNew(const std::vector<std::string>& names) {
        for (const std::string& n : names)
            rom(n);
        addFiles(romFolder(), names);
    }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (const auto& r : fake.rows)
            texts.push_back(r.text);
        return texts;
    }
    std::string titleAt(int row) const { return std::string(dlg->entryAt(row)->settings.titleText()); }
    // Does what a click does: the control's selection changes first, then the dialog is told. By
    // then the control already names the new row, so the dialog has to commit the editor into the
    // row it remembers itself.
    void select(int row) {
        fake.curSel = row;
        dlg->OnSelChangeGameList();
    }
    // Every row's text is the row text of the entry it carries.
    void expectRowsMatchEntries() {
        for (const auto& row : fake.rows) {
            // The row's data is dereferenced on the next line, so a null one ends the helper here.
            ASSERT_NE(row.data, nullptr);
            EXPECT_EQ(listRowText(*static_cast<const GameEntry*>(row.data)), row.text);
        }
    }
    // The state of the editor with nothing selected: no text, nothing enabled and no box checked.
    // The two controls missing from the enabled list are looked at separately.
    void expectEditorEmpty() {
        for (int id : kEditorFields)
            EXPECT_EQ(fake.getText(id), "") << "control " << id;
        for (int id : kEditorEnabled)
            EXPECT_FALSE(fake.isEnabled(id)) << "control " << id;
        EXPECT_FALSE(fake.isEnabled(IDC_SCROLLADDR2));
        EXPECT_FALSE(fake.isEnabled(IDC_PAL));
        for (int id : kChecks)
            EXPECT_FALSE(fake.getCheck(id)) << "control " << id;
    }

    // The order of these members matters when they are destroyed, which runs backwards: the dialog
    // goes first, while the controls and pieces it was given still exist, and the folder with all
    // its files goes last.
    TempFolder dir;
    OwnPieces m_pieces;
    FakeControls fake;
    std::unique_ptr<CBuilderDlg> dlg;
};

// ---- Start-up ---------------------------------------------------------------------------

TEST_F(DialogTest, FirstStartInAnEmptyFolder) {
    // These sizes add up to 332,360 + 23,204 + 440 + 2,632 + 32 = 358,668 bytes, the total of an
    // empty list. Divided by 1,024 that is 350.26, shown rounded down as "350k".
    OwnPieces realSizes(332360, 23204, 440, 2632, 32);
    start(realSizes.pieces());
    EXPECT_EQ(fake.windowText, "Faldrane");
    EXPECT_EQ(fake.listCount(), 0);
    EXPECT_EQ(dlg->selected(), -1);
    EXPECT_TRUE(fake.getCheck(IDC_REMEMBER));
    EXPECT_EQ(dlg->totalBytes(), 358668);
    EXPECT_EQ(fake.getText(IDC_TOTAL), "350k");
    expectEditorEmpty();
    // The title field takes 31 characters, which together with a closing zero fill the 32 bytes
    // ahead of the ROM size in a game's header in the image.
    EXPECT_EQ(fake.control(IDC_TITLE).limit, 31);
    EXPECT_EQ(dlg->startDir(), dir.str());
    EXPECT_EQ(dlg->configPath(), dir.file("faldrane.ini"));
    EXPECT_EQ(dlg->databasePath(), dir.file("faldrane.dat"));
    // Start-up writes nothing.
    EXPECT_FALSE(fs::exists(dir.file("faldrane.ini")));
    EXPECT_FALSE(fs::exists(dir.file("faldrane.dat")));
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(DialogTest, StartsInTheCurrentFolderWhenNoneIsGiven) {
    // The current folder belongs to the whole process, so it is put back right after the dialog
    // has started and before the checks. Were it left changed, later tests would run inside a
    // folder that this test removes at its end.
    fs::path before = fs::current_path();
    fs::current_path(dir.str());
    CBuilderDlg current(fake, DialogOptions{&m_pieces.pieces(), ""});
    current.OnInitDialog();
    fs::current_path(before);
    // Both sides are made canonical because the system may name the current folder by another
    // spelling than the one it was entered with.
    EXPECT_EQ(fs::canonical(current.startDir()), fs::canonical(dir.str()));
    EXPECT_EQ(current.configPath(), joinPath(current.startDir(), "faldrane.ini"));
}

TEST_F(DialogTest, SaveListZeroUnchecksRememberAndSkipsTheListButLoadsTheDatabase) {
    std::string a = rom("a.smc");
    // The list names a ROM that exists and could be loaded, so an empty list after the start can
    // come from "savelist=0" alone. The key governs the list, not the database, whose record has
    // to be found all the same.
    writeFile(dir.file("faldrane.ini"), "[config]\nsavelist=0\n[romlist]\ncount=1\n0=" + a + "\n");
    SettingsDatabase db;
    GameSettings known;
    known.setTitle("Known");
    known.crc = 0x12345678;
    db.Store(known);
    ASSERT_TRUE(db.Save(dir.file("faldrane.dat")));

    start();
    EXPECT_FALSE(fake.getCheck(IDC_REMEMBER));
    EXPECT_EQ(fake.listCount(), 0);
    ASSERT_NE(dlg->database().Find(0x12345678), nullptr);
    EXPECT_EQ(dlg->database().Find(0x12345678)->titleText(), "Known");
}

TEST_F(DialogTest, EnterDoesNothingAndEscEndsWithoutWritingSaveList) {
    start();
    addNew({"a.smc"});
    // Typed but not committed, so that the entry's offset shows whether Enter took the editor's
    // fields. It must still be 0 afterwards, and no close may have been posted.
    fake.type(IDC_OFFSET, "77");
    EXPECT_TRUE(dlg->OnCommand(IDOK));
    EXPECT_FALSE(fake.endResult.has_value());
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, 0); // nothing committed
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_FALSE(dlg->OnCommand(IDC_SORT)); // other commands go to the default handling

    // Adding the game has already written "romdir" into this file. It is removed so that its mere
    // presence would show that Esc wrote something.
    fs::remove(dir.file("faldrane.ini"));
    EXPECT_TRUE(dlg->OnCommand(IDCANCEL));
    EXPECT_EQ(fake.endResult, IDCANCEL);
    EXPECT_FALSE(fs::exists(dir.file("faldrane.ini")));
}

TEST_F(DialogTest, CloseWritesSaveListAsTheBoxShows) {
    // The box is set by hand on both passes, so the second one also shows that a stored "1" is
    // overwritten by "0".
    for (bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        start();
        fake.setCheck(IDC_REMEMBER, checked);
        // The same fake serves both passes; without the reset the result of the first close would
        // satisfy the check of the second.
        fake.endResult.reset();
        dlg->OnClose();
        EXPECT_EQ(fake.endResult, IDCANCEL);
        EXPECT_EQ(iniValue(dlg->configPath(), "config", "savelist"), checked ? "1" : "0");
    }
}

// Closing without a build keeps the run's work: the edits, even those no focus change took,
// go into "faldrane.dat" by the same merging save a build does, and with "Remember list" checked
// the list into "faldrane.ini"; the next start has them back.
TEST_F(DialogTest, ClosingKeepsTheEditsAndTheList) {
    start();
    addNew({"a.smc", "b.smc", "c.smc"});
    select(1);
    fake.type(IDC_TITLE, "Bee Deluxe"); // typed, not yet taken
    fake.setCheck(IDC_SRAM, true);
    fake.type(IDC_OFFSET, "-8");
    // Another program saved the database meanwhile: its record stays.
    writeFile(dir.file("faldrane.dat"), "12345678|Other|0|0|0|0|0|0\n");
    // The close has to commit the editor first, as no focus change came after the typing, and then
    // merge the run's records into the file as it is now, not as it was at the start.
    dlg->OnClose();
    EXPECT_EQ(fake.endResult, IDCANCEL);
    EXPECT_TRUE(fake.messages.empty());
    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(dlg->databasePath()));
    // The three games of this run and the record that the other program wrote in between. A plain
    // overwrite would leave three.
    EXPECT_EQ(saved.size(), 4u);
    EXPECT_NE(saved.Find(0x12345678), nullptr);
    const GameSettings* bee = saved.Find(dlg->entryAt(1)->settings.crc);
    ASSERT_NE(bee, nullptr);
    EXPECT_EQ(bee->titleText(), "Bee Deluxe");
    EXPECT_EQ(bee->flags & FLAG_SRAM, FLAG_SRAM);
    EXPECT_EQ(bee->scrollOffset, -8);
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "3");

    // A second dialog with its own controls stands for the next start of the program: what it
    // shows can only have come from the two files.
    FakeControls next;
    CBuilderDlg again(next, DialogOptions{&m_pieces.pieces(), dir.str()});
    again.OnInitDialog();
    // The second row carries the edited title, which comes from the database: the list stores
    // paths, and the file is still called "b.smc".
    EXPECT_EQ(std::vector<std::string>({next.rows[0].text, next.rows[1].text, next.rows[2].text}),
              (std::vector<std::string>{"  a", "  Bee Deluxe", "  c"}));
    EXPECT_TRUE(next.messages.empty());
}

TEST_F(DialogTest, ClosingWithRememberOffKeepsTheRememberedListAndAnEmptyRunWritesNoDatabase) {
    start();
    dlg->OnClose();
    EXPECT_FALSE(fs::exists(dlg->databasePath())); // nothing to keep
    // With the box checked even an empty list is recorded, as a count of 0.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "0");

    // Replaces the whole file, so "savelist" is gone as well and the next start checks the box by
    // default. That is why the test has to uncheck it by hand below.
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=1\n0=/old/game.smc\n");
    fake = FakeControls();
    start();
    fake.setCheck(IDC_REMEMBER, false);
    addNew({"a.smc"});
    dlg->OnClose();
    // The list in the file stays exactly as it was, although this run held another game. The box
    // governs the list and its own key; the settings of the added game go into the database either
    // way.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "0"), "/old/game.smc");
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "savelist"), "0");
    EXPECT_TRUE(fs::exists(dlg->databasePath()));
}

TEST(BuilderApp, RunsTheDialogOnceAndReturnsFalse) {
    TempFolder dir;
    OwnPieces pieces(8, 4, 4, 4, 4);
    FakeControls fake;
    CBuilderApp app(fake, DialogOptions{&pieces.pieces(), dir.str()});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(fake.modalRuns, 1);
    EXPECT_EQ(fake.windowText, "Faldrane"); // OnInitDialog ran inside the modal run
}

// ---- Adding -----------------------------------------------------------------------------

TEST_F(DialogTest, AddingThreeFilesInOneSelection) {
    start();
    // The names are deliberately out of order: the rows have to follow the selection and not the
    // alphabet, and the first row, "c", becomes the selected one.
    addNew({"c.smc", "a.smc", "b.smc"});
    // The ASSERT guards the index below; the vector would be read past its end if the dialog had
    // asked for nothing.
    ASSERT_EQ(fake.openRequests.size(), 1u);
    const OpenFilesRequest& req = fake.openRequests[0];
    EXPECT_EQ(req.title, "Add files...");
    ASSERT_EQ(req.filters.size(), 3u);
    EXPECT_EQ(req.filters[0].label, "SNES ROMs");
    EXPECT_EQ(req.filters[0].pattern, "*.smc;*.sfc;*.swc;*.fig;*.zip");
    EXPECT_EQ(req.filters[1].pattern, "*.SMC");
    EXPECT_EQ(req.filters[2].pattern, "*.*");
    EXPECT_EQ(req.filterIndex, 0u);
    EXPECT_EQ(req.initialDir, "."); // no "romdir" yet

    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  c", "  a", "  b"}));
    EXPECT_EQ(fake.curSel, 0);
    EXPECT_EQ(dlg->selected(), 0);
    EXPECT_EQ(fake.getText(IDC_TITLE), "c");
    EXPECT_EQ(fake.getText(IDC_FILENAME), "c.smc");
    EXPECT_TRUE(fake.isEnabled(IDC_SAVE));
    EXPECT_TRUE(fake.isEnabled(IDC_QUICKBUILD));
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
    // One selection shares one folder text.
    EXPECT_EQ(dlg->entryAt(0)->folder, dlg->entryAt(2)->folder);
    // Every added game has its block in the database at once.
    EXPECT_EQ(dlg->database().size(), 3u);

    // The next dialog starts in that folder.
    addFiles(romFolder(), {});
    EXPECT_EQ(fake.openRequests.back().initialDir, romFolder());
}

TEST_F(DialogTest, TheOpenDialogShowsTheFilterChosenLast) {
    start();
    rom("a.smc");
    // The third member of the reply is the filter that was chosen in the dialog, counted from 0: 2
    // is "*.*".
    fake.openReplies.push_back(OpenFilesResult{romFolder(), {"a.smc"}, 2});
    dlg->OnAddFiles();
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romfilter"), "2");
    fake.openReplies.push_back(std::nullopt);
    dlg->OnAddFiles();
    EXPECT_EQ(fake.openRequests.back().filterIndex, 2u);
    // A cancelled dialog keeps the filter; a value that names no filter shows the first.
    WritePrivateProfileStringA("config", "romfilter", "7", dlg->configPath().c_str());
    // The stored 7 lies past the three filters, whose indexes run from 0 to 2, so the request has
    // to fall back to 0 instead of handing on an index that names nothing.
    dlg->OnAddFiles();
    EXPECT_EQ(fake.openRequests.back().filterIndex, 0u);
}

TEST_F(DialogTest, AddingWhileSelectedKeepsSelectionAndEditor) {
    start();
    addNew({"a.smc", "b.smc"});
    select(1);
    // Adding must neither commit this edit nor fill the editor again from the entry, since either
    // would disturb someone who is in the middle of typing.
    fake.type(IDC_OFFSET, "5"); // an edit not yet taken
    addNew({"c.smc"});
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  b", "  c"}));
    EXPECT_EQ(fake.curSel, 1);
    EXPECT_EQ(dlg->selected(), 1);
    EXPECT_EQ(fake.getText(IDC_OFFSET), "5");
    EXPECT_EQ(fake.getText(IDC_TITLE), "b");
}

// A cancelled dialog leaves no trace, not even the configuration file. A selection in which no
// file could be opened is different: it still records its folder, as a test further down shows.
TEST_F(DialogTest, CancelledOrEmptySelectionAddsAndWritesNothing) {
    start();
    fake.openReplies.push_back(std::nullopt);
    dlg->OnAddFiles();
    EXPECT_EQ(fake.listCount(), 0);
    EXPECT_FALSE(fs::exists(dlg->configPath()));
}

// No buffer of the window bounds a selection: 2,000 files, and a name longer than the
// 16,384 bytes that one platform's dialog once held, are all added, in order.
TEST_F(DialogTest, ASelectionOfAnyLengthIsAddedWhole) {
    start();
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        char name[32];
        // The four digits keep the order of the names the same as the order of the numbers. The
        // longest result, "game 1999.smc", takes 13 characters and a closing zero of the 32 bytes.
        std::snprintf(name, sizeof name, "game %04d.smc", i);
        names.push_back(name);
    }
    for (const std::string& n : names)
        rom(n, 8);
    std::string longName(20000, 'x'); // names no file: passed over, not a reason to refuse
    std::vector<std::string> chosen = names;
    // The name that opens no file goes into the middle, so games are added both before and after
    // it. As it makes no row, row 1000 is still "game 1000.smc".
    chosen.insert(chosen.begin() + 1000, longName);
    addFiles(romFolder(), chosen);
    ASSERT_EQ(fake.listCount(), 2000);
    EXPECT_EQ(dlg->entryAt(0)->fileName, "game 0000.smc");
    EXPECT_EQ(dlg->entryAt(1000)->fileName, "game 1000.smc");
    EXPECT_EQ(dlg->entryAt(1999)->fileName, "game 1999.smc");
    // The 24 bytes of the pieces and, for each game, its 8 bytes of ROM and the 68 that the
    // estimate adds for every game: 24 + 2,000 x 76 = 152,024.
    EXPECT_EQ(dlg->totalBytes(), 24 + 2000 * (8 + 68));
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total (2000 games)");
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
    // The add reported its progress file by file, and closed it.
    EXPECT_EQ(fake.progressTitle, "Adding files...");
    // The progress counts the files chosen and not the games added, so the name that was passed
    // over is included.
    EXPECT_EQ(fake.progressCount, 2001);
    EXPECT_EQ(fake.progressSteps, chosen);
    EXPECT_EQ(fake.progressDepth, 0);
}

TEST_F(DialogTest, UnreadableFilesArePassedOverSilently) {
    start();
    rom("a.smc");
    rom("c.smc");
    // A folder with the ending of a ROM: it exists under that name, so the look for the file alone
    // is not enough to turn it away.
    fs::create_directories(fs::path(romFolder()) / "folder.smc");
    addFiles(romFolder(), {"a.smc", "missing.smc", "folder.smc", "c.smc"});
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  c"}));
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
}

TEST_F(DialogTest, NothingOpenedStillWritesRomDir) {
    start();
    // No ROM file is made here, so the folder has to be created by hand.
    fs::create_directories(romFolder());
    addFiles(romFolder(), {"missing.smc"});
    EXPECT_EQ(fake.listCount(), 0);
    EXPECT_EQ(dlg->selected(), -1);
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
}

TEST_F(DialogTest, TotalFollowsAddingAndRemoving) {
    // The real sizes give a starting total of 358,668 bytes. Each game brings 1,048,576 + 68,
    // which makes 1,407,312 bytes or 1,374k after rounding down.
    OwnPieces realSizes(332360, 23204, 440, 2632, 32);
    start(realSizes.pieces());
    struct Case {
        const char* name;
        uint64_t fileSize;
    } cases[] = {{"plain.smc", 1048576}, {"copier.smc", 1049088}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rom(c.name, c.fileSize);
        addFiles(romFolder(), {c.name});
        EXPECT_EQ(dlg->totalBytes(), 1407312);
        EXPECT_EQ(fake.getText(IDC_TOTAL), "1374k");
        EXPECT_EQ(fake.getText(IDC_GAMESIZE), "1024k");
        // Removing has to take away exactly what adding put on, the 68 bytes included; otherwise
        // the second pass would start from a wrong total.
        dlg->OnRemove();
        EXPECT_EQ(dlg->totalBytes(), 358668);
        EXPECT_EQ(fake.getText(IDC_TOTAL), "350k");
    }
}

TEST_F(DialogTest, TotalLabelCountsTheGames) {
    start();
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total");
    addNew({"a.smc"});
    // One game takes the singular, and an empty list shows no count at all, after the last removal
    // as at the start.
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total (1 game)");
    addNew({"b.smc", "c.smc"});
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total (3 games)");
    dlg->OnRemove();
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total (2 games)");
    dlg->OnRemove();
    dlg->OnRemove();
    EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total");
}

// A cancel in the progress of an add stops it before the file then shown: the games added
// so far stay, with their total and selection, and "romdir" is written as after any add.
TEST_F(DialogTest, CancellingAnAddKeepsTheGamesAddedSoFar) {
    enum class Command { AddFiles, Drop, Restore };
    for (Command command : {Command::AddFiles, Command::Drop, Command::Restore}) {
        SCOPED_TRACE(static_cast<int>(command));
        fake = FakeControls();
        // The passes before this one left "romdir" here. Without the removal its value could
        // satisfy the check below although the cancelled add had written nothing.
        fs::remove(dir.file("faldrane.ini"));
        std::vector<std::string> names = {"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"};
        std::vector<std::string> paths;
        for (const std::string& n : names)
            paths.push_back(rom(n));
        // Set before start(), because the restored list is added while the dialog initialises. The
        // cancel comes while "c.smc" is shown, so two games are in and the third has been
        // announced but not added.
        fake.cancelAfterSteps = 3; // cancelled while the third file is shown
        if (command == Command::Restore) {
            std::string ini = "[romlist]\ncount=5\n";
            for (size_t i = 0; i < paths.size(); ++i)
                ini += std::to_string(i) + "=" + paths[i] + "\n";
            writeFile(dir.file("faldrane.ini"), ini);
        }
        start();
        if (command == Command::AddFiles) addFiles(romFolder(), names);
        if (command == Command::Drop) dlg->OnDropFiles(paths);
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  b"}));
        EXPECT_EQ(fake.progressSteps, (std::vector<std::string>{"a.smc", "b.smc", "c.smc"}));
        EXPECT_EQ(fake.progressCount, 5);
        EXPECT_EQ(fake.progressDepth, 0);
        // Two games of 256 bytes: 24 + 2 x (256 + 68) = 672.
        EXPECT_EQ(dlg->totalBytes(), 24 + 2 * (256 + 68));
        EXPECT_EQ(fake.getText(IDC_TOTALLABEL), "Total (2 games)");
        EXPECT_EQ(dlg->selected(), 0);
        EXPECT_EQ(fake.getText(IDC_TITLE), "a");
        if (command != Command::Restore) {
            EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());
        } else {
            // The games the cancel left out stay remembered, in their places, through a close.
            EXPECT_TRUE(fake.messages.empty());
            // The file has to name all five games again after the close, although only two of them
            // have rows.
            dlg->OnClose();
            EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "5");
            for (size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(iniValue(dlg->configPath(), "romlist", std::to_string(i).c_str()), paths[i]);
        }
    }
}

// ---- Dropping ---------------------------------------------------------------------------

TEST_F(DialogTest, DroppedFilesComeFromTheirOwnFolders) {
    start();
    // Each file has a seed of its own, so the three are different games and no message about
    // duplicates can come up.
    std::string a = rom("a.smc", 256, 1, "one");
    std::string b = rom("b.smc", 256, 2, "two");
    std::string c = rom("c.smc", 256, 3, "two");
    dlg->OnDropFiles({a, b, c});
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  b", "  c"}));
    EXPECT_EQ(*dlg->entryAt(0)->folder, romFolder("one"));
    EXPECT_EQ(*dlg->entryAt(1)->folder, romFolder("two"));
    // Compares the shared folder objects and not their text: games dropped from the same folder
    // share one, as games of one selection in the open dialog do.
    EXPECT_EQ(dlg->entryAt(1)->folder, dlg->entryAt(2)->folder);
    EXPECT_EQ(dlg->entryAt(0)->path(), a);
    // A drop can span several folders; the first path decides which one is remembered.
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder("one"));
    EXPECT_EQ(dlg->selected(), 0);
}

TEST_F(DialogTest, ADroppedFolderAddsTheRomsInsideInNameOrder) {
    start();
    // The names mix upper and lower case, and the files lie at two levels, so neither a plain byte
    // order nor an order of files first and folders later would give the rows expected below.
    rom("Zeta.smc", 256, 1, "col");
    rom("alpha.sfc", 256, 2, "col/Sub");
    rom("Beta.smc", 256, 3, "col");
    rom("game.fig", 256, 4, "col/sub b");
    writeFile((fs::path(romFolder("col")) / "readme.txt").string(), "about these games");
    writeFile((fs::path(romFolder("col")) / "empty.smc").string(), "");
    fs::create_directories(fs::path(romFolder("col")) / "nothing here");
    dlg->OnDropFiles({romFolder("col")});
    // By path without regard to case; files that are not ROMs are skipped without a word.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  Beta", "  alpha", "  game", "  Zeta"}));
    EXPECT_EQ(*dlg->entryAt(1)->folder, (fs::path(romFolder("col")) / "Sub").string());
    EXPECT_TRUE(fake.messages.empty());
    // "romdir" is the folder of the dropped path, as for a dropped file.
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), dir.str());
    // An empty folder adds nothing and still writes "romdir".
    dlg->OnDropFiles({(fs::path(romFolder("col")) / "nothing here").string()});
    EXPECT_EQ(fake.listCount(), 4);
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder("col"));
}

TEST_F(DialogTest, FilesThatAreNotRomsAreLeftOutAndNamedInOneMessage) {
    start();
    std::string game = rom("game.smc");
    std::string text = (fs::path(romFolder()) / "notes.txt").string();
    std::string empty = (fs::path(romFolder()) / "empty.smc").string();
    std::string header = (fs::path(romFolder()) / "header only.smc").string();
    writeFile(text, "not a rom at all");
    writeFile(empty, "");
    // The 510 bytes are padded to a multiple of 4, which makes 512, the length of a copier header.
    // Nothing is left behind it that could be a game.
    writeFile(header, std::string(510, 'h'));
    std::string odd = rom("small.unusual", 16); // any other file is still taken

    // The files are dropped one by one here, so each one refused is named. The same text file met
    // inside a dropped folder is passed over without a word.
    dlg->OnDropFiles({text, game, empty, header, odd});
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  game", "  small"}));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "These files are not SNES ROMs and were left out:\n\n"
                                     "notes.txt (text file)\nempty.smc (empty file)\n"
                                     "header only.smc (nothing behind its copier header)");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
    // The message comes after the add: the rows and "romdir" are in place when it shows.
    EXPECT_EQ(fake.events.back(), "message:" + fake.messages[0].text);
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), romFolder());

    // The open dialog's selection is judged the same way.
    writeFile((fs::path(romFolder()) / "cover.PNG").string(), "png bytes");
    // "game.smc" is in the list already, so the one message has two parts: what was left out, and
    // what was added a second time. The third row shows that a duplicate is still added.
    addFiles(romFolder(), {"cover.PNG", "game.smc"});
    EXPECT_EQ(fake.listCount(), 3);
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].text,
              "These files are not SNES ROMs and were left out:\n\ncover.PNG (picture)\n\n"
              "These games are in the list more than once, with the same data (they "
              "stay added):\n\ngame.smc (the same as row 1, game)");

    // A long list names twenty and counts the rest.
    std::vector<std::string> many;
    // Of the 23 files, n0 to n19 are named and the last three are counted. Looking for "n20.nfo"
    // makes sure that the list really stops at twenty.
    for (int i = 0; i < 23; ++i) {
        many.push_back((fs::path(romFolder()) / ("n" + std::to_string(i) + ".nfo")).string());
        writeFile(many.back(), "nfo");
    }
    dlg->OnDropFiles(many);
    ASSERT_EQ(fake.messages.size(), 3u);
    EXPECT_NE(fake.messages[2].text.find("\nn19.nfo (text file)\n(and 3 more)"), std::string::npos)
        << fake.messages[2].text;
    EXPECT_EQ(fake.messages[2].text.find("n20.nfo"), std::string::npos);
}

// A collection as it comes: the archives a folder walk cannot open, the parts of a split ROM and
// the same game twice are named in the one message after the add; the duplicates stay added.
TEST_F(DialogTest, ArchivesSplitPartsAndDuplicatesAreNamedAfterTheAdd) {
    start();
    rom("Alpha.smc", 256, 1, "col");
    rom("Alpha copy.sfc", 256, 1, "col"); // the same data
    // The two parts carry different data, so it is their numbered names that mark them as a split
    // ROM. "lone.1" has the same kind of name but no second part, and is added as a game.
    rom("big.1", 256, 2, "col");
    rom("big.2", 256, 3, "col");
    rom("lone.1", 256, 4, "col"); // one numbered file alone is a game
    writeFile((fs::path(romFolder("col")) / "pack.7z").string(), "7z bytes");
    writeFile((fs::path(romFolder("col")) / "sub.gz").string(), "gz bytes");
    writeFile((fs::path(romFolder("col")) / "notes.txt").string(), "still passed over without a word");
    dlg->OnDropFiles({romFolder("col")});
    // The second copy finds the first one's settings stored, its title among them.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  Alpha copy", "  Alpha copy", "  lone"}));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "These files are not SNES ROMs and were left out:\n\n"
                                     "pack.7z (7-Zip archive)\nsub.gz (gzip file)\n"
                                     "big.1 (part of a split ROM)\nbig.2 (part of a split ROM)\n\n"
                                     "These games are in the list more than once, with the same data (they "
                                     "stay added):\n\nAlpha.smc (the same as row 1, Alpha copy)");
    // Chosen in the open dialog, the parts are told apart the same way.
    addFiles(romFolder("col"), {"big.1", "big.2"});
    EXPECT_EQ(fake.listCount(), 3);
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].text, "These files are not SNES ROMs and were left out:\n\n"
                                     "big.1 (part of a split ROM)\nbig.2 (part of a split ROM)");
}

#ifdef FALDRANE_HAVE_ZIP
// Zip archives dropped, chosen in the open dialog and remembered: each ROM inside is a game of
// its own, named by the archive and the member; an archive that cannot be read adds nothing.
TEST_F(DialogTest, ZipArchivesGiveTheirRomsAndComeBackFromTheRememberedList) {
    // The reader has to be handed over before start(), which passes it on to the dialog.
    const ZipReader zip;
    archives = &zip;
    start();
    // The second ROM is not a multiple of 4 long: its 65,538 bytes are counted as 65,540 in the
    // ROM size, while the CRC is taken over the bytes as they are, without the padding.
    std::vector<uint8_t> b(32768, 0x42), a(65536 + 2, 0x41); // no copier header; a padded by 2
    fs::create_directories(romFolder());
    const std::string set = (fs::path(romFolder()) / "set.zip").string();
    // One member is deflated and the other is stored and lies in a folder inside the archive, so
    // both methods and a member path with a slash are read. The text file among them is passed
    // over and named nowhere.
    test::writeZip(set, {{"B Game.smc", b}, {"notes.txt", {1, 2}}, {"sub/A Game.sfc", a, 0}});
    const std::string bad = (fs::path(romFolder()) / "bad.zip").string();
    writeFile(bad, "PK\x03\x04 and nothing more");
    // A whole directory, but a member whose data are damaged.
    const std::string broken = (fs::path(romFolder()) / "broken.zip").string();
    test::writeZip(broken, {{"game.smc", std::vector<uint8_t>(20000, 7), 0}});
    std::string brokenBytes = readFileText(broken);
    // A local header of 30 bytes and a name of 8 put the data at offset 38, and the changed byte
    // lies 100 into them. The member is stored, so nothing fails to unpack; the damage shows when
    // the data are compared with the CRC.
    brokenBytes[30 + 8 + 100] ^= 0x55;
    writeFile(broken, brokenBytes);
    dlg->OnDropFiles({set, bad, broken});
    // The rows follow the order of the members in the archive, not the alphabet.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  B Game", "  A Game"}));
    EXPECT_EQ(*dlg->entryAt(1)->folder, romFolder());
    EXPECT_EQ(dlg->entryAt(1)->fileName, memberPath("set.zip", "sub/A Game.sfc"));
    EXPECT_EQ(fake.getText(IDC_FILENAME), memberPath("set.zip", "B Game.smc"));
    EXPECT_EQ(dlg->entryAt(1)->settings.romSize, 65536u + 4);
    EXPECT_EQ(dlg->entryAt(1)->settings.crc, test::referenceCrc(a));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "These could not be read and were left out:\n\n" + bad +
                                         ": not a zip archive, or a damaged one\n" + broken +
                                         ": game.smc: damaged, cannot be unpacked");
    // Chosen in the open dialog, the archive gives the same games, from the dialog's folder;
    // they are in the list twice now, which the message says.
    addFiles(romFolder(), {"set.zip"});
    EXPECT_EQ(fake.listCount(), 4);
    EXPECT_EQ(dlg->entryAt(3)->fileName, memberPath("set.zip", "sub/A Game.sfc"));
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].text,
              "These games are in the list more than once, with the same data (they stay "
              "added):\n\nB Game.smc (the same as row 1, B Game)\nA Game.sfc (the same as "
              "row 2, A Game)");

    // The remembered list holds each member's path, which the next start reads from the archive.
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=2\n0=" + memberPath(set, "sub/A Game.sfc") +
                                            "\n1=" + memberPath(set, "B Game.smc") + "\n");
    FakeControls next;
    CBuilderDlg again(next, DialogOptions{&m_pieces.pieces(), dir.str(), &zip});
    again.OnInitDialog();
    ASSERT_EQ(next.listCount(), 2);
    EXPECT_EQ(next.rows[0].text, "  A Game");
    EXPECT_EQ(next.rows[1].text, "  B Game");
    EXPECT_EQ(again.entryAt(0)->path(), memberPath(set, "sub/A Game.sfc"));
    EXPECT_EQ(again.entryAt(0)->member, "sub/A Game.sfc");
    EXPECT_TRUE(next.messages.empty());
}

// A member's name never leads out of its archive: an archive whose names would is left out
// and named, and a remembered path that climbs out of an archive restores nothing from the disk.
TEST_F(DialogTest, ArchiveMembersNeverLeadToFilesOutsideTheirArchive) {
    const ZipReader zip;
    archives = &zip;
    start();
    // A real ROM beside the archives: a member path followed out of its archive could find a game
    // here, so a wrongly restored row would show up in the list.
    const std::string secret = rom("secret.smc", 4096, 1);
    const std::string evil = (fs::path(romFolder()) / "evil.zip").string();
    test::writeZip(evil, {{"Game.smc", std::vector<uint8_t>(4096, 2)}, {"../secret.smc", {1, 2, 3, 4}}});
    const std::string set = (fs::path(romFolder()) / "set.zip").string();
    test::writeZip(set, {{"Game.smc", std::vector<uint8_t>(4096, 3)}});
    dlg->OnDropFiles({evil});
    // The harmless member "Game.smc" is not added either: one name that leads outside refuses the
    // whole archive.
    EXPECT_EQ(fake.listCount(), 0);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "These could not be read and were left out:\n\n" + evil +
                                         ": a zip archive with a member named \"../secret.smc\" (a \"..\" "
                                         "folder), which could name a file outside it");

    const std::string climb = memberPath(set, "../secret.smc");
    writeFile(dir.file("faldrane.ini"),
              "[romlist]\ncount=2\n0=" + climb + "\n1=" + memberPath(set, "Game.smc") + "\n");
    FakeControls next;
    CBuilderDlg again(next, DialogOptions{&m_pieces.pieces(), dir.str(), &zip});
    again.OnInitDialog();
    // Here the refusal is for the one remembered path. The other row names a member of the same
    // archive and is restored as usual.
    ASSERT_EQ(next.listCount(), 1);
    EXPECT_EQ(again.entryAt(0)->member, "Game.smc");
    ASSERT_EQ(next.messages.size(), 1u);
    EXPECT_EQ(next.messages[0].text, "These could not be read and were left out:\n\n" + set +
                                         ": no member can be named \"../secret.smc\" (a \"..\" folder)");
    EXPECT_TRUE(fs::exists(secret));
}
#endif

// "Clean titles" shows and sets the "cleantitles" key; checked, games new to the database get
// their titles without dump tags, and stored titles stay.
TEST_F(DialogTest, CleanTitlesTitlesNewGamesWithoutTagsAndKeepsStoredTitles) {
    start();
    EXPECT_FALSE(fake.getCheck(IDC_CLEANTITLES));
    std::string plain = rom("Big Quest (U) [!].smc", 256, 1);
    dlg->OnDropFiles({plain});
    EXPECT_EQ(titleAt(0), "Big Quest (U) [!]"); // the default keeps the name as it is

    // Setting the box alone changes nothing for the dialog; the handler below stands for the
    // click, and it also writes the key at once, without waiting for a close.
    fake.setCheck(IDC_CLEANTITLES, true);
    dlg->OnCleanTitles();
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "cleantitles"), "1");
    // The literal is split because "b" and "e" are hexadecimal digits and would be read as part of
    // the escape. The byte is a U with two dots in Latin-1, and the clean title has a plain "U"
    // for it.
    dlg->OnDropFiles({rom("\xDC"
                          "ber Kart (E) [h1].sfc",
                          256, 2)});
    EXPECT_EQ(titleAt(1), "Uber Kart");
    // A game the database knows keeps its stored title under any rule.
    dlg->OnDropFiles({plain});
    EXPECT_EQ(titleAt(2), "Big Quest (U) [!]");
    // The open dialog follows the box too.
    rom("Sky Tale (Europe) (V1.1).fig", 256, 3);
    addFiles(romFolder(), {"Sky Tale (Europe) (V1.1).fig"});
    EXPECT_EQ(titleAt(3), "Sky Tale");

    // The next start shows the key; unchecked, the key goes back to 0.
    fake = FakeControls();
    start();
    EXPECT_TRUE(fake.getCheck(IDC_CLEANTITLES));
    fake.setCheck(IDC_CLEANTITLES, false);
    dlg->OnCleanTitles();
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "cleantitles"), "0");
}

// ---- Removing ---------------------------------------------------------------------------

TEST_F(DialogTest, RemoveSelectsTheRightRow) {
    struct Case {
        int count;
        int removed;
        int selectedAfter;
        std::vector<std::string> rowsAfter;
    } cases[] = {
        {3, 1, 1, {"  a", "  c"}},
        {3, 2, 1, {"  a", "  b"}},
        {3, 0, 0, {"  b", "  c"}},
        {1, 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        fake = FakeControls();
        start();
        std::vector<std::string> names{"a.smc", "b.smc", "c.smc"};
        names.resize(static_cast<size_t>(c.count));
        addNew(names);
        select(c.removed);
        int64_t before = dlg->totalBytes();
        // Read before the removal, because the entry is no longer in the list afterwards.
        uint32_t romSize = dlg->entryAt(c.removed)->settings.romSize;
        dlg->OnRemove();
        EXPECT_EQ(rowTexts(), c.rowsAfter);
        EXPECT_EQ(fake.curSel, c.selectedAfter);
        EXPECT_EQ(dlg->selected(), c.selectedAfter);
        EXPECT_EQ(dlg->totalBytes(), before - romSize - 68);
        if (c.selectedAfter >= 0)
            EXPECT_EQ(fake.getText(IDC_TITLE), c.rowsAfter[static_cast<size_t>(c.selectedAfter)].substr(2));
        else
            expectEditorEmpty();
        // Removing a game from the list keeps its settings, so adding it again would bring them
        // back.
        EXPECT_EQ(dlg->database().size(), static_cast<size_t>(c.count)); // the block stays
    }
}

TEST_F(DialogTest, RemoveDropsEditsNotYetTaken) {
    start();
    addNew({"a.smc", "b.smc"});
    // The edit belongs to the first row, which goes away. If it were committed after the removal,
    // it would land in "b", which takes over the same row number.
    fake.type(IDC_OFFSET, "99");
    dlg->OnRemove();
    EXPECT_EQ(fake.getText(IDC_OFFSET), "0");
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, 0);
}

TEST_F(DialogTest, RemoveWithoutSelectionDoesNothing) {
    start();
    dlg->OnRemove();
    EXPECT_EQ(dlg->totalBytes(), 24);
    addNew({"a.smc"});
    // The selection is cleared without telling the dialog, so Remove has to notice by itself that
    // the list has none.
    fake.curSel = -1;
    dlg->OnRemove();
    EXPECT_EQ(fake.listCount(), 1);
}

TEST_F(DialogTest, RemovedRowsOwnFolderLeavesTheOtherIntact) {
    std::string a = rom("a.smc");
    std::string b = rom("b.smc");
    // The games are restored from the list and not added in one selection, which would give both
    // of them the same folder object.
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=2\n0=" + a + "\n1=" + b + "\n");
    start();
    ASSERT_EQ(fake.listCount(), 2);
    EXPECT_NE(dlg->entryAt(0)->folder, dlg->entryAt(1)->folder); // each restored row its own copy
    dlg->OnRemove();
    EXPECT_EQ(dlg->entryAt(0)->path(), b);
}

// ---- Moving -----------------------------------------------------------------------------

TEST_F(DialogTest, MovingTheSelectedGame) {
    struct Case {
        int selected;
        int delta;
        bool moves;
    } cases[] = {{2, -1, true}, {2, +1, true}, {0, -1, false}, {4, +1, false}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " by " + std::to_string(c.delta));
        fake = FakeControls();
        start();
        addNew({"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"});
        select(c.selected);
        fake.focus = IDC_GAMELIST;
        std::vector<std::string> before = rowTexts();
        // The pointer identifies the game itself. Comparing it after the move shows that the entry
        // travelled with its text and that the two rows did not merely swap their labels.
        ItemData selectedBefore = fake.rows[static_cast<size_t>(c.selected)].data;
        fake.type(IDC_OFFSET, "42"); // not committed by a move
        // The result is 1 whether a game moved or not, at the ends of the list as well.
        EXPECT_EQ(dlg->OnDeltaPosMove(c.delta), 1);
        int target = c.selected + (c.delta < 0 ? -1 : 1);
        if (c.moves) {
            std::vector<std::string> expected = before;
            std::swap(expected[static_cast<size_t>(c.selected)], expected[static_cast<size_t>(target)]);
            EXPECT_EQ(rowTexts(), expected);
            EXPECT_EQ(fake.curSel, target);
            EXPECT_EQ(dlg->selected(), target);
            // The focus goes to the move control only when something moved; otherwise it stays
            // where it was, on the list.
            EXPECT_EQ(fake.focus, IDC_MOVE);
            expectRowsMatchEntries();
            EXPECT_EQ(fake.rows[static_cast<size_t>(target)].data, selectedBefore); // the same game
        } else {
            EXPECT_EQ(rowTexts(), before);
            EXPECT_EQ(fake.curSel, c.selected);
            EXPECT_EQ(fake.focus, IDC_GAMELIST);
        }
        // The edit is still in the field and not yet in the entry: a move leaves the editor alone,
        // so the text stays with the game it was typed for.
        EXPECT_EQ(fake.getText(IDC_OFFSET), "42");
        EXPECT_EQ(fake.getText(IDC_TITLE), before[static_cast<size_t>(c.selected)].substr(2));
        EXPECT_EQ(dlg->entryAt(dlg->selected())->settings.scrollOffset, 0);
    }
}

// Several selected games move together, a block as one, the gaps kept; at an end of the list
// nothing moves.
TEST_F(DialogTest, SelectedGamesMoveTogether) {
    struct Case {
        std::vector<int> selected; // the last one is the current one
        int delta;
        std::vector<std::string> rowsAfter;
        std::vector<int> selectedAfter;
    } cases[] = {
        {{2, 3}, -1, {"  a", "  c", "  d", "  b", "  e"}, {1, 2}},
        {{1, 3}, -1, {"  b", "  a", "  d", "  c", "  e"}, {0, 2}},
        {{1, 3}, +1, {"  a", "  c", "  b", "  e", "  d"}, {2, 4}},
        {{0, 2}, -1, {"  a", "  b", "  c", "  d", "  e"}, {0, 2}},
        {{3, 4}, +1, {"  a", "  b", "  c", "  d", "  e"}, {3, 4}},
    };
    // In the case {1, 3} by -1, "b" passes "a" and "d" passes "c", which gives b a d c e and the
    // selection {0, 2}. In {0, 2} by -1 the first game is at the top already, so the other one
    // stays as well, although it has room.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected.front()) + " by " + std::to_string(c.delta));
        fake = FakeControls();
        start();
        addNew({"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"});
        select(c.selected.front());
        // Each row added to the selection is reported to the dialog, and the last one reported
        // becomes the current game, whose settings the editor shows.
        for (size_t i = 1; i < c.selected.size(); ++i) {
            fake.addToSelection(c.selected[i]);
            dlg->OnSelChangeGameList();
        }
        // Taken from the last row selected. After the move the dialog's selected row must carry
        // the same pointer, wherever the block has gone.
        ItemData current = fake.rows[static_cast<size_t>(c.selected.back())].data;
        dlg->OnMoveKey(c.delta); // Ctrl+Up, Ctrl+Down
        EXPECT_EQ(rowTexts(), c.rowsAfter);
        EXPECT_EQ(fake.listSelection(), c.selectedAfter);
        EXPECT_EQ(fake.rows[static_cast<size_t>(dlg->selected())].data, current); // the editor's game
        EXPECT_EQ(fake.curSel, dlg->selected());
        expectRowsMatchEntries();
    }
}

TEST_F(DialogTest, SelectedGamesAreRemovedTogether) {
    start();
    addNew({"a.smc", "b.smc", "c.smc", "d.smc", "e.smc"});
    const int64_t before = dlg->totalBytes();
    // Rows 1 and 3 are not neighbours, so removing the first shifts the second. Going by the old
    // row numbers from the top down would take "e" in place of "d".
    select(1);
    fake.addToSelection(3);
    dlg->OnSelChangeGameList();
    EXPECT_EQ(fake.getText(IDC_TITLE), "d");
    dlg->OnDeleteKeyGameList();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  c", "  e"}));
    // Two games of 256 bytes with 68 each: 648 bytes less.
    EXPECT_EQ(dlg->totalBytes(), before - 2 * (256 + 68));
    EXPECT_EQ(fake.listSelection(), std::vector<int>{1}); // the row behind the first one removed
    EXPECT_EQ(fake.getText(IDC_TITLE), "c");
    // The last rows: the new last row is selected.
    select(1);
    fake.addToSelection(2);
    dlg->OnSelChangeGameList();
    dlg->OnRemove();
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"  a"});
    EXPECT_EQ(dlg->selected(), 0);
}

// Enter in the title field takes the title at once, as leaving the field does.
TEST_F(DialogTest, EnterInTheTitleFieldTakesTheTitle) {
    start();
    addNew({"a.smc"});
    fake.type(IDC_TITLE, "Entered");
    // Enter in this field has a handler of its own. The dialog's general Enter command takes no
    // edit.
    dlg->OnEnterTitle();
    EXPECT_EQ(titleAt(0), "Entered");
    EXPECT_EQ(fake.rows[0].text, "  Entered");
    EXPECT_EQ(dlg->database().Find(dlg->entryAt(0)->settings.crc)->titleText(), "Entered");
}

// "Add folder..." adds a folder's ROMs as dropping the folder does.
TEST_F(DialogTest, AddFolderAddsAFolderAsADropDoes) {
    start();
    rom("b.smc", 256, 1, "col/sub");
    rom("a.smc", 256, 2, "col");
    writeFile((fs::path(romFolder("col")) / "pack.7z").string(), "7z");
    // The cancelled request is still recorded by the fake, so its title and first folder can be
    // looked at. With no "romdir" stored yet, the dialog starts at ".".
    fake.folderReplies.push_back(std::nullopt); // cancelled: nothing
    dlg->OnAddFolder();
    EXPECT_EQ(fake.listCount(), 0);
    ASSERT_EQ(fake.folderRequests.size(), 1u);
    EXPECT_EQ(fake.folderRequests[0].title, "Add folder...");
    EXPECT_EQ(fake.folderRequests[0].initialDir, ".");
    fake.folderReplies.push_back(romFolder("col"));
    dlg->OnAddFolder();
    // "a.smc" lies in the folder itself and "b.smc" one level below, so the folder is walked with
    // what is inside it.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  b"}));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text,
              "These files are not SNES ROMs and were left out:\n\npack.7z (7-Zip archive)");
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "romdir"), dir.str());
    // What gets remembered is the parent of the folder that was added, so that the next request
    // opens where its neighbours are.
    dlg->OnAddFolder();
    EXPECT_EQ(fake.folderRequests.back().initialDir, dir.str());
}

// With no row to move the focus must stay in the title field too, since taking it is part of a
// move that took place.
TEST_F(DialogTest, MovingInAnEmptyListDoesNothing) {
    start();
    fake.focus = IDC_TITLE;
    for (int delta : {-1, 1}) {
        EXPECT_EQ(dlg->OnDeltaPosMove(delta), 1);
        EXPECT_EQ(fake.listCount(), 0);
        EXPECT_EQ(dlg->selected(), -1);
        EXPECT_EQ(fake.focus, IDC_TITLE);
    }
}

// ---- Sorting ----------------------------------------------------------------------------

TEST_F(DialogTest, SortOrdersTitlesFoldingCase) {
    start();
    // The underscore must come before the letters. That holds when letters are compared in lower
    // case; compared in upper case, it would sort behind all of them.
    addNew({"b.smc", "A.smc", "c.smc", "_x.smc", "Ab.smc"});
    // The third game is selected on purpose: sorting does not follow it, but selects the first row
    // of the new order.
    select(2);
    dlg->OnSort();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  _x", "  A", "  Ab", "  b", "  c"}));
    EXPECT_EQ(fake.curSel, 0);
    EXPECT_EQ(dlg->selected(), 0);
    EXPECT_EQ(fake.getText(IDC_TITLE), "_x");
    expectRowsMatchEntries();
}

// Accented titles stand beside their plain letters, not behind "Zipped"; plain ones keep the
// order above.
TEST_F(DialogTest, SortOrdersByTheLettersAReaderSees) {
    start();
    addNew({"1.smc", "2.smc", "3.smc", "4.smc", "5.smc"});
    // The titles are UTF-8. The one with "ber" is split because "b" would continue the hexadecimal
    // escape before it; "l" is no such digit, so the next one needs no split.
    const char* titles[] = {"Zipped",
                            "\xC3\x9C"
                            "ber",
                            "\xC3\x89lan", "Dam", "ab"};
    // Each title is taken through the title field as a user would enter it, so the entries, the
    // rows and the database agree before the sort.
    for (int row = 0; row < 5; ++row) {
        select(row);
        fake.type(IDC_TITLE, titles[row]);
        dlg->OnKillFocusTitle();
    }
    dlg->OnSort();
    // By their bytes both accented titles would stand behind "Zipped", since 0xC3 is above every
    // plain letter. Compared as U and E, they fall between "Dam" and "Zipped".
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  ab", "  Dam", "  \xC3\x89lan",
                                                    "  \xC3\x9C"
                                                    "ber",
                                                    "  Zipped"}));
}

TEST_F(DialogTest, SortCommitsTheEditorFirst) {
    start();
    addNew({"b.smc", "a.smc"});
    // Typed for "b", which the sort moves from row 0 to row 1. The commit has to come before the
    // rows change places, or the -3 would go to whichever game is then in row 0.
    fake.type(IDC_OFFSET, "-3");
    dlg->OnSort();
    ASSERT_EQ(titleAt(1), "b");
    EXPECT_EQ(dlg->entryAt(1)->settings.scrollOffset, -3);
    EXPECT_EQ(fake.getText(IDC_TITLE), "a");
    EXPECT_EQ(dlg->database().Find(dlg->entryAt(1)->settings.crc)->scrollOffset, -3);
    // A field it cannot take is noted, and the sort goes on, as a change of selection does.
    select(1);
    fake.type(IDC_SCALE, "fifty");
    dlg->OnSort();
    ASSERT_EQ(fake.notes.size(), 1u);
    EXPECT_EQ(fake.notes[0].id, IDC_SCALE);
    // The refused field did not stop the sort: the selection is back on the first row and the
    // editor shows "a".
    EXPECT_EQ(fake.getText(IDC_TITLE), "a");
}

TEST_F(DialogTest, SortingAnEmptyListDoesNothing) {
    start();
    dlg->OnSort();
    EXPECT_EQ(dlg->selected(), -1);
    EXPECT_EQ(fake.curSel, -1);
}

// ---- Selection and the editor -----------------------------------------------------------

TEST_F(DialogTest, SelectionChangeCommitsIntoThePreviousEntry) {
    start();
    addNew({"a.smc", "b.smc"});
    fake.type(IDC_SCROLLADDR, "0x123");
    fake.type(IDC_EXTRA, "7");
    fake.setCheck(IDC_SRAM, true);
    // The commit happens on this change: the values typed for "a" go into its entry and its
    // database record, and only then is the editor filled from "b".
    select(1);
    const GameSettings& a = dlg->entryAt(0)->settings;
    EXPECT_EQ(a.scrollAddress, 0x123u);
    EXPECT_EQ(a.extraSettings, 7u);
    EXPECT_EQ(a.flags & FLAG_SRAM, FLAG_SRAM);
    const GameSettings* stored = dlg->database().Find(a.crc);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->scrollAddress, 0x123u);
    EXPECT_EQ(fake.getText(IDC_TITLE), "b");
    // The second game's own values replace the typed ones. An address is shown with six digits, an
    // address of zero too.
    EXPECT_EQ(fake.getText(IDC_SCROLLADDR), "0x000000");
    EXPECT_FALSE(fake.getCheck(IDC_SRAM));
}

// Makes a database entry for a ROM file so that adding it shows these settings.
GameSettings knownSettings(const std::string& romPath, const std::string& title) {
    std::vector<uint8_t> bytes = readFileBytes(romPath);
    uint32_t skip = headerSkipFor(padTo4(bytes.size()));
    GameSettings s;
    // The skip comes from the padded length and can be larger than the bytes there are: 510 bytes
    // count as 512, all of it header. Without the limit subspan would start past the end, which is
    // undefined.
    s.crc = crc32(std::span<const uint8_t>(bytes).subspan(std::min<size_t>(skip, bytes.size())));
    s.setTitle(title);
    return s;
}

// A game's stored settings and what the editor shows for them; unnamed checks are cleared.
struct ShowCase {
    const char* what;
    uint64_t fileSize;
    uint32_t flags = 0, scrollAddress = 0, scrollAddress2 = 0, extra = 0;
    int32_t scale = 0, offset = 0;
    struct Texts {
        const char *size, *addr, *addr2, *more, *extra, *scale, *offset;
    } shown;
    struct Checks {
        bool mode21 = false, sram = false, pal = false, sixteen = false, difference = false;
    } checked;
};

class ShowTest : public DialogTest, public ::testing::WithParamInterface<ShowCase> {};

// The settings reach the dialog through the database file: it is loaded at the start, and adding
// the ROM finds the record by its CRC. The file therefore has to be saved before start().
TEST_P(ShowTest, ShowsTheEntry) {
    const ShowCase& c = GetParam();
    std::string path = rom("g.smc", c.fileSize);
    GameSettings s = knownSettings(path, "Game");
    s.flags = c.flags;
    s.scrollAddress = c.scrollAddress;
    s.scrollAddress2 = c.scrollAddress2;
    s.extraSettings = c.extra;
    s.scrollScale = c.scale;
    s.scrollOffset = c.offset;
    SettingsDatabase db;
    db.Store(s);
    ASSERT_TRUE(db.Save(dir.file("faldrane.dat")));
    start();
    addFiles(romFolder(), {"g.smc"});
    ASSERT_EQ(fake.listCount(), 1);
    EXPECT_EQ(fake.getText(IDC_TITLE), "Game");
    EXPECT_EQ(fake.getText(IDC_GAMESIZE), c.shown.size);
    EXPECT_EQ(fake.getText(IDC_SCROLLADDR), c.shown.addr);
    EXPECT_EQ(fake.getText(IDC_SCROLLADDR2), c.shown.addr2);
    EXPECT_EQ(fake.getText(IDC_MORE), c.shown.more);
    EXPECT_EQ(fake.getText(IDC_EXTRA), c.shown.extra);
    EXPECT_EQ(fake.getText(IDC_SCALE), c.shown.scale);
    EXPECT_EQ(fake.getText(IDC_OFFSET), c.shown.offset);
    EXPECT_EQ(fake.getCheck(IDC_MODE21), c.checked.mode21);
    EXPECT_EQ(fake.getCheck(IDC_SRAM), c.checked.sram);
    EXPECT_EQ(fake.getCheck(IDC_PAL), c.checked.pal);
    EXPECT_EQ(fake.getCheck(IDC_16BIT), c.checked.sixteen);
    EXPECT_EQ(fake.getCheck(IDC_DIFFERENCE), c.checked.difference);
    // The second address can be edited exactly when "difference" is checked.
    EXPECT_EQ(fake.isEnabled(IDC_SCROLLADDR2), c.checked.difference);
    // The PAL box shows the stored flag but cannot be clicked, whatever its state.
    EXPECT_FALSE(fake.isEnabled(IDC_PAL));
    for (int id : kEditorEnabled)
        EXPECT_TRUE(fake.isEnabled(id)) << "control " << id;
}

// In the first case 0x00120019 has 0x12 in the upper half, shown as "More", and bits 0, 3 and 4
// for three of the boxes. Its second address has seven digits, so six is the least width and not a
// limit. Sizes are rounded down: 1,048,580 bytes give 1024k, and the 512 bytes left behind a
// copier header give 0k.
INSTANTIATE_TEST_SUITE_P(
    Editor, ShowTest,
    ::testing::Values(ShowCase{.what = "bits 0 3 4 and more 0x12",
                               .fileSize = 65536,
                               .flags = 0x00120019u,
                               .scrollAddress = 0x1F,
                               .scrollAddress2 = 0x1234567,
                               .shown = {.size = "64k",
                                         .addr = "0x00001f",
                                         .addr2 = "0x1234567",
                                         .more = "0x0012",
                                         .extra = "0x00000000",
                                         .scale = "0",
                                         .offset = "0"},
                               .checked = {.mode21 = true, .sixteen = true, .difference = true}},
                      ShowCase{.what = "rom 1048580 bytes",
                               .fileSize = 1048580,
                               .flags = FLAG_SRAM | FLAG_PAL,
                               .extra = 0xFFFFFFFFu,
                               .scale = 100,
                               .offset = -8,
                               .shown = {.size = "1024k",
                                         .addr = "0x000000",
                                         .addr2 = "0x000000",
                                         .more = "0x0000",
                                         .extra = "0xffffffff",
                                         .scale = "100",
                                         .offset = "-8"},
                               .checked = {.sram = true, .pal = true}},
                      ShowCase{.what = "rom 512 bytes behind a copier header, negative scale",
                               .fileSize = 1024,
                               .flags = 0xFFFF0000u,
                               .extra = 0x10,
                               .scale = -5,
                               .offset = 2147483647,
                               .shown = {.size = "0k",
                                         .addr = "0x000000",
                                         .addr2 = "0x000000",
                                         .more = "0xffff",
                                         .extra = "0x00000010",
                                         .scale = "-5",
                                         .offset = "2147483647"},
                               .checked = {}}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return "case" + std::to_string(info.index); });

// The expected value is 64 bits wide so that signed and unsigned fields fit in one table: -8 and
// 0xFFFFFFFF stay different numbers.
struct CommitCase {
    int control;
    const char* typed;
    int64_t expected; // the field's value after the commit
    const char* note; // the note a refused text gives, empty when the text is taken
};

// What the "%i" rules read in full is taken; any other text keeps the entry's value and a note
// at the field says why.
TEST_F(DialogTest, CommitTakesWholeNumbersAndNotesTheRest) {
    // A leading 0 means octal, so "010" is 8, and "0x" means hexadecimal. "7E0100" without a
    // prefix is decimal: the 7 is read and "E0100" is left over, so the text is refused as a
    // whole. "4294967297" is one more than 32 bits can count, while "-1" fits and is stored with
    // all bits set.
    const CommitCase cases[] = {
        {IDC_OFFSET, "010", 8, ""},
        {IDC_OFFSET, "0x10", 16, ""},
        {IDC_OFFSET, "-8", -8, ""},
        {IDC_OFFSET, "  +7 ", 7, ""},
        {IDC_SCALE, "250", 250, ""},
        {IDC_SCROLLADDR, "0X7E0010", 0x7E0010, ""},
        {IDC_SCROLLADDR2, "0xffffff", 0xFFFFFF, ""},
        {IDC_EXTRA, "0xffffffff", 0xFFFFFFFF, ""},
        {IDC_EXTRA, "-1", 0xFFFFFFFF, ""},
        {IDC_OFFSET, "", 5, "Offset \xC2\xB1: \"\" is not a number. a keeps 5."},
        {IDC_OFFSET, "abc", 5, "Offset \xC2\xB1: \"abc\" is not a number. a keeps 5."},
        {IDC_OFFSET, "12abc", 5,
         "Offset \xC2\xB1: \"12abc\" is not a number: \"abc\" is left over. a keeps 5."},
        {IDC_SCROLLADDR, "7E0100", 0,
         "Autoscroll address: \"7E0100\" is not a number: \"E0100\" is left over. a keeps 0x000000."},
        {IDC_EXTRA, "4294967297", 0,
         "Even more settings: \"4294967297\" is out of range (-2147483648 to 0xffffffff). a keeps "
         "0x00000000."},
    };
    for (const CommitCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.control));
        fake = FakeControls();
        start();
        addNew({"a.smc"});
        GameEntry& e = const_cast<GameEntry&>(*dlg->entryAt(0));
        // Set in the entry directly, so the field still shows 0. A refused offset must keep this
        // 5; if the commit put in a 0 for a text it cannot read, the two would differ.
        e.settings.scrollOffset = 5;
        fake.type(c.control, c.typed);
        dlg->CommitEditor();
        const GameSettings& s = e.settings;
        int64_t got = 0;
        switch (c.control) {
        case IDC_OFFSET:
            got = s.scrollOffset;
            break;
        case IDC_SCALE:
            got = s.scrollScale;
            break;
        case IDC_SCROLLADDR:
            got = s.scrollAddress;
            break;
        case IDC_SCROLLADDR2:
            got = s.scrollAddress2;
            break;
        case IDC_EXTRA:
            got = s.extraSettings;
            break;
        }
        EXPECT_EQ(got, c.expected);
        // The first character of an empty note is the closing zero, which marks the cases where
        // the text is taken.
        if (*c.note) {
            ASSERT_EQ(fake.notes.size(), 1u);
            EXPECT_EQ(fake.notes[0].id, c.control);
            EXPECT_EQ(fake.notes[0].text, c.note);
        } else {
            EXPECT_TRUE(fake.notes.empty());
        }
        // Every commit stores the whole block.
        const GameSettings* stored = dlg->database().Find(s.crc);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->scrollOffset, s.scrollOffset);
        EXPECT_EQ(stored->extraSettings, s.extraSettings);
    }
}

// Several refused fields give one note, at the first of them, naming each; a selection change
// still moves on, the refused values kept.
TEST_F(DialogTest, OneNoteNamesEveryRefusedFieldAndTheSelectionMovesOn) {
    start();
    addNew({"a.smc", "b.smc"});
    fake.type(IDC_SCALE, "50");
    fake.type(IDC_MORE, "12345678");
    // Typed last, but the address is the first of the refused fields in the editor's order, so the
    // note sits there and names it first.
    fake.type(IDC_SCROLLADDR, "7E0100");
    select(1);
    const GameSettings& a = dlg->entryAt(0)->settings;
    // The scale was readable and is taken, although two other fields were refused in the same
    // commit.
    EXPECT_EQ(a.scrollScale, 50);
    EXPECT_EQ(a.scrollAddress, 0u);
    EXPECT_EQ(moreSettings(a.flags), 0u);
    ASSERT_EQ(fake.notes.size(), 1u);
    EXPECT_EQ(fake.notes[0].id, IDC_SCROLLADDR);
    EXPECT_EQ(fake.notes[0].text,
              "Autoscroll address: \"7E0100\" is not a number: \"E0100\" is left over. a keeps 0x000000.\n"
              "More settings: \"12345678\" is out of range (0 to 0xffff). a keeps 0x0000.");
    EXPECT_EQ(dlg->selected(), 1);
    EXPECT_EQ(fake.getText(IDC_TITLE), "b");
}

// A refused field stops a build before anything is asked or written: the image would not hold
// what the field shows.
TEST_F(DialogTest, ARefusedFieldStopsTheBuild) {
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "!!" : "Save...");
        fake = FakeControls();
        // An image from the pass before would hide a build that should not have happened.
        fs::remove(dir.file("Faldrane.GBA"));
        start();
        addNew({"a.smc"});
        fake.type(IDC_OFFSET, "-8");
        // "0x1" could be read and "G" is left over, so the field is refused. The offset above it
        // is fine and has to be taken all the same.
        fake.type(IDC_EXTRA, "0x1G");
        if (quick)
            dlg->OnQuickBuild();
        else
            dlg->OnSave();
        ASSERT_EQ(fake.notes.size(), 1u);
        EXPECT_EQ(fake.notes[0].id, IDC_EXTRA);
        EXPECT_TRUE(fake.saveRequests.empty());
        EXPECT_EQ(fake.closesPosted, 0);
        EXPECT_FALSE(fs::exists(dir.file("Faldrane.GBA")));
        EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, -8); // the fields that read are taken
        // With the text corrected the same command goes through, which shows that the refusal left
        // nothing behind that would block a build.
        fake.type(IDC_EXTRA, "0x1F");
        if (quick) {
            dlg->OnQuickBuild();
            EXPECT_EQ(fake.closesPosted, 1);
        }
    }
}

// A commit puts the flag word together from the "More" number in the upper 16 bits, the four boxes
// that can be clicked, and the PAL bit of the old value. For example "0" with all four boxes gives
// 0x1D from an old 0xFFE0, while "zz" keeps the old 0xABCD and adds bit 0 for the first box.
TEST_F(DialogTest, CommitBuildsTheFlagWord) {
    struct Case {
        uint32_t oldFlags;
        const char* more;
        bool mode21, sram, sixteen, difference;
        uint32_t expected;
    } cases[] = {
        {0x00110000u, "0x12345", false, false, false, false, 0x00110000u}, // out of range: kept
        {0x0080u, "0x0000", false, false, false, false, 0},                // bit 7 from the database goes
        {0xFFE0u, "0", true, true, true, true, 0x1Du},                     // bits 5 to 15 always clear
        {0xABCD0000u, "", false, false, false, false, 0xABCD0000u},        // no number keeps More
        {0, "0xffff", false, false, false, false, 0xFFFF0000u},
        {0xABCD0000u, "zz", true, false, false, false, 0xABCD0001u},
        {FLAG_PAL, "1", false, false, false, false, 0x00010000u | FLAG_PAL}, // PAL keeps what was shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.more);
        fake = FakeControls();
        std::string path = rom("a.smc");
        GameSettings s = knownSettings(path, "A");
        s.flags = c.oldFlags;
        SettingsDatabase db;
        db.Store(s);
        ASSERT_TRUE(db.Save(dir.file("faldrane.dat")));
        start();
        addFiles(romFolder(), {"a.smc"});
        // The stored word comes in unchanged, with bits that no control shows. The clearing is
        // therefore done by the commit and not by the loading.
        ASSERT_EQ(dlg->entryAt(0)->settings.flags, c.oldFlags);
        fake.type(IDC_MORE, c.more);
        fake.setCheck(IDC_MODE21, c.mode21);
        fake.setCheck(IDC_SRAM, c.sram);
        fake.setCheck(IDC_16BIT, c.sixteen);
        fake.setCheck(IDC_DIFFERENCE, c.difference);
        dlg->CommitEditor();
        EXPECT_EQ(dlg->entryAt(0)->settings.flags, c.expected);
        EXPECT_EQ(dlg->database().Find(s.crc)->flags, c.expected);
    }
}

TEST_F(DialogTest, CommitWithoutSelectionDoesNothing) {
    start();
    // The field is typed into although no game is selected. Neither the commit nor the loss of
    // focus may make a record, as there is no CRC to store it under.
    fake.type(IDC_OFFSET, "3");
    dlg->CommitEditor();
    dlg->OnKillFocusTitle();
    EXPECT_EQ(dlg->database().size(), 0u);
}

TEST_F(DialogTest, ExtraAllOnesSurvivesACommitUnchanged) {
    std::string path = rom("a.smc");
    GameSettings s = knownSettings(path, "A");
    // The largest value that the field can hold. It is shown as "0xffffffff", which is more than a
    // signed 32-bit number can take, so the commit must read it as unsigned to give back the same
    // bits.
    s.extraSettings = 0xFFFFFFFFu;
    SettingsDatabase db;
    db.Store(s);
    ASSERT_TRUE(db.Save(dir.file("faldrane.dat")));
    start();
    addFiles(romFolder(), {"a.smc"});
    EXPECT_EQ(fake.getText(IDC_EXTRA), "0xffffffff");
    dlg->CommitEditor();
    EXPECT_EQ(dlg->entryAt(0)->settings.extraSettings, 0xFFFFFFFFu);
}

TEST_F(DialogTest, TitleIsTakenOnFocusLoss) {
    struct Case {
        std::string typed;
        std::string title;
    } cases[] = {
        {std::string(31, 'T'), std::string(31, 'T')},
        {std::string(40, 'L'), std::string(31, 'L')}, // the field holds 31
        {"", ""},
        {"New name", "New name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fake = FakeControls();
        start();
        addNew({"a.smc", "b.smc", "c.smc"});
        select(1);
        fake.type(IDC_TITLE, c.typed);
        dlg->OnKillFocusTitle();
        EXPECT_EQ(titleAt(1), c.title);
        EXPECT_EQ(fake.rows[1].text, "  " + c.title);
        expectRowsMatchEntries();
        EXPECT_EQ(fake.curSel, 1);
        EXPECT_EQ(dlg->database().Find(dlg->entryAt(1)->settings.crc)->titleText(), c.title);
        // Still selected: Remove acts on it at once.
        dlg->OnRemove();
        EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  c"}));
    }
}

// A ROM whose header gives a readable title has it offered in the title field; taking the offer
// takes the title as typing it would.
TEST_F(DialogTest, TheTitleFieldOffersTheHeadersTitle) {
    start();
    // 65,536 bytes carry no copier header, so the offsets below are the same in the file and in
    // the ROM.
    std::vector<uint8_t> bytes(0x10000, 0);
    const std::string name = "SKY TALE             ";
    // The title field runs from 0x7FC0 up to the map mode byte at 0x7FD5, which makes 21 bytes,
    // padded with spaces. The offer shows the title without the padding.
    std::copy(name.begin(), name.end(), bytes.begin() + 0x7FC0);
    bytes[0x7FD5] = 0x20; // LoROM
    bytes[0x7FFD] = 0x80; // reset vector, high byte
    fs::create_directories(romFolder());
    writeFile(joinPath(romFolder(), "sky_tale_(e).smc"), bytes);
    rom("plain.smc");
    addFiles(romFolder(), {"sky_tale_(e).smc", "plain.smc"});
    EXPECT_EQ(fake.offers[IDC_TITLE], "Use the ROM's own title: \"SKY TALE\"");
    // Until the offer is taken the title comes from the file name, with its underscores turned
    // into spaces.
    EXPECT_EQ(fake.getText(IDC_TITLE), "sky tale (e)");
    dlg->OnTakeOffer(IDC_TITLE);
    EXPECT_EQ(fake.getText(IDC_TITLE), "SKY TALE");
    EXPECT_EQ(titleAt(0), "SKY TALE");
    EXPECT_EQ(fake.rows[0].text, "  SKY TALE");
    EXPECT_EQ(dlg->database().Find(dlg->entryAt(0)->settings.crc)->titleText(), "SKY TALE");
    // A game without one offers nothing.
    select(1);
    EXPECT_EQ(fake.offers[IDC_TITLE], "");
    // Taking an offer when there is none must leave the title alone and not clear it.
    dlg->OnTakeOffer(IDC_TITLE);
    EXPECT_EQ(titleAt(1), "plain");
}

TEST_F(DialogTest, TitleTypedBeforeMovingGoesWithTheGame) {
    start();
    addNew({"a.smc", "b.smc", "c.smc"});
    select(2);
    fake.type(IDC_TITLE, "Moved");
    // The move control takes the focus: the title field loses it first.
    dlg->OnKillFocusTitle();
    dlg->OnDeltaPosMove(-1);
    // The title was taken before the rows changed places, so it goes up with its own game.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  Moved", "  b"}));
    EXPECT_EQ(dlg->selected(), 1);
}

// The box works in two steps: the click switches the second address on or off at once, and the
// flag in the entry follows with the next commit.
TEST_F(DialogTest, DifferenceSwitchesTheSecondAddressAtOnce) {
    std::string path = rom("a.smc");
    GameSettings s = knownSettings(path, "A");
    s.flags = FLAG_DIFFERENCE;
    s.scrollAddress2 = 0x7E1234;
    SettingsDatabase db;
    db.Store(s);
    ASSERT_TRUE(db.Save(dir.file("faldrane.dat")));
    start();
    addFiles(romFolder(), {"a.smc"});
    EXPECT_TRUE(fake.isEnabled(IDC_SCROLLADDR2));
    fake.setCheck(IDC_DIFFERENCE, false);
    dlg->OnDifference();
    EXPECT_FALSE(fake.isEnabled(IDC_SCROLLADDR2));
    EXPECT_EQ(dlg->entryAt(0)->settings.flags & FLAG_DIFFERENCE, FLAG_DIFFERENCE); // not yet committed
    dlg->CommitEditor();
    EXPECT_EQ(dlg->entryAt(0)->settings.flags & FLAG_DIFFERENCE, 0u);
    // Switching the field off does not clear it: the address is kept and is there again when the
    // box is checked once more.
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollAddress2, 0x7E1234u);
    fake.setCheck(IDC_DIFFERENCE, true);
    dlg->OnDifference();
    EXPECT_TRUE(fake.isEnabled(IDC_SCROLLADDR2));
}

// ---- The remembered list ----------------------------------------------------------------

TEST_F(DialogTest, RememberedListIsRestoredInOrderSkippingWhatIsGone) {
    std::string a = rom("a.smc");
    std::string b = rom("b.smc");
    std::string c = rom("c.smc");
    // The path stays in the list, but its file is gone.
    fs::remove(b);
    // The count of 7 goes past the rows written. Row 3 has no folder, row 4 has no file name, row
    // 5 is empty and row 6 is missing. These four are skipped without a word; the missing "b.smc"
    // alone is worth a message.
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=7\n0=" + c + "\n1=" + b + "\n2=" + a +
                                            "\n3=bare.smc\n4=" + romFolder() + "/\n5=\n");
    start();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"  c", "  a"}));
    EXPECT_EQ(dlg->selected(), 0);
    EXPECT_EQ(fake.getText(IDC_TITLE), "c");
    // One message names what was not found; the values that name no file are no games.
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text,
              "These games of the remembered list were not found and are left out:\n\n" + b +
                  "\n\nThey stay remembered until the next build.");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
}

// A remembered game that was not found (an unplugged drive) keeps its row in "faldrane.ini"
// through a close, in its place, until a build records the list.
TEST_F(DialogTest, RememberedGamesNotFoundStayRememberedUntilABuild) {
    std::string a = rom("a.smc"), b = rom("b.smc"), c = rom("c.smc");
    // A path in a folder that does not exist, between two games that do, so the check after the
    // close also covers its place in the list.
    const std::string gone = joinPath(romFolder(), "unplugged/b.smc");
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=3\n0=" + a + "\n1=" + gone + "\n2=" + c + "\n");
    start();
    ASSERT_EQ(rowTexts(), (std::vector<std::string>{"  a", "  c"}));
    dlg->OnClose();
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "3");
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "1"), gone);

    // A game added meanwhile goes in with them; the next start names the missing one again.
    fake = FakeControls();
    start();
    addNew({"d.smc"});
    dlg->OnClose();
    // The list now is a, the missing game, c and d: the new game goes behind the rest, and the
    // missing one keeps row 1.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "4");
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "1"), gone);
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "3"), joinPath(romFolder(), "d.smc"));

    // A build records the list it built.
    fake = FakeControls();
    start();
    EXPECT_EQ(fake.messages.size(), 1u);
    dlg->OnQuickBuild();
    dlg->OnClose();
    // The build records the games it had, a, c and d. The missing one is dropped for good, which
    // moves "c" up to row 1.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "3");
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "1"), c);
}

TEST_F(DialogTest, RememberedListCountTable) {
    std::string a = rom("a.smc");
    struct Case {
        const char* count;
        int rows;
    } cases[] = {{"0", 0}, {"-1", 0}, {"1", 1}, {"x", 0}};
    // The row 0 is there in every case, so the count alone decides. A count that is no number or
    // is negative restores nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        fake = FakeControls();
        writeFile(dir.file("faldrane.ini"), std::string("[romlist]\ncount=") + c.count + "\n0=" + a + "\n");
        start();
        EXPECT_EQ(fake.listCount(), c.rows);
    }
}

// ---- Size limit -------------------------------------------------------------------------

// Pieces and one ROM file whose estimate is exactly `estimate`.
struct LimitCase {
    int64_t estimate;
    const char* total;
    bool builds;
};

class SizeLimitTest : public DialogTest, public ::testing::WithParamInterface<LimitCase> {};

// Takes the total to the last byte below 32 MiB and then to the limit itself. The limit already
// counts as too big: 33,554,431 bytes build and 33,554,432 are refused.
TEST_P(SizeLimitTest, LimitAppliesAtExactly32MiB) {
    const LimitCase& c = GetParam();
    // A ROM of 33,521,664 bytes (no copier header) plus 68; the emulator piece makes up the rest.
    constexpr uint64_t romBytes = 33521664;
    // The other four pieces take 16 bytes and the game takes 68 beside its ROM. For an estimate of
    // 33,554,431 this leaves 32,683 bytes for the emulator piece, and one more for the case at the
    // limit.
    OwnPieces pieces(static_cast<size_t>(c.estimate - 68 - static_cast<int64_t>(romBytes)) - 16, 4, 4, 4, 4);
    start(pieces.pieces());
    rom("big.smc", romBytes);
    addFiles(romFolder(), {"big.smc"});
    ASSERT_EQ(dlg->totalBytes(), c.estimate);
    EXPECT_EQ(fake.getText(IDC_TOTAL), c.total);
    fake.type(IDC_OFFSET, "9");
    dlg->OnQuickBuild();
    std::string image = dir.file("Faldrane.GBA");
    if (c.builds) {
        EXPECT_TRUE(fake.messages.empty());
        EXPECT_EQ(fake.beeps, 1);
        EXPECT_EQ(fs::file_size(image), pieces.sum() + 16 + 4 + 64 + romBytes);
    } else {
        ASSERT_EQ(fake.messages.size(), 1u);
        // Nothing is over by a whole byte here, yet the message says 1k: the excess is rounded
        // down and then raised by one, so it is never given as 0k.
        EXPECT_EQ(fake.messages[0].text, "32MB size limit exceeded by 1k.\n(remove some games)");
        EXPECT_EQ(fake.messages[0].caption, "Oh no!");
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(fs::exists(image));
        // The size is looked at before the editor is committed, so a refused build leaves the
        // typed 9 in the field and the entry unchanged.
        EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, 0); // nothing committed
        dlg->OnSave();
        EXPECT_EQ(fake.messages.size(), 2u);
        EXPECT_TRUE(fake.saveRequests.empty()); // nothing asked
        EXPECT_EQ(fake.closesPosted, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Build, SizeLimitTest,
                         ::testing::Values(LimitCase{33554431, "32767k", true},
                                           LimitCase{33554432, "TOO BIG! +1k", false}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return info.param.builds ? std::string("Below") : std::string("AtLimit");
                         });

TEST_F(DialogTest, EightGamesOfFourMiBAreTooBigSevenAreNot) {
    OwnPieces realSizes(332360, 23204, 440, 2632, 32);
    start(realSizes.pieces());
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("g" + std::to_string(i) + ".smc");
        // Each file has a seed of its own, so the eight are different games.
        rom(names.back(), 4u << 20, static_cast<uint32_t>(i + 1));
    }
    addFiles(romFolder(), std::vector<std::string>(names.begin(), names.begin() + 7));
    // Each game counts 4,194,304 + 68 bytes: 358,668 + 7 x 4,194,372 = 29,719,272, and the eighth
    // takes the total to 33,913,644.
    EXPECT_EQ(dlg->totalBytes(), 29719272);
    addFiles(romFolder(), {names[7]});
    EXPECT_EQ(dlg->totalBytes(), 33913644);
    EXPECT_EQ(fake.getText(IDC_TOTAL), "TOO BIG! +351k"); // 359,212 bytes over
    dlg->OnSave();
    dlg->OnQuickBuild();
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[1].text, "32MB size limit exceeded by 351k.\n(remove some games)");
    EXPECT_EQ(fake.messages[1].caption, "Oh no!");
    // Back below the limit the build commands work again, with nothing else to reset: the save
    // dialog is asked, which it was not before.
    dlg->OnRemove();
    EXPECT_EQ(fake.getText(IDC_TOTAL), "29022k");
    dlg->OnSave(); // the save dialog is asked now (and cancelled)
    EXPECT_EQ(fake.saveRequests.size(), 1u);
    EXPECT_EQ(fake.messages.size(), 2u);
}

// The estimate counts the built-in pieces; a build counts the override files that take their
// place, and one that would pass the limit with them is refused with the same message.
TEST_F(DialogTest, OverridePiecesThatTakeTheImagePastTheLimitRefuseTheBuild) {
    start();
    rom("a.smc", 4096, 1);
    addFiles(romFolder(), {"a.smc"});
    // An empty file is made and then stretched to its length, which spares the test from holding
    // and writing 100 MB.
    writeFile(dir.file("background.bin"), "");
    fs::resize_file(fs::path(dir.str()) / "background.bin", 100'000'000);
    dlg->OnQuickBuild();
    ASSERT_EQ(fake.messages.size(), 1u);
    // By how much: the 100 MB piece takes the image some 64,000k past the limit.
    const std::string& text = fake.messages[0].text;
    const std::string head = "32MB size limit exceeded by ", tail = "k.\n(remove some games)";
    // rfind from position 0 can match at the very start alone, so this asks whether the text
    // begins with the head.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    ASSERT_GT(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // stoi stops at the "k" behind the number. The piece alone is 66,445,568 bytes past the limit,
    // about 64,888k; the range leaves room for the rest of the image.
    const int over = std::stoi(text.substr(head.size()));
    EXPECT_GT(over, 64000);
    EXPECT_LT(over, 65000);
    EXPECT_EQ(fake.messages[0].caption, "Oh no!");
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_FALSE(fs::exists(fs::path(dir.str()) / "Faldrane.GBA"));
    EXPECT_FALSE(fs::exists(dlg->databasePath()));
}

// ---- Builds -----------------------------------------------------------------------------

TEST_F(DialogTest, QuickBuildWritesImageDatabaseAndRememberedList) {
    start();
    rom("a.smc", 256, 11);
    rom("b.smc", 2048 + 512, 12); // with a copier header
    // "b" is chosen first although it sorts behind "a": the image has to follow the list.
    addFiles(romFolder(), {"b.smc", "a.smc"});
    fake.type(IDC_TITLE, "Bee");
    dlg->OnKillFocusTitle();
    fake.type(IDC_OFFSET, "0x20");                    // taken by the build's commit
    writeFile(dir.file("Faldrane.GBA"), "old image"); // replaced without a question

    dlg->OnQuickBuild();
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(fake.closesPosted, 1);
    // The depth is back to 0, so each wait cursor that was shown has also been taken away.
    EXPECT_EQ(fake.waitDepth, 0);
    // The beep, then a message that closes itself says what was written, then the close.
    const std::string done = "Done!\n" + dir.file("Faldrane.GBA") + ": 2 games, 2k; 32765k of 32768k left";
    EXPECT_EQ(fake.events,
              (std::vector<std::string>{"wait", "endwait", "beep", "timed:" + done, "postClose"}));
    ASSERT_EQ(fake.timedMessages.size(), 1u);
    EXPECT_EQ(fake.timedMessages[0].caption, "Faldrane");
    EXPECT_EQ(fake.timedMessages[0].milliseconds, 4000);

    std::vector<uint8_t> image = readFileBytes(dir.file("Faldrane.GBA"));
    // The 24 bytes of the pieces, 16 more among them, the count of games in 4 bytes, and then 64
    // bytes of header and the ROM for each game. The larger file adds 2,048 bytes, without its
    // copier header.
    ASSERT_EQ(image.size(), 24u + 16 + 4 + 64 + 2048 + 64 + 256);
    EXPECT_EQ(image[0], 0xA0); // our emulator piece first
    // The emulator piece has 8 bytes, and each of the four pieces behind it takes 4 bytes more
    // than its own 4, so the count of games stands at offset 40.
    size_t count = 8 + (4 + 4) * 4;
    EXPECT_EQ(readLe32(image, count), 2u);
    size_t first = count + 4;
    // The title in the image is in capitals, while the database further down keeps it as it was
    // typed. It ends in a zero byte, which is where the string stops.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[first])), "BEE"); // list order
    EXPECT_EQ(readLe32(image, first + 32), 2048u);
    EXPECT_EQ(readLe32(image, first + 60), 0x20u);
    // The second header follows directly behind the first ROM: 44 + 64 + 2,048 = 2,156.
    size_t second = first + 64 + 2048;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[second])), "A");

    // The database holds every game of the run with the settings committed.
    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(dlg->databasePath()));
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.Find(dlg->entryAt(0)->settings.crc)->titleText(), "Bee");
    EXPECT_EQ(saved.Find(dlg->entryAt(0)->settings.crc)->scrollOffset, 0x20);

    // These are written by the build itself, before the window has closed.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "2");
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "0"), joinPath(romFolder(), "b.smc"));

    // The posted close arrives: "savelist" is written, and the next start restores the list.
    dlg->OnClose();
    EXPECT_EQ(iniValue(dlg->configPath(), "config", "savelist"), "1");
    FakeControls next;
    CBuilderDlg again(next, DialogOptions{&m_pieces.pieces(), dir.str()});
    again.OnInitDialog();
    ASSERT_EQ(next.listCount(), 2);
    EXPECT_EQ(next.rows[0].text, "  Bee");
    EXPECT_EQ(next.rows[1].text, "  a");
    // The offset was typed as 0x20, but the field shows this number in decimal.
    EXPECT_EQ(next.getText(IDC_OFFSET), "32");
}

TEST_F(DialogTest, QuickBuildWithoutRememberLeavesRomListAlone) {
    start();
    addNew({"a.smc"});
    fake.setCheck(IDC_REMEMBER, false);
    dlg->OnQuickBuild();
    EXPECT_EQ(fake.closesPosted, 1);
    // The key was never there, and a build with the box unchecked does not create it.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "<missing>");
}

TEST_F(DialogTest, SaveBuildAsksForTheFileAndSaysDone) {
    struct Case {
        std::string chosen;
        std::string written;
    } cases[] = {
        {"out/game", "out/game.GBA"}, // no extension: ".GBA" is appended
        {"out/game.bin", "out/game.bin"},
        {"out.d/game", "out.d/game.GBA"}, // a dot in the folder is no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        fake = FakeControls();
        // The build of the pass before has recorded its list. If it stayed, the game would be
        // restored at the start and then added again, and the message would count two.
        fs::remove(dir.file("faldrane.ini"));
        start();
        addNew({"a.smc"});
        // The dialog's answer may name a folder that is not there, and the build does not create
        // one; the test has to.
        fs::create_directories(fs::path(dir.file(c.chosen)).parent_path());
        fake.saveReplies.push_back(dir.file(c.chosen));
        dlg->OnSave();
        ASSERT_EQ(fake.saveRequests.size(), 1u);
        const SaveFileRequest& req = fake.saveRequests[0];
        EXPECT_EQ(req.proposedName, "Faldrane.GBA");
        EXPECT_EQ(req.initialDir, dir.str());
        EXPECT_EQ(req.defaultExtension, "GBA");
        ASSERT_EQ(req.filters.size(), 2u);
        EXPECT_EQ(req.filters[0].pattern, "*.GBA");
        EXPECT_EQ(req.filters[1].pattern, "*.*");
        EXPECT_TRUE(fs::exists(dir.file(c.written)));
        // What was written: the path, the games, the size and the room left of 32 MiB.
        const std::string done = "Done!\n" + dir.file(c.written) + ": 1 game, 0k; 32767k of 32768k left";
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].text, done);
        EXPECT_EQ(fake.messages[0].caption, "Faldrane");
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(fake.beeps, 0);
        EXPECT_TRUE(fake.timedMessages.empty());
        // A build with a chosen name ends with a message that waits for the user, in place of the
        // beep and the timed message. The wait cursor is gone before it appears, and the close is
        // posted after it.
        EXPECT_EQ(fake.events, (std::vector<std::string>{"wait", "endwait", "message:" + done, "postClose"}));
        EXPECT_FALSE(fs::exists(dir.file("Faldrane.GBA")));
        fs::remove(dir.file(c.written));
    }
}

TEST_F(DialogTest, SaveCancelledWritesNothingButCommits) {
    start();
    addNew({"a.smc"});
    fake.type(IDC_OFFSET, "12");
    dlg->OnSave();
    EXPECT_EQ(fake.saveRequests.size(), 1u);
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_FALSE(fs::exists(dlg->databasePath()));
    // The commit comes before the save dialog, so the edit is in the entry even when the dialog is
    // cancelled. Nothing has reached the disk.
    EXPECT_EQ(dlg->entryAt(0)->settings.scrollOffset, 12);
}

TEST_F(DialogTest, BuildWithEmptyListDoesNothing) {
    start();
    dlg->OnQuickBuild();
    dlg->OnSave();
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fake.saveRequests.empty());
    // No wait cursor, beep, message or close either: with no games both commands return before
    // doing anything that can be seen.
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(DialogTest, OutputThatCannotBeCreatedIsReportedAndNothingIsSaved) {
    start();
    addNew({"a.smc"});
    // A folder that does not exist makes opening the output fail at the very start.
    std::string missing = dir.file("no/such/folder/out.GBA");
    fake.saveReplies.push_back(missing);
    dlg->OnSave();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "Can't write to " + missing + ".");
    EXPECT_EQ(fake.messages[0].caption, std::nullopt);
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_EQ(fake.waitDepth, 0);
    // The database is saved after the image has at least been opened. An image that cannot be
    // created leaves the settings on disk as they were.
    EXPECT_FALSE(fs::exists(dlg->databasePath()));
}

TEST_F(DialogTest, QuickBuildIntoAMissingStartFolderNamesTheImagePath) {
    // The start folder itself is missing, so the dialog is built here by hand and not through
    // start(). The ROM lies elsewhere and can be read; just the place for the image is not there.
    std::string gone = dir.file("gone");
    FakeControls f;
    CBuilderDlg d(f, DialogOptions{&m_pieces.pieces(), gone});
    d.OnInitDialog();
    std::string path = rom("a.smc");
    d.OnDropFiles({path});
    d.OnQuickBuild();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Can't write to " + joinPath(gone, "Faldrane.GBA") + ".");
    EXPECT_EQ(f.beeps, 0);
    EXPECT_EQ(f.closesPosted, 0);
}

#ifndef _WIN32
TEST_F(DialogTest, ImageNotWrittenWholeKeepsWindowAndSavesDatabase) {
    start();
    rom("a.smc", 64 * 1024);
    addFiles(romFolder(), {"a.smc"});
    fake.type(IDC_OFFSET, "4");
    {
        // The image needs more than 64 KiB, so writing it fails part of the way, after it was
        // created. The block ends the limit before the checks run, which may have to write files
        // themselves.
        test::FileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(limit.ok());
        dlg->OnQuickBuild();
    }
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "Can't write to " + dir.file("Faldrane.GBA") + ".");
    EXPECT_EQ(fake.messages[0].caption, std::nullopt);
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(fake.closesPosted, 0);
    // The part that was written is not left behind as if it were an image.
    EXPECT_FALSE(fs::exists(dir.file("Faldrane.GBA")));
    SettingsDatabase saved;
    // The database is small enough for the limit and is saved, unlike when the image could not
    // even be created.
    ASSERT_TRUE(saved.Load(dlg->databasePath()));
    EXPECT_EQ(saved.Find(dlg->entryAt(0)->settings.crc)->scrollOffset, 4);
}

#endif

// Games that no longer fit the cartridge's save memory are named in the final message, which
// "!!" shows in place of its beep.
TEST_F(DialogTest, GamesThatShareSaveMemoryAreNamedWhenTheBuildIsDone) {
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "!!" : "Save...");
        // The passes share one folder, so what the build before has written goes first.
        fs::remove_all(dir.file("Faldrane.GBA"));
        fs::remove_all(dir.file("faldrane.ini")); // no list of the build before
        fake = FakeControls();
        start();
        fs::create_directories(romFolder());
        for (const char* name : {"First.smc", "Second.smc"}) {
            // Filling the ROMs with the first letter of their names, F and S, gives them different
            // CRCs. Otherwise they would count as one game with one set of settings.
            std::vector<uint8_t> bytes(0x8000, static_cast<uint8_t>(name[0]));
            bytes[INTERNAL_BLOCK_LOROM + INTERNAL_MAP_MODE] = 0x20;
            // The header gives the save size as a power of two in KiB: 5 means 32. The first game
            // takes all of the cartridge's 32 KiB, so the second has to share.
            bytes[INTERNAL_BLOCK_LOROM + INTERNAL_SAVE_SIZE] = 5; // 32 KiB
            bytes[INTERNAL_BLOCK_LOROM + INTERNAL_RESET_HIGH] = 0x80;
            writeFile((fs::path(romFolder()) / name).string(), bytes);
        }
        addFiles(romFolder(), {"First.smc", "Second.smc"});
        if (quick) {
            dlg->OnQuickBuild();
        } else {
            fake.saveReplies.push_back(dir.file("Faldrane.GBA"));
            dlg->OnSave();
        }
        ASSERT_EQ(fake.messages.size(), 1u);
        // Behind what was written: 24 + 16 + 4 + 2 x (64 + 32,768) = 65,708 bytes.
        EXPECT_EQ(fake.messages[0].text,
                  "Done!\n" + dir.file("Faldrane.GBA") +
                      ": 2 games, 64k; 32703k of 32768k left\n"
                      "\"Second\" shares save memory with \"First\": the 32 KiB are full.");
        EXPECT_EQ(fake.messages[0].caption, std::optional<std::string>("Faldrane"));
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(fake.beeps, 0);
        EXPECT_EQ(fake.closesPosted, 1);
        // Ends this dialog before the next pass puts new controls in the place of those it works
        // on.
        dlg.reset();
    }
}

TEST_F(DialogTest, UnreadableDatabaseIsReportedAtStartAndNeverReplaced) {
    // A folder in the place of the file cannot be read on any platform, nor by the superuser.
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "!!" : "Save...");
        fs::remove_all(dir.file("faldrane.dat"));
        fs::remove_all(dir.file("Faldrane.GBA"));
        fs::remove_all(dir.file("faldrane.ini")); // no list of the build before
        fs::create_directories(dir.file("faldrane.dat"));
        // A file inside shows that the folder was neither emptied nor replaced. With an entry in
        // it, it could not be removed as an empty folder either.
        writeFile(dir.file("faldrane.dat/inside.txt"), "kept");
        fake = FakeControls();
        start();
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].text, "Can't read " + dir.file("faldrane.dat") + ".");
        EXPECT_EQ(fake.messages[0].caption, std::nullopt);
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);

        addNew({"a.smc"});
        fake.type(IDC_OFFSET, "4");
        if (quick) {
            dlg->OnQuickBuild();
        } else {
            fake.saveReplies.push_back(dir.file("Faldrane.GBA"));
            dlg->OnSave();
        }
        // The image is written and the run ends as after any build, saying what was not saved.
        ASSERT_EQ(fake.messages.size(), 2u);
        EXPECT_EQ(fake.messages[1].text, "Done!\n" + dir.file("Faldrane.GBA") +
                                             ": 1 game, 0k; 32767k of 32768k left\n"
                                             "The settings were not saved: can't read " +
                                             dir.file("faldrane.dat") + ".");
        EXPECT_EQ(fake.messages[1].caption, std::optional<std::string>("Faldrane"));
        EXPECT_EQ(fake.messages[1].icon, MessageIcon::Warning);
        EXPECT_EQ(fake.beeps, 0);
        EXPECT_EQ(fake.closesPosted, 1);
        // The count of games stands at offset 40, as in the other builds with these pieces. The
        // image is complete although the settings could not be saved.
        EXPECT_EQ(readLe32(readFileBytes(dir.file("Faldrane.GBA")), 8 + 32), 1u);
        EXPECT_TRUE(fs::is_directory(dir.file("faldrane.dat")));
        EXPECT_EQ(readFileText(dir.file("faldrane.dat/inside.txt")), "kept");
        // The remembered list is this build's all the same.
        EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "0"), joinPath(romFolder(), "a.smc"));
        dlg.reset();
    }
}

#ifndef _WIN32
TEST_F(DialogTest, DatabaseThatCannotBeWrittenIsReportedAndTheWindowStays) {
    // A database larger than the file size limit, an image that fits under it.
    std::string lines;
    // 200 records make the file large enough that half its size still holds the image of 364
    // bytes, while the database, with one more record to write, does not fit.
    for (uint32_t crc = 1; crc <= 200; ++crc) {
        GameSettings record;
        record.crc = crc;
        lines += SettingsDatabase::formatLine(record);
    }
    writeFile(dir.file("faldrane.dat"), lines);
    start();
    ASSERT_TRUE(fake.messages.empty());
    addNew({"a.smc"});
    {
        test::FileSizeLimit limit(lines.size() / 2);
        ASSERT_TRUE(limit.ok());
        dlg->OnQuickBuild();
    }
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "Can't write to " + dir.file("faldrane.dat") + ".");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(fake.beeps, 0);
    EXPECT_EQ(fake.closesPosted, 0);
    // The image was written before the database failed and is kept; the window stays open because
    // the settings are not yet saved.
    EXPECT_TRUE(fs::exists(dir.file("Faldrane.GBA")));
    // The old file is still whole: a failed save must not cost the records that were there.
    EXPECT_EQ(readFileText(dir.file("faldrane.dat")), lines);
}
#endif

TEST_F(DialogTest, NoReadableGameIsReportedAndTheWindowStays) {
    start();
    addNew({"a.smc", "b.smc"});
    // Removed after they were added, so the list still holds both games, and the build is what
    // finds them gone.
    fs::remove(joinPath(romFolder(), "a.smc"));
    fs::remove(joinPath(romFolder(), "b.smc"));
    dlg->OnQuickBuild();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "None of the games could be read.");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(fake.closesPosted, 0);
    EXPECT_EQ(fake.beeps, 0);
}

TEST_F(DialogTest, AGameGoneBeforeTheBuildIsLeftOut) {
    start();
    addNew({"a.smc", "b.smc"});
    fs::remove(joinPath(romFolder(), "a.smc"));
    dlg->OnQuickBuild();
    // A game that can no longer be read is skipped without a message as long as another one is
    // left.
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(fake.closesPosted, 1);
    std::vector<uint8_t> image = readFileBytes(dir.file("Faldrane.GBA"));
    // One game in the image, though the list has two rows.
    EXPECT_EQ(readLe32(image, 8 + 32), 1u);
    // The remembered list is this build's, row for row: the next start skips the gone file.
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "count"), "2");
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "0"), joinPath(romFolder(), "a.smc"));
    EXPECT_EQ(iniValue(dlg->configPath(), "romlist", "1"), joinPath(romFolder(), "b.smc"));
}

TEST_F(DialogTest, AnOutputThatIsAnInputOrAnOwnFileIsRefusedAndNothingIsWritten) {
    start();
    addNew({"a.smc", "b.smc"});
    const std::string a = joinPath(romFolder(), "a.smc");
    const std::vector<uint8_t> romBefore = readFileBytes(a);
    // The file is replaced by known text after the add has written its own key, so the comparison
    // below would show any write at all.
    writeFile(dir.file("faldrane.ini"), "[romlist]\ncount=1\n0=/old/game.smc\n");
    // A ROM of the list, the same ROM by a roundabout path, the two files the program keeps, and a
    // file that could take the place of a built-in piece. The last one does not exist, so its name
    // alone has to be enough.
    std::vector<std::string> outputs = {a, dir.file("roms/../roms/a.smc"), dir.file("faldrane.dat"),
                                        dir.file("faldrane.ini"), dir.file("font.pal")};
#ifndef _WIN32
    // The link has a harmless name, but writing through it would overwrite a ROM of the list.
    // Creating links can need special rights on Windows, so this part is left out there.
    fs::create_symlink(joinPath(romFolder(), "b.smc"), dir.file("link.GBA"));
    outputs.push_back(dir.file("link.GBA"));
#endif
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        // One dialog serves all the outputs, so the messages are cleared for the count below to be
        // about this one.
        fake.messages.clear();
        fake.saveReplies.push_back(output);
        dlg->OnSave();
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].text, "Can't write to " + output + ".");
        EXPECT_EQ(fake.messages[0].caption, std::nullopt);
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(fake.closesPosted, 0);
        EXPECT_EQ(fake.waitDepth, 0);
        EXPECT_EQ(readFileBytes(a), romBefore);
        EXPECT_FALSE(fs::exists(dlg->databasePath()));
        EXPECT_FALSE(fs::exists(dir.file("font.pal")));
        EXPECT_EQ(readFileText(dir.file("faldrane.ini")), "[romlist]\ncount=1\n0=/old/game.smc\n");
    }
}

#ifndef _WIN32
TEST_F(DialogTest, OutOfMemoryIsAMessageAndTheWindowStays) {
    // The adds read on threads, whose memory arenas would serve an allocation that the main
    // one refuses under the limit: one arena for every thread.
    mallopt(M_ARENA_MAX, 1);
    // A patched game's data must be held in memory; unpatched ones may be copied without.
    rom("big.smc", 24 << 20);
    std::string datText;
    {
        // A first dialog finds out the CRC of the ROM, which the database line needs. It ends with
        // its block, before the dialog under test starts.
        FakeControls first;
        CBuilderDlg probe(first, DialogOptions{&m_pieces.pieces(), dir.str()});
        probe.OnInitDialog();
        probe.OnDropFiles({joinPath(romFolder(), "big.smc")});
        char line[64];
        // The last field, "0=AA", is the patch that makes the build hold the data in memory. The
        // whole line takes 30 characters, which fit into the 64 bytes.
        std::snprintf(line, sizeof line, "%08X|big|0|0|0|0|0|0|0=AA\n", probe.entryAt(0)->settings.crc);
        datText = line;
        writeFile(dir.file("faldrane.dat"), datText);
    }
    // The first dialog has written its "romdir" here; the one under test starts without it.
    fs::remove(dir.file("faldrane.ini"));
    start();
    addFiles(romFolder(), {"big.smc"});
    // Without a patch on the entry the build might never need the memory, and the failure would
    // not come about.
    ASSERT_TRUE(dlg->entryAt(0)->settings.patchText);
    {
        // The limit covers the build alone; the block lifts it before the checks, and before the
        // second build that has to succeed.
        test::MemoryLimit limit(8 << 20); // less than the ROM's data
        if (!limit.ok()) GTEST_SKIP() << "no address space limit here";
        dlg->OnQuickBuild();
    }
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].text, "Out of memory.");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(fake.closesPosted, 0);
    // The wait cursor was taken away although the build was broken off in the middle.
    EXPECT_EQ(fake.waitDepth, 0);
    EXPECT_FALSE(fs::exists(dir.file("Faldrane.GBA")));
    EXPECT_EQ(readFileText(dir.file("faldrane.dat")), datText);
    // With memory back the same build goes through.
    dlg->OnQuickBuild();
    EXPECT_EQ(fake.closesPosted, 1);
}
#endif

TEST_F(DialogTest, MissingPieceWarnsDuringTheBuild) {
    // The piece of size 0 stands for one that is missing, and the folder has no file to take its
    // place. The warning comes up while the image is being built.
    OwnPieces noFont(8, 4, 4, 0, 4);
    start(noFont.pieces());
    addNew({"a.smc"});
    dlg->OnQuickBuild();
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(fake.messages[0].text, "Required file missing.");
    EXPECT_EQ(fake.messages[0].caption, "Warning");
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
}

} // namespace
} // namespace faldrane::ui::testing
