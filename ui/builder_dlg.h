// The main dialog: start-up, the game list, the entry editor and the build commands. Every
// decision of the window lives here; the window itself is reached only through DialogControls.
#pragma once

#include "dialog_controls.h"

#include "core/clean_title.h"
#include "core/game_entry.h"
#include "core/image_builder.h"
#include "store/settings_database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace faldrane {
class ArchiveReader;
class Intake;
} // namespace faldrane

namespace faldrane::ui {

// What the dialog takes from its surroundings; the defaults are those of the real program.
struct DialogOptions {
    // The five pieces ahead of the games; null means the embedded ones.
    const BuiltinPieces* pieces = nullptr;
    // The start-up folder; empty means the process's current folder at OnInitDialog.
    std::string startDir;
    // Reads the ROMs inside archives; none leaves archives out as files that are not ROMs.
    const ArchiveReader* archives = nullptr;
};

// Texts of the dialog's messages.
inline constexpr const char* kAppTitle = "Faldrane";
// "32MB size limit exceeded by %s.\n(remove some games)", with the kilobytes to remove.
inline constexpr const char* kSizeLimitFormat = "32MB size limit exceeded by %s.\n(remove some games)";
inline constexpr const char* kSizeLimitCaption = "Oh no!";
inline constexpr const char* kCantWriteFormat = "Can't write to %s.";
inline constexpr const char* kCantReadFormat = "Can't read %s.";
inline constexpr const char* kNoGameReadableText = "None of the games could be read.";
inline constexpr const char* kRequiredFileText = "Required file missing.";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kOutOfMemoryText = "Out of memory.";
inline constexpr const char* kDoneText = "Done!";
// How long the message of a finished "!!" build stays before the window closes.
inline constexpr int kQuickBuildMessageMs = 4000;
inline constexpr const char* kMissingRememberedText =
    "These games of the remembered list were not found and are left out:\n";
inline constexpr const char* kStillRememberedText = "They stay remembered until the next build.";
// The last line of the final message of a build that left an unreadable database alone.
inline constexpr const char* kSettingsNotSavedFormat = "The settings were not saved: can't read %s.";
// The total at or above the limit: "TOO BIG!", then the kilobytes to remove ("TOO BIG! +345k").
inline constexpr const char* kTooBigText = "TOO BIG!";
inline constexpr const char* kAddFilesTitle = "Add files...";
inline constexpr const char* kAddFolderTitle = "Add folder...";
// The title field's context menu entry: "Use the ROM's own title: \"SKY TALE\"".
inline constexpr const char* kHeaderTitleOfferFormat = "Use the ROM's own title: \"%s\"";
inline constexpr const char* kAddingFilesTitle = "Adding files...";
inline constexpr const char* kLeftOutText = "These files are not SNES ROMs and were left out:\n";
inline constexpr const char* kUnreadableText = "These could not be read and were left out:\n";
inline constexpr const char* kDuplicatesText =
    "These games are in the list more than once, with the same data (they stay added):\n";
inline constexpr const char* kRomFilterLabel = "SNES ROMs";
// The open dialog's patterns of that filter: "*.smc;*.sfc;..." for each of kRomExtensions.
std::string romFilterPatterns();

class CBuilderDlg {
  public:
    explicit CBuilderDlg(DialogControls& controls, DialogOptions options = {});
    ~CBuilderDlg(); // releases the entries still in the list
    CBuilderDlg(const CBuilderDlg&) = delete;
    CBuilderDlg& operator=(const CBuilderDlg&) = delete;

    // Runs the dialog modally through its controls; returns the endDialog result.
    int DoModal();

    // Window-level handlers.
    bool OnInitDialog();
    // Returns true when the command was taken here: IDOK (the Enter key outside a push button)
    // does nothing; everything else is left to the default handling.
    bool OnCommand(unsigned wParam);
    // Keeps the run's work (the editor taken, the settings database saved as a build saves it,
    // the list recorded while "Remember list" is checked), writes "savelist", ends the dialog.
    void OnClose();
    void OnCancel(); // Esc: ends the dialog without writing anything

    // Game list.
    // Whether the file gave a row.
    bool AddGameFile(std::shared_ptr<const std::string> folder, const std::string& fileName);
    void RestoreRememberedList();
    void OnAddFiles();
    // "Add folder...": the ROMs of a folder chosen in the folder dialog, as a dropped folder gives.
    void OnAddFolder();
    void OnDropFiles(const std::vector<std::string>& paths);
    // Removes the selected games.
    void OnRemove();
    // The Delete key while the list has the focus: the same as the red cross.
    void OnDeleteKeyGameList();
    void OnSort();
    // A step of the move control (negative: up) for the selected games together; returns the
    // notification result, always 1.
    int OnDeltaPosMove(int delta);
    // Ctrl+Up and Ctrl+Down: the move control's steps from anywhere in the window.
    void OnMoveKey(int delta);
    void OnSelChangeGameList();

    // Entry editor.
    void ShowSelectedEntry();
    // Takes the fields into the entry; a field that is not a whole number in range keeps the
    // entry's value, and a note at the field says so.
    void CommitEditor();
    void OnKillFocusTitle();
    // Enter in the title field takes the title, as leaving the field does.
    void OnEnterTitle();
    // The title field's offer: the title of the ROM's own header, put into the field and taken.
    void OnTakeOffer(int id);
    void OnDifference();
    // The "Clean titles" box: the rule for new games' titles, kept as "cleantitles".
    void OnCleanTitles();

    // Builds.
    void OnSave();
    void OnQuickBuild();
    void RunBuild(bool quick);
    std::optional<std::string> ChooseOutputFile();

    // The running estimate in IDC_TOTAL, and the number of games beside the "Total" label.
    void ShowTotal();

    // State, for the backends and the tests.
    int selected() const { return m_nSelected; }
    int64_t totalBytes() const { return m_nTotalBytes; }
    const std::string& startDir() const { return m_szStartDir; }
    const std::string& configPath() const { return m_szConfigPath; }
    const std::string& databasePath() const { return m_szDatabasePath; }
    const SettingsDatabase& database() const { return m_database; }
    const GameEntry* entryAt(int row) const;

  private:
    // A field the editor's commit could not take.
    struct Refusal {
        int id;
        std::string note;
    };
    GameEntry* entryOfRow(int row) const;
    // The commit without its notes: the fields it refused, in the editor's order.
    std::vector<Refusal> commitFields();
    void showRefusals(const std::vector<Refusal>& refused);
    // Closing: the editor taken and the settings database and the list saved, unless a build
    // saved them already.
    void saveWork();
    // The rows' paths, with the remembered rows that were not found back in their places.
    std::vector<std::string> listToRemember() const;
    // The entries added since the rows were last brought up to date, appended to the list in one
    // change, the first row selected when none was.
    void listAddedEntries();
    // The rows of the entries added and the total, as an add shows them a batch at a time.
    void showAdded();
    void messageCantWrite(const std::string& path);
    // What an add has to say: the files it left out ("name (kind)"), what it could not read, and
    // the games it added that the list held already.
    struct AddReport {
        std::vector<std::string> leftOut, unreadable, duplicates;
        std::vector<std::string> missing; // of the remembered list, at start-up
    };
    // Adds the files, folders and archives in order.
    AddReport addPaths(const std::vector<std::string>& paths);
    // The entry taken into the dialog and the total counted; its row comes with the others of its
    // add (listAddedEntries), the total with ShowTotal.
    void addEntry(GameEntry made);
    // The ROM at index of the intake, read on its threads, as a row (addEntry); a ROM inside an
    // archive that could not be read adds its reason to `unreadable`. Whether it gave a row.
    bool addFromIntake(Intake& intake, size_t index, std::vector<std::string>& unreadable);
    // One message with what the add has to say, when it has anything.
    void reportAdded(const AddReport& report);
    // How games new to the database get their titles: the "Clean titles" box.
    TitleRule titleRule() const;

    DialogControls& m_controls;
    const BuiltinPieces& m_pieces;
    SettingsDatabase m_database;
    // The entries of the list rows; a row's item data points into this pool.
    std::vector<std::unique_ptr<GameEntry>> m_entries;
    std::vector<GameEntry*> m_unlisted; // added, without a row yet

    int m_nSelected = -1;
    int64_t m_nTotalBytes = 0; // 64 bits: a long list can pass 2 GiB without wrapping
    std::string m_szDatabasePath;
    std::string m_szConfigPath;
    std::string m_szStartDir;
    const ArchiveReader* m_archives;
    // Rows of the remembered list that gave no game at start-up (the file was not found, or
    // the restore was cancelled before it): their place in the list and their path. They stay
    // remembered until a build records the list.
    std::vector<std::pair<size_t, std::string>> m_notRestored;
    // A build has saved the settings database and recorded the list: closing leaves them.
    bool m_bBuilt = false;
};

} // namespace faldrane::ui
