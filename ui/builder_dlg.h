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
struct IntakeRefusal;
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
inline constexpr const char* kSizeLimitText = "32MB size limit exceeded.\n(remove some games)";
inline constexpr const char* kSizeLimitCaption = "Oh no!";
inline constexpr const char* kCantWriteFormat = "Can't write to %s.";
inline constexpr const char* kCantReadFormat = "Can't read %s.";
inline constexpr const char* kNoGameReadableText = "None of the games could be read.";
inline constexpr const char* kRequiredFileText = "Required file missing.";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kOutOfMemoryText = "Out of memory.";
inline constexpr const char* kDoneText = "Done!";
// The last line of the final message of a build that left an unreadable database alone.
inline constexpr const char* kSettingsNotSavedFormat = "The settings were not saved: can't read %s.";
inline constexpr const char* kTooBigText = "TOO BIG!";
inline constexpr const char* kAddFilesTitle = "Add files...";
inline constexpr const char* kAddingFilesTitle = "Adding files...";
inline constexpr const char* kLeftOutText = "These files are not SNES ROMs and were left out:\n";
inline constexpr const char* kUnreadableText = "These could not be read and were left out:\n";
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
    void OnClose();  // writes "savelist", then ends the dialog
    void OnCancel(); // Esc: ends the dialog without writing anything

    // Game list.
    // Whether the file gave a row.
    bool AddGameFile(std::shared_ptr<const std::string> folder, const std::string& fileName);
    void RestoreRememberedList();
    void OnAddFiles();
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnRemove();
    // The Delete key while the list has the focus: the same as the red cross.
    void OnDeleteKeyGameList();
    void OnSort();
    // A step of the move control (negative: up); returns the notification result, always 1.
    int OnDeltaPosMove(int delta);
    void OnSelChangeGameList();

    // Entry editor.
    void ShowSelectedEntry();
    void CommitEditor();
    void OnKillFocusTitle();
    void OnDifference();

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
    GameEntry* entryOfRow(int row) const;
    void appendRow(GameEntry* entry);
    void messageCantWrite(const std::string& path);
    // One message naming the files an add left out ("name (kind)"), when there are any.
    // AddGameFile; a ROM inside an archive that could not be read adds its reason to `unreadable`.
    void addOrTellWhy(std::shared_ptr<const std::string> folder, const std::string& fileName,
                      std::vector<std::string>& unreadable);
    // The files an add refused: those that are no ROMs as "name (kind)", the rest as the reasons.
    void tellRefused(const std::vector<IntakeRefusal>& refused, std::vector<std::string>& leftOut,
                     std::vector<std::string>& unreadable);
    void reportLeftOut(const std::vector<std::string>& leftOut, const std::vector<std::string>& unreadable);
    void readTitleRule();

    DialogControls& m_controls;
    const BuiltinPieces& m_pieces;
    SettingsDatabase m_database;
    // The entries of the list rows; a row's item data points into this pool.
    std::vector<std::unique_ptr<GameEntry>> m_entries;

    int m_nSelected = -1;
    int64_t m_nTotalBytes = 0; // 64 bits: a long list can pass 2 GiB without wrapping
    std::string m_szDatabasePath;
    std::string m_szConfigPath;
    std::string m_szStartDir;
    // How games new to the database get their titles ("cleantitles"), read by each command
    // that adds.
    TitleRule m_titleRule = TitleRule::FileName;
    const ArchiveReader* m_archives;
};

} // namespace faldrane::ui
