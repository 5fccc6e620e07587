#include "builder_dlg.h"

#include "resource_ids.h"

#include "app/build.h"
#include "app/intake.h"
#include "assets/builtin_pieces.h"
#include "core/path_text.h"
#include "core/number_text.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"
#include "store/config_file.h"

#include <algorithm>
#include <climits>

namespace faldrane::ui {

namespace {

std::string formatted(const char* format, const std::string& value) {
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The save dialog's default extension: appended when the chosen file name has none.
std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    if (extension.empty() || path.find('.', nameStart) != std::string::npos) return path;
    return path + "." + extension;
}

// "Total", or "Total (1 game)", "Total (12 games)" once the list holds games.
std::string totalLabel(int games) {
    if (games <= 0) return "Total";
    return "Total (" + std::to_string(games) + (games == 1 ? " game)" : " games)");
}

// The progress of adding a run of files, open for the life of the object: the backend shows
// the wait cursor and, when the run lasts, a progress window with the file being read.
class AddProgress {
  public:
    AddProgress(DialogControls& controls, size_t count) : m_controls(controls) {
        m_controls.beginProgress(kAddingFilesTitle, static_cast<int>(std::min<size_t>(count, INT_MAX)));
    }
    ~AddProgress() { m_controls.endProgress(); }
    AddProgress(const AddProgress&) = delete;
    AddProgress& operator=(const AddProgress&) = delete;

    // Reports the next file; false when the user has cancelled, so that it is not added.
    bool next(std::string_view fileName) {
        m_controls.stepProgress(fileName);
        return !m_controls.progressCancelled();
    }

  private:
    DialogControls& m_controls;
};

constexpr int kEditorControls[] = {IDC_TITLE, IDC_SCROLLADDR, IDC_SCROLLADDR2, IDC_SCALE,     IDC_OFFSET,
                                   IDC_MORE,  IDC_EXTRA,      IDC_MODE21,      IDC_SRAM,      IDC_PAL,
                                   IDC_16BIT, IDC_DIFFERENCE, IDC_SAVE,        IDC_QUICKBUILD};

} // namespace

std::string romFilterPatterns() {
    std::string patterns;
    for (std::string_view extension : kRomExtensions)
        patterns.append(patterns.empty() ? "*." : ";*.").append(extension);
    return patterns;
}

CBuilderDlg::CBuilderDlg(DialogControls& controls, DialogOptions options)
    : m_controls(controls), m_pieces(options.pieces ? *options.pieces : builtinPieces()),
      m_szStartDir(std::move(options.startDir)), m_archives(options.archives) {}

CBuilderDlg::~CBuilderDlg() = default;

int CBuilderDlg::DoModal() {
    return m_controls.runModal(*this);
}

bool CBuilderDlg::OnInitDialog() {
    m_controls.setWindowText(kAppTitle);
    m_controls.limitText(IDC_TITLE, static_cast<int>(kMaxTitleLength));
    m_nSelected = -1;
    m_nTotalBytes = static_cast<int64_t>(builtinEstimate(m_pieces));
    ShowTotal();
    ShowSelectedEntry();

    if (m_szStartDir.empty()) m_szStartDir = currentFolder();
    m_szConfigPath = joinPath(m_szStartDir, kConfigFileName);
    m_szDatabasePath = joinPath(m_szStartDir, kDatabaseFileName);

    m_controls.setCheck(IDC_REMEMBER, readSaveList(m_szConfigPath) != 0);
    // Loaded before any game is added, so that restored games find their settings. A file that
    // is there but cannot be read is never replaced: builds write the image only.
    if (m_database.Load(m_szDatabasePath).status == DatabaseLoad::Status::Unreadable)
        m_controls.messageBox(formatted(kCantReadFormat, m_szDatabasePath), std::nullopt, MessageIcon::Error);
    RestoreRememberedList();
    return true;
}

bool CBuilderDlg::OnCommand(unsigned wParam) {
    // Enter in a dialog without a default button arrives as IDOK: it must neither close,
    // commit nor build.
    if (wParam == static_cast<unsigned>(IDOK)) return true;
    if (wParam == static_cast<unsigned>(IDCANCEL)) {
        OnCancel();
        return true;
    }
    return false;
}

void CBuilderDlg::OnClose() {
    writeSaveList(m_szConfigPath, m_controls.getCheck(IDC_REMEMBER) ? 1 : 0);
    m_controls.endDialog(IDCANCEL);
}

void CBuilderDlg::OnCancel() {
    m_controls.endDialog(IDCANCEL);
}

void CBuilderDlg::ShowTotal() {
    if (m_nTotalBytes < 0 || fitsSizeLimit(static_cast<uint64_t>(m_nTotalBytes)))
        m_controls.setText(IDC_TOTAL, formatKilobytes(m_nTotalBytes));
    else
        m_controls.setText(IDC_TOTAL, kTooBigText);
    m_controls.setText(IDC_TOTALLABEL, totalLabel(m_controls.listCount()));
}

GameEntry* CBuilderDlg::entryOfRow(int row) const {
    if (row < 0 || row >= m_controls.listCount()) return nullptr;
    return static_cast<GameEntry*>(m_controls.listItemData(row));
}

const GameEntry* CBuilderDlg::entryAt(int row) const {
    return entryOfRow(row);
}

void CBuilderDlg::appendRow(GameEntry* entry) {
    m_controls.listAddRow(listRowText(*entry), entry);
}

// ---- Game list --------------------------------------------------------------------------

bool CBuilderDlg::AddGameFile(std::shared_ptr<const std::string> folder, const std::string& fileName) {
    std::optional<GameEntry> made =
        makeGameEntry(std::move(folder), fileName, m_database, m_titleRule, m_archives);
    if (!made) return false;
    m_entries.push_back(std::make_unique<GameEntry>(std::move(*made)));
    GameEntry* entry = m_entries.back().get();
    appendRow(entry);
    m_nTotalBytes += static_cast<int64_t>(gameEstimate(*entry));
    ShowTotal();
    if (m_nSelected == -1) {
        m_controls.listSetCurSel(0);
        m_nSelected = 0;
        ShowSelectedEntry();
    }
    return true;
}

void CBuilderDlg::readTitleRule() {
    m_titleRule = readCleanTitles(m_szConfigPath) ? TitleRule::Clean : TitleRule::FileName;
}

void CBuilderDlg::RestoreRememberedList() {
    if (!m_controls.getCheck(IDC_REMEMBER)) return;
    ArchiveHold hold(m_archives);
    readTitleRule();
    std::vector<std::string> remembered = readRememberedList(m_szConfigPath);
    if (remembered.empty()) return;
    // A file that is gone is passed over without a word; a ROM inside an archive that cannot be
    // read is named, as when it is added.
    std::vector<std::string> unreadable;
    {
        AddProgress progress(m_controls, remembered.size());
        for (const std::string& path : remembered) {
            std::optional<std::pair<std::string, std::string>> parts = splitPath(path);
            // A bare name, an empty value or a value ending in a separator names no file.
            if (!parts || parts->second.empty()) continue;
            if (!progress.next(parts->second)) break;
            // Each restored row gets a folder text of its own.
            addOrTellWhy(std::make_shared<const std::string>(parts->first), parts->second, unreadable);
        }
    }
    reportLeftOut({}, unreadable);
}

void CBuilderDlg::OnAddFiles() {
    OpenFilesRequest request;
    request.title = kAddFilesTitle;
    request.filters = {{kRomFilterLabel, romFilterPatterns()}, {"*.SMC", "*.SMC"}, {"*.*", "*.*"}};
    // The filter last chosen; a value that names none shows the first.
    int filter = readRomFilter(m_szConfigPath);
    if (filter > 0 && static_cast<size_t>(filter) < request.filters.size())
        request.filterIndex = static_cast<size_t>(filter);
    request.initialDir = readRomDir(m_szConfigPath);
    std::optional<OpenFilesResult> chosen = m_controls.openFiles(request);
    if (!chosen || chosen->names.empty()) return;
    ArchiveHold hold(m_archives);
    readTitleRule();

    auto folder = std::make_shared<const std::string>(chosen->folder);
    std::vector<std::string> leftOut, unreadable;
    {
        // An archive among the chosen files gives the ROMs inside it, named from the same folder.
        std::vector<std::string> paths;
        for (const std::string& name : chosen->names) {
            if (name.empty()) break;
            paths.push_back(joinPath(*folder, name));
        }
        Intake intake(paths, {m_archives});
        tellRefused(intake.refused(), leftOut, unreadable);
        AddProgress progress(m_controls, intake.roms().size());
        for (const IntakeRom& rom : intake.roms()) {
            const std::string name = rom.path.substr(folder->size() + 1);
            if (!progress.next(name)) break;
            addOrTellWhy(folder, name, unreadable);
        }
    }
    writeRomDir(m_szConfigPath, *folder);
    if (chosen->filterIndex != request.filterIndex && chosen->filterIndex < request.filters.size())
        writeRomFilter(m_szConfigPath, static_cast<int>(chosen->filterIndex));
    reportLeftOut(leftOut, unreadable);
}

void CBuilderDlg::OnDropFiles(const std::vector<std::string>& paths) {
    ArchiveHold hold(m_archives);
    readTitleRule();
    std::optional<std::string> firstFolder;
    for (const std::string& path : paths) {
        std::optional<std::pair<std::string, std::string>> parts = splitPath(path);
        if (parts) {
            firstFolder = parts->first;
            break;
        }
    }
    // A dropped folder gives the ROM files inside it; a file dropped itself that is not a ROM
    // is left out and named.
    std::vector<std::string> leftOut, unreadable;
    std::shared_ptr<const std::string> folder;
    {
        Intake intake(paths, {m_archives});
        tellRefused(intake.refused(), leftOut, unreadable);
        AddProgress progress(m_controls, intake.roms().size());
        for (const IntakeRom& rom : intake.roms()) {
            std::optional<std::pair<std::string, std::string>> parts = splitPath(rom.path);
            if (!parts || parts->second.empty()) continue;
            if (!progress.next(parts->second)) break;
            // Files from one folder share its text; another folder gets a copy of its own.
            if (!folder || *folder != parts->first)
                folder = std::make_shared<const std::string>(parts->first);
            addOrTellWhy(folder, parts->second, unreadable);
        }
    }
    if (firstFolder) writeRomDir(m_szConfigPath, *firstFolder);
    reportLeftOut(leftOut, unreadable);
}

void CBuilderDlg::addOrTellWhy(std::shared_ptr<const std::string> folder, const std::string& fileName,
                               std::vector<std::string>& unreadable) {
    if (AddGameFile(folder, fileName) || !m_archives) return;
    // A ROM inside an archive that could not be unpacked is named with the archive's reason; a
    // file that cannot be opened is passed over, as ever.
    std::optional<MemberPlace> place = findMemberPlace(joinPath(*folder, fileName), *m_archives);
    std::string error;
    if (place && !scanArchiveMember(*place, *m_archives, error)) unreadable.push_back(error);
}

void CBuilderDlg::tellRefused(const std::vector<IntakeRefusal>& refused, std::vector<std::string>& leftOut,
                              std::vector<std::string>& unreadable) {
    for (const IntakeRefusal& refusal : refused) {
        if (refusal.kind == IntakeRefusal::Kind::NotRom)
            leftOut.push_back(std::string(pathName(refusal.path)) + " (" + refusal.reason + ")");
        else if (refusal.kind == IntakeRefusal::Kind::Unreadable)
            unreadable.push_back(refusal.reason);
    }
}

void CBuilderDlg::reportLeftOut(const std::vector<std::string>& leftOut,
                                const std::vector<std::string>& unreadable) {
    constexpr size_t kMaxNamed = 20; // a box that still fits on the screen
    std::string text;
    auto list = [&](const char* heading, const std::vector<std::string>& items) {
        if (items.empty()) return;
        if (!text.empty()) text += "\n\n";
        text += heading;
        for (size_t i = 0; i < items.size() && i < kMaxNamed; ++i)
            text += "\n" + items[i];
        if (items.size() > kMaxNamed) text += "\n(and " + std::to_string(items.size() - kMaxNamed) + " more)";
    };
    list(kLeftOutText, leftOut);
    list(kUnreadableText, unreadable);
    if (!text.empty()) m_controls.messageBox(text, std::nullopt, MessageIcon::Warning);
}

void CBuilderDlg::OnRemove() {
    int i = m_controls.listCurSel();
    GameEntry* entry = entryOfRow(i);
    if (!entry) return;
    m_nTotalBytes -= static_cast<int64_t>(gameEstimate(*entry));
    m_controls.listDeleteRow(i);
    // The settings block stays in the database; only the entry goes.
    std::erase_if(m_entries, [entry](const std::unique_ptr<GameEntry>& e) { return e.get() == entry; });
    if (i >= m_controls.listCount()) --i;
    m_controls.listSetCurSel(i);
    m_nSelected = i;
    ShowSelectedEntry();
    ShowTotal();
}

void CBuilderDlg::OnDeleteKeyGameList() {
    OnRemove();
}

void CBuilderDlg::OnSort() {
    int n = m_controls.listCount();
    if (n == 0) return;
    CommitEditor();
    std::vector<GameEntry*> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        entries.push_back(entryOfRow(i));
    std::stable_sort(entries.begin(), entries.end(), [](const GameEntry* a, const GameEntry* b) {
        return compareTitles(a->settings.titleText(), b->settings.titleText()) < 0;
    });
    m_controls.listReset();
    for (GameEntry* entry : entries)
        appendRow(entry);
    m_controls.listSetCurSel(0);
    m_nSelected = 0;
    ShowSelectedEntry();
}

int CBuilderDlg::OnDeltaPosMove(int delta) {
    constexpr int kResult = 1; // the control's own position never changes
    int i = m_controls.listCurSel();
    int neighbour;
    if (delta < 0) {
        if (i <= 0) return kResult;
        neighbour = i - 1;
    } else {
        if (i == -1 || i >= m_controls.listCount() - 1) return kResult;
        neighbour = i + 1;
    }
    // The neighbour moves to the selected row's place; the selected entry takes the
    // neighbour's index.
    GameEntry* moved = entryOfRow(neighbour);
    m_controls.listDeleteRow(neighbour);
    m_controls.listInsertRow(i, listRowText(*moved), moved);
    m_nSelected += delta < 0 ? -1 : 1;
    m_controls.listSetCurSel(m_nSelected);
    m_controls.setFocus(IDC_MOVE);
    return kResult;
}

void CBuilderDlg::OnSelChangeGameList() {
    CommitEditor();
    m_nSelected = m_controls.listCurSel();
    ShowSelectedEntry();
}

// ---- Entry editor -----------------------------------------------------------------------

void CBuilderDlg::ShowSelectedEntry() {
    const GameEntry* entry = m_nSelected == -1 ? nullptr : entryOfRow(m_nSelected);
    uint32_t flags = 0;
    if (!entry) {
        for (int id : {IDC_TITLE, IDC_FILENAME, IDC_GAMESIZE, IDC_SCROLLADDR, IDC_SCROLLADDR2, IDC_SCALE,
                       IDC_OFFSET, IDC_MORE, IDC_EXTRA})
            m_controls.setText(id, "");
    } else {
        const GameSettings& s = entry->settings;
        flags = s.flags;
        m_controls.setText(IDC_TITLE, s.titleText());
        m_controls.setText(IDC_FILENAME, entry->fileName);
        m_controls.setText(IDC_GAMESIZE, formatKilobytes(s.romSize));
        m_controls.setText(IDC_SCROLLADDR, formatHex(s.scrollAddress, 6));
        m_controls.setText(IDC_SCROLLADDR2, formatHex(s.scrollAddress2, 6));
        m_controls.setText(IDC_SCALE, std::to_string(s.scrollScale));
        m_controls.setText(IDC_OFFSET, std::to_string(s.scrollOffset));
        m_controls.setText(IDC_MORE, formatHex(moreSettings(s.flags), 4));
        m_controls.setText(IDC_EXTRA, formatHex(s.extraSettings, 8));
    }
    for (int id : kEditorControls) {
        bool on = entry != nullptr;
        if (id == IDC_SCROLLADDR2) on = on && (flags & FLAG_DIFFERENCE) != 0;
        if (id == IDC_PAL) on = false; // shows the probed flag, never edited
        m_controls.enable(id, on);
    }
    m_controls.setCheck(IDC_MODE21, (flags & FLAG_MODE21) != 0);
    m_controls.setCheck(IDC_SRAM, (flags & FLAG_SRAM) != 0);
    m_controls.setCheck(IDC_PAL, (flags & FLAG_PAL) != 0);
    m_controls.setCheck(IDC_16BIT, (flags & FLAG_16BIT) != 0);
    m_controls.setCheck(IDC_DIFFERENCE, (flags & FLAG_DIFFERENCE) != 0);
}

void CBuilderDlg::CommitEditor() {
    if (m_nSelected == -1) return;
    GameEntry* entry = entryOfRow(m_nSelected);
    if (!entry) return;
    GameSettings& s = entry->settings;
    auto read = [&](int id) { return readFieldInteger(m_controls.getText(id)); };
    if (auto v = read(IDC_SCROLLADDR)) s.scrollAddress = *v;
    if (auto v = read(IDC_SCROLLADDR2)) s.scrollAddress2 = *v;
    if (auto v = read(IDC_SCALE)) s.scrollScale = static_cast<int32_t>(*v);
    if (auto v = read(IDC_OFFSET)) s.scrollOffset = static_cast<int32_t>(*v);
    if (auto v = read(IDC_EXTRA)) s.extraSettings = *v;
    // "More settings" that reads no number keeps the word it had, like every other field.
    uint32_t more = read(IDC_MORE).value_or(moreSettings(s.flags));
    s.flags = composeFlags(more, m_controls.getCheck(IDC_MODE21), m_controls.getCheck(IDC_PAL),
                           m_controls.getCheck(IDC_SRAM), m_controls.getCheck(IDC_DIFFERENCE),
                           m_controls.getCheck(IDC_16BIT));
    m_database.Store(s);
}

void CBuilderDlg::OnKillFocusTitle() {
    if (m_nSelected == -1) return;
    GameEntry* entry = entryOfRow(m_nSelected);
    if (!entry) return;
    entry->settings.setTitle(m_controls.getText(IDC_TITLE));
    // Deleting the selected row clears the selection, so it is set again.
    m_controls.listDeleteRow(m_nSelected);
    m_controls.listInsertRow(m_nSelected, listRowText(*entry), entry);
    m_controls.listSetCurSel(m_nSelected);
    m_database.Store(entry->settings);
}

void CBuilderDlg::OnDifference() {
    m_controls.enable(IDC_SCROLLADDR2, m_controls.getCheck(IDC_DIFFERENCE));
}

// ---- Builds -----------------------------------------------------------------------------

void CBuilderDlg::OnSave() {
    RunBuild(false);
}

void CBuilderDlg::OnQuickBuild() {
    RunBuild(true);
}

std::optional<std::string> CBuilderDlg::ChooseOutputFile() {
    SaveFileRequest request;
    request.proposedName = kDefaultImageName;
    request.filters = {{"*.GBA", "*.GBA"}, {"*.*", "*.*"}};
    request.initialDir = m_szStartDir;
    request.defaultExtension = "GBA";
    std::optional<std::string> chosen = m_controls.saveFile(request);
    if (!chosen || chosen->empty()) return std::nullopt;
    return withDefaultExtension(*chosen, request.defaultExtension);
}

void CBuilderDlg::messageCantWrite(const std::string& path) {
    m_controls.messageBox(formatted(kCantWriteFormat, path), std::nullopt, MessageIcon::Error);
}

void CBuilderDlg::RunBuild(bool quick) {
    if (m_nTotalBytes >= 0 && !fitsSizeLimit(static_cast<uint64_t>(m_nTotalBytes))) {
        m_controls.messageBox(kSizeLimitText, kSizeLimitCaption, MessageIcon::Error);
        return;
    }
    int n = m_controls.listCount();
    if (n == 0) return;
    CommitEditor();

    std::string outputPath;
    if (quick) {
        outputPath = joinPath(m_szStartDir, kDefaultImageName);
    } else {
        std::optional<std::string> chosen = ChooseOutputFile();
        if (!chosen) return;
        outputPath = std::move(*chosen);
    }

    std::vector<const GameEntry*> entries;
    for (int i = 0; i < n; ++i)
        if (const GameEntry* entry = entryOfRow(i)) entries.push_back(entry);
    ListedGames games(std::move(entries));
    BuildRequest request;
    request.outputPath = outputPath;
    request.image.startDir = m_szStartDir;
    request.configPath = m_szConfigPath;
    request.databasePath = m_szDatabasePath;
    request.remember = m_controls.getCheck(IDC_REMEMBER);
    request.image.pieces = m_pieces;
    request.database = &m_database;
    request.image.archives = m_archives;

    m_controls.beginWaitCursor();
    BuildResult result;
    {
        ArchiveHold hold(m_archives);
        result = buildImage(request, games);
    }
    // The image's own warning belongs to the build, under its wait cursor.
    for (size_t i = 0; i < result.image.missing.size(); ++i)
        m_controls.messageBox(kRequiredFileText, std::string_view(kWarningCaption), MessageIcon::Warning);
    m_controls.endWaitCursor();

    switch (result.image.status) {
    case ImageStatus::Ok:
    case ImageStatus::Stopped: // the list's games never stop a build
        break;
    case ImageStatus::OutputRefused:
    case ImageStatus::CannotOpenOutput:
    case ImageStatus::WriteFailed:
        messageCantWrite(outputPath);
        break;
    case ImageStatus::ReadFailed:
        m_controls.messageBox(formatted(kCantReadFormat, result.image.path), std::nullopt, MessageIcon::Error);
        break;
    case ImageStatus::NoGameReadable:
        m_controls.messageBox(kNoGameReadableText, std::nullopt, MessageIcon::Error);
        break;
    case ImageStatus::OutOfMemory:
        m_controls.messageBox(kOutOfMemoryText, std::nullopt, MessageIcon::Error);
        break;
    case ImageStatus::TooLarge:
        m_controls.messageBox(kSizeLimitText, kSizeLimitCaption, MessageIcon::Error);
        break;
    }
    if (result.database == Written::Failed && !result.databaseUnreadable())
        messageCantWrite(m_szDatabasePath);
    // Only a complete image ends the run; otherwise the window stays so that nothing of the run
    // is lost. The remembered list is recorded without a word.
    if (!result.complete()) return;

    // A database that could not be read was left as it is: the final message says so.
    if (result.databaseUnreadable())
        m_controls.messageBox(std::string(kDoneText) + "\n" +
                                  formatted(kSettingsNotSavedFormat, m_szDatabasePath),
                              kAppTitle, MessageIcon::Warning);
    else if (quick)
        m_controls.beep();
    else
        m_controls.messageBox(kDoneText, kAppTitle, MessageIcon::None);
    m_controls.postClose();
}

} // namespace faldrane::ui
