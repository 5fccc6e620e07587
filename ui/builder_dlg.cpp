#include "builder_dlg.h"

#include "progress_pace.h"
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
#include <functional>
#include <map>
#include <system_error>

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

// A heading and the items below it, one a line; a long list names twenty and counts the rest,
// so that its box still fits on the screen.
std::string namedList(std::string_view heading, const std::vector<std::string>& items) {
    constexpr size_t kMaxNamed = 20;
    std::string text(heading);
    for (size_t i = 0; i < items.size() && i < kMaxNamed; ++i)
        text += "\n" + items[i];
    if (items.size() > kMaxNamed) text += "\n(and " + std::to_string(items.size() - kMaxNamed) + " more)";
    return text;
}

// What a finished build wrote: "PATH: 3 games, 1374k; 31393k of 32768k left".
std::string builtSummary(const std::string& path, size_t games, uint64_t bytes) {
    const uint64_t left = bytes < kSizeLimit ? kSizeLimit - bytes : 0;
    return path + ": " + std::to_string(games) + (games == 1 ? " game, " : " games, ") +
           std::to_string(bytes / 1024) + "k; " + std::to_string(left / 1024) + "k of " +
           std::to_string(kSizeLimit / 1024) + "k left";
}

// The editor's number fields: how the note names each, the range its text must lie in, and
// how the entry's value shows.
struct NumberField {
    int id;
    const char* label;
    int64_t min, max;
};
constexpr NumberField kNumberFields[] = {
    {IDC_SCROLLADDR, "Autoscroll address", kMin32, kMax32},
    {IDC_SCROLLADDR2, "Second autoscroll address", kMin32, kMax32},
    {IDC_SCALE, "Scale %", kMin32, kMax32},
    {IDC_OFFSET, "Offset \xC2\xB1", kMin32, kMax32},
    {IDC_EXTRA, "Even more settings", kMin32, kMax32},
    {IDC_MORE, "More settings", 0, 0xFFFF},
};

// The text a field shows for the entry's value.
std::string shownValue(int id, const GameSettings& s) {
    switch (id) {
    case IDC_SCROLLADDR:
        return formatHex(s.scrollAddress, 6);
    case IDC_SCROLLADDR2:
        return formatHex(s.scrollAddress2, 6);
    case IDC_SCALE:
        return std::to_string(s.scrollScale);
    case IDC_OFFSET:
        return std::to_string(s.scrollOffset);
    case IDC_EXTRA:
        return formatHex(s.extraSettings, 8);
    case IDC_MORE:
        return formatHex(moreSettings(s.flags), 4);
    default:
        return {};
    }
}

// How much a list is over the limit, as the kilobytes to remove: "345k". An estimate of exactly
// the limit is one byte over, and so 1k.
std::string overLimit(int64_t estimate) {
    return formatKilobytes((estimate - static_cast<int64_t>(kSizeLimit)) / 1024 * 1024 + 1024);
}

// "Total", or "Total (1 game)", "Total (12 games)" once the list holds games.
std::string totalLabel(int games) {
    if (games <= 0) return "Total";
    return "Total (" + std::to_string(games) + (games == 1 ? " game)" : " games)");
}

// The progress of adding a run of files, open for the life of the object: the backend shows
// the wait cursor and, when the run lasts, a progress window with the file being read. The
// window shows the games added so far a batch at a time, at the pace of the progress.
class AddProgress {
  public:
    AddProgress(DialogControls& controls, size_t count, std::function<void()> showAdded)
        : m_controls(controls), m_showAdded(std::move(showAdded)) {
        m_controls.beginProgress(kAddingFilesTitle, static_cast<int>(std::min<size_t>(count, INT_MAX)));
        m_pace.begin();
    }
    ~AddProgress() { m_controls.endProgress(); }
    AddProgress(const AddProgress&) = delete;
    AddProgress& operator=(const AddProgress&) = delete;

    // Reports the next file; false when the user has cancelled, so that it is not added.
    bool next(std::string_view fileName) {
        if (m_pace.stepDue()) m_showAdded();
        m_controls.stepProgress(fileName);
        return !m_controls.progressCancelled();
    }

  private:
    DialogControls& m_controls;
    std::function<void()> m_showAdded;
    ProgressPace m_pace;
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
    m_controls.setCheck(IDC_CLEANTITLES, readCleanTitles(m_szConfigPath));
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
    saveWork();
    writeSaveList(m_szConfigPath, m_controls.getCheck(IDC_REMEMBER) ? 1 : 0);
    m_controls.endDialog(IDCANCEL);
}

void CBuilderDlg::saveWork() {
    if (m_bBuilt) return;
    // The title field may still hold a title that no focus change has taken.
    OnKillFocusTitle();
    commitFields();
    // An empty database and no file: nothing to keep, and no empty file to create.
    if (m_database.size() > 0) {
        DatabaseSave saved = m_database.Save(m_szDatabasePath);
        if (saved.status == DatabaseSave::Status::Unreadable)
            m_controls.messageBox(formatted(kSettingsNotSavedFormat, m_szDatabasePath), std::nullopt,
                                  MessageIcon::Warning);
        else if (!saved)
            messageCantWrite(m_szDatabasePath);
    }
    if (m_controls.getCheck(IDC_REMEMBER) && !writeRememberedList(m_szConfigPath, listToRemember()))
        messageCantWrite(m_szConfigPath);
}

std::vector<std::string> CBuilderDlg::listToRemember() const {
    std::vector<std::string> paths;
    for (int i = 0, n = m_controls.listCount(); i < n; ++i)
        if (const GameEntry* entry = entryOfRow(i)) paths.push_back(entry->path());
    // In ascending places, so that an untouched list comes back as it was remembered.
    for (const auto& [place, path] : m_notRestored)
        paths.insert(paths.begin() + static_cast<std::ptrdiff_t>(std::min(place, paths.size())), path);
    return paths;
}

void CBuilderDlg::OnCancel() {
    m_controls.endDialog(IDCANCEL);
}

void CBuilderDlg::ShowTotal() {
    if (m_nTotalBytes < 0 || fitsSizeLimit(static_cast<uint64_t>(m_nTotalBytes)))
        m_controls.setText(IDC_TOTAL, formatKilobytes(m_nTotalBytes));
    else
        m_controls.setText(IDC_TOTAL, std::string(kTooBigText) + " +" + overLimit(m_nTotalBytes));
    m_controls.setText(IDC_TOTALLABEL, totalLabel(m_controls.listCount()));
}

GameEntry* CBuilderDlg::entryOfRow(int row) const {
    if (row < 0 || row >= m_controls.listCount()) return nullptr;
    return static_cast<GameEntry*>(m_controls.listItemData(row));
}

const GameEntry* CBuilderDlg::entryAt(int row) const {
    return entryOfRow(row);
}

void CBuilderDlg::showAdded() {
    listAddedEntries();
    ShowTotal();
}

void CBuilderDlg::listAddedEntries() {
    if (m_unlisted.empty()) return;
    std::vector<ListRow> rows;
    rows.reserve(m_unlisted.size());
    for (GameEntry* entry : m_unlisted)
        rows.push_back({listRowText(*entry), entry});
    m_unlisted.clear();
    m_controls.listAddRows(rows);
    if (m_nSelected == -1) {
        m_controls.listSetCurSel(0);
        m_nSelected = 0;
        ShowSelectedEntry();
    }
}

// ---- Game list --------------------------------------------------------------------------

bool CBuilderDlg::AddGameFile(std::shared_ptr<const std::string> folder, const std::string& fileName) {
    std::optional<GameEntry> made =
        makeGameEntry(std::move(folder), fileName, m_database, titleRule(), m_archives);
    if (!made) return false;
    addEntry(std::move(*made));
    listAddedEntries();
    ShowTotal();
    return true;
}

void CBuilderDlg::addEntry(GameEntry made) {
    m_entries.push_back(std::make_unique<GameEntry>(std::move(made)));
    m_unlisted.push_back(m_entries.back().get());
    m_nTotalBytes += static_cast<int64_t>(gameEstimate(*m_entries.back()));
}

TitleRule CBuilderDlg::titleRule() const {
    return m_controls.getCheck(IDC_CLEANTITLES) ? TitleRule::Clean : TitleRule::FileName;
}

void CBuilderDlg::OnCleanTitles() {
    writeCleanTitles(m_szConfigPath, m_controls.getCheck(IDC_CLEANTITLES));
}

void CBuilderDlg::RestoreRememberedList() {
    if (!m_controls.getCheck(IDC_REMEMBER)) return;
    ArchiveHold hold(m_archives);
    std::vector<std::string> remembered = readRememberedList(m_szConfigPath);
    if (remembered.empty()) return;
    // A bare name, an empty value or a value ending in a separator names no file.
    std::vector<IntakeRom> roms;
    std::vector<size_t> rows; // the remembered row of each ROM
    for (size_t i = 0; i < remembered.size(); ++i) {
        std::optional<std::pair<std::string, std::string>> parts = splitPath(remembered[i]);
        if (!parts || parts->second.empty()) continue;
        roms.push_back({remembered[i], std::nullopt, {}});
        rows.push_back(i);
    }
    // A file that is gone is named with the others gone; a ROM inside an archive that cannot be
    // read is named with why, as when it is added. Both stay remembered.
    AddReport report;
    Intake intake(std::move(roms), {m_archives});
    {
        AddProgress progress(m_controls, intake.roms().size(), [this] { showAdded(); });
        bool cancelled = false;
        for (size_t i = 0; i < intake.roms().size(); ++i) {
            const std::string& path = intake.roms()[i].path;
            cancelled = cancelled || !progress.next(pathName(path));
            // A row that gives no game keeps its place in the remembered list.
            const size_t unreadable = report.unreadable.size();
            if (cancelled || !addFromIntake(intake, i, report.unreadable)) {
                m_notRestored.emplace_back(rows[i], path);
                if (!cancelled && report.unreadable.size() == unreadable) report.missing.push_back(path);
            }
        }
    }
    showAdded();
    reportAdded(report);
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

    std::vector<std::string> paths;
    for (const std::string& name : chosen->names) {
        if (name.empty()) break;
        paths.push_back(joinPath(chosen->folder, name));
    }
    AddReport added = addPaths(paths);
    writeRomDir(m_szConfigPath, chosen->folder);
    if (chosen->filterIndex != request.filterIndex && chosen->filterIndex < request.filters.size())
        writeRomFilter(m_szConfigPath, static_cast<int>(chosen->filterIndex));
    reportAdded(added);
}

void CBuilderDlg::OnAddFolder() {
    FolderRequest request;
    request.title = kAddFolderTitle;
    request.initialDir = readRomDir(m_szConfigPath);
    std::optional<std::string> chosen = m_controls.chooseFolder(request);
    if (!chosen || chosen->empty()) return;
    OnDropFiles({*chosen});
}

void CBuilderDlg::OnDropFiles(const std::vector<std::string>& paths) {
    ArchiveHold hold(m_archives);
    AddReport added = addPaths(paths);
    for (const std::string& path : paths) {
        if (std::optional<std::pair<std::string, std::string>> parts = splitPath(path)) {
            writeRomDir(m_szConfigPath, parts->first);
            break;
        }
    }
    reportAdded(added);
}

CBuilderDlg::AddReport CBuilderDlg::addPaths(const std::vector<std::string>& paths) {
    const int before = m_controls.listCount();
    // A folder gives the ROM files inside it, an archive the ROMs inside it; a file named itself
    // that is not a ROM is left out and named, as are the archives a folder walk passes over and
    // the parts of split ROMs.
    AddReport report;
    Intake intake(paths, {m_archives});
    for (IntakeRefusal::Kind kind : {IntakeRefusal::Kind::NotRom, IntakeRefusal::Kind::LeftOut})
        for (const IntakeRefusal& refusal : intake.refused())
            if (refusal.kind == kind)
                report.leftOut.push_back(std::string(pathName(refusal.path)) + " (" + refusal.reason + ")");
    for (const IntakeRefusal& refusal : intake.refused())
        if (refusal.kind == IntakeRefusal::Kind::Unreadable) report.unreadable.push_back(refusal.reason);
    {
        AddProgress progress(m_controls, intake.roms().size(), [this] { showAdded(); });
        const GameEntry* previous = nullptr; // the game this add gave last
        for (size_t i = 0; i < intake.roms().size(); ++i) {
            if (!progress.next(pathName(intake.roms()[i].path))) break;
            if (!addFromIntake(intake, i, report.unreadable)) continue;
            // Files from one folder share its text; another folder gets a copy of its own.
            GameEntry* added = m_entries.back().get();
            if (previous && previous->folder && added->folder && *previous->folder == *added->folder)
                added->folder = previous->folder;
            previous = added;
        }
    }
    showAdded();
    // The same game twice stays twice (a user may want that), but not without a word.
    std::map<uint32_t, int> firstRow;
    for (int row = 0, n = m_controls.listCount(); row < n; ++row) {
        const GameEntry* entry = entryOfRow(row);
        if (!entry) continue;
        auto [first, isNew] = firstRow.emplace(entry->settings.crc, row);
        if (!isNew && row >= before)
            report.duplicates.push_back(std::string(entry->romName()) + " (the same as row " +
                                        std::to_string(first->second + 1) + ", " +
                                        std::string(entryOfRow(first->second)->settings.titleText()) + ")");
    }
    return report;
}

bool CBuilderDlg::addFromIntake(Intake& intake, size_t index, std::vector<std::string>& unreadable) {
    ScanResult scan = intake.take(index);
    if (scan) {
        addEntry(entryFromScan(std::move(*scan), m_database, titleRule()));
        return true;
    }
    // A ROM inside an archive that could not be unpacked is named with the archive's reason; a
    // file that cannot be opened is passed over, as ever.
    if (m_archives && findMemberPlace(intake.roms()[index].path, *m_archives))
        unreadable.push_back(scan.reason);
    return false;
}

void CBuilderDlg::reportAdded(const AddReport& report) {
    std::string text;
    auto list = [&](const char* heading, const std::vector<std::string>& items) {
        if (items.empty()) return;
        if (!text.empty()) text += "\n\n";
        text += namedList(heading, items);
    };
    list(kMissingRememberedText, report.missing);
    if (!report.missing.empty()) text += std::string("\n\n") + kStillRememberedText;
    list(kLeftOutText, report.leftOut);
    list(kUnreadableText, report.unreadable);
    list(kDuplicatesText, report.duplicates);
    if (!text.empty()) m_controls.messageBox(text, std::nullopt, MessageIcon::Warning);
}

void CBuilderDlg::OnRemove() {
    std::vector<int> rows = m_controls.listSelection();
    if (rows.empty()) return;
    // From the last up, so that the rows still to go keep their places.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        GameEntry* entry = entryOfRow(*row);
        if (!entry) continue;
        m_nTotalBytes -= static_cast<int64_t>(gameEstimate(*entry));
        m_controls.listDeleteRow(*row);
        // The settings block stays in the database; only the entry goes.
        std::erase_if(m_entries, [entry](const std::unique_ptr<GameEntry>& e) { return e.get() == entry; });
    }
    // The row that followed the first one removed takes its place, or the new last row.
    int i = std::min(rows.front(), m_controls.listCount() - 1);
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
    std::vector<ListRow> rows;
    rows.reserve(entries.size());
    for (GameEntry* entry : entries)
        rows.push_back({listRowText(*entry), entry});
    m_controls.listAddRows(rows);
    m_controls.listSetCurSel(0);
    m_nSelected = 0;
    ShowSelectedEntry();
}

int CBuilderDlg::OnDeltaPosMove(int delta) {
    constexpr int kResult = 1; // the control's own position never changes
    std::vector<int> rows = m_controls.listSelection();
    const int n = m_controls.listCount();
    if (rows.empty() || m_nSelected == -1) return kResult;
    const int step = delta < 0 ? -1 : 1;
    if (step < 0 ? rows.front() == 0 : rows.back() >= n - 1) return kResult;
    // Each selected game trades places with the game beside it, the ones nearest the way first:
    // the neighbour moves, as with one game, and a block of games moves as one.
    std::vector<int> order = rows;
    if (step > 0) std::reverse(order.begin(), order.end());
    for (int row : order) {
        const int neighbour = row + step;
        GameEntry* moved = entryOfRow(neighbour);
        m_controls.listDeleteRow(neighbour);
        m_controls.listInsertRow(row, listRowText(*moved), moved);
    }
    for (int& row : rows)
        row += step;
    m_nSelected += step;
    m_controls.listSetSelection(rows, m_nSelected);
    m_controls.setFocus(IDC_MOVE);
    return kResult;
}

void CBuilderDlg::OnMoveKey(int delta) {
    OnDeltaPosMove(delta);
}

void CBuilderDlg::OnSelChangeGameList() {
    CommitEditor();
    // The list never goes without a current game while it holds games: a Ctrl+click that took
    // the one selected row out of the selection selects the game shown again.
    int current = m_controls.listCurSel();
    if (current == -1 && m_controls.listCount() > 0) {
        current = std::clamp(m_nSelected, 0, m_controls.listCount() - 1);
        m_controls.listSetCurSel(current);
    }
    m_nSelected = current;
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
        for (int id : {IDC_SCROLLADDR, IDC_SCROLLADDR2, IDC_SCALE, IDC_OFFSET, IDC_MORE, IDC_EXTRA})
            m_controls.setText(id, shownValue(id, s));
    }
    m_controls.setFieldOffer(IDC_TITLE, entry && !entry->headerTitle.empty()
                                            ? formatted(kHeaderTitleOfferFormat, entry->headerTitle)
                                            : std::string());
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
    showRefusals(commitFields());
}

std::vector<CBuilderDlg::Refusal> CBuilderDlg::commitFields() {
    std::vector<Refusal> refused;
    if (m_nSelected == -1) return refused;
    GameEntry* entry = entryOfRow(m_nSelected);
    if (!entry) return refused;
    GameSettings& s = entry->settings;
    auto read = [&](int id) -> std::optional<uint32_t> {
        for (const NumberField& field : kNumberFields) {
            if (field.id != id) continue;
            FieldNumber number =
                readScanfNumber(m_controls.getText(id), field.min, field.max, HexLetters::Lower);
            if (!number.value)
                refused.push_back({id, std::string(field.label) + ": " + number.why + ". " +
                                           std::string(s.titleText()) + " keeps " + shownValue(id, s) + "."});
            return number.value;
        }
        return std::nullopt;
    };
    if (auto v = read(IDC_SCROLLADDR)) s.scrollAddress = *v;
    if (auto v = read(IDC_SCROLLADDR2)) s.scrollAddress2 = *v;
    if (auto v = read(IDC_SCALE)) s.scrollScale = static_cast<int32_t>(*v);
    if (auto v = read(IDC_OFFSET)) s.scrollOffset = static_cast<int32_t>(*v);
    if (auto v = read(IDC_EXTRA)) s.extraSettings = *v;
    // "More settings" that is refused keeps the word it had, like every other field.
    uint32_t more = read(IDC_MORE).value_or(moreSettings(s.flags));
    s.flags = composeFlags(more, m_controls.getCheck(IDC_MODE21), m_controls.getCheck(IDC_PAL),
                           m_controls.getCheck(IDC_SRAM), m_controls.getCheck(IDC_DIFFERENCE),
                           m_controls.getCheck(IDC_16BIT));
    m_database.Store(s);
    return refused;
}

// One note, at the first field refused, names every field refused.
void CBuilderDlg::showRefusals(const std::vector<Refusal>& refused) {
    if (refused.empty()) return;
    std::string text;
    for (const Refusal& r : refused)
        text += (text.empty() ? "" : "\n") + r.note;
    m_controls.showFieldNote(refused.front().id, text);
}

void CBuilderDlg::OnKillFocusTitle() {
    if (m_nSelected == -1) return;
    GameEntry* entry = entryOfRow(m_nSelected);
    if (!entry) return;
    entry->settings.setTitle(m_controls.getText(IDC_TITLE));
    m_controls.listSetRowText(m_nSelected, listRowText(*entry));
    m_database.Store(entry->settings);
}

void CBuilderDlg::OnEnterTitle() {
    OnKillFocusTitle();
}

void CBuilderDlg::OnTakeOffer(int id) {
    const GameEntry* entry = m_nSelected == -1 ? nullptr : entryOfRow(m_nSelected);
    if (id != IDC_TITLE || !entry || entry->headerTitle.empty()) return;
    m_controls.setText(IDC_TITLE, entry->headerTitle);
    OnKillFocusTitle();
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
        m_controls.messageBox(formatted(kSizeLimitFormat, overLimit(m_nTotalBytes)), kSizeLimitCaption,
                              MessageIcon::Error);
        return;
    }
    int n = m_controls.listCount();
    if (n == 0) return;
    // A field that was not taken stops the build: the image would not hold what the field shows.
    if (std::vector<Refusal> refused = commitFields(); !refused.empty()) {
        showRefusals(refused);
        return;
    }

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
    const ImageResult& image = result.image;
    // The image's own warning belongs to the build, under its wait cursor.
    for (size_t i = 0; i < image.missing.size(); ++i)
        m_controls.messageBox(kRequiredFileText, std::string_view(kWarningCaption), MessageIcon::Warning);
    m_controls.endWaitCursor();

    switch (image.status) {
    case ImageStatus::Ok:
    case ImageStatus::Stopped: // the list's games never stop a build
        break;
    case ImageStatus::OutputRefused:
    case ImageStatus::CannotOpenOutput:
    case ImageStatus::WriteFailed:
        messageCantWrite(outputPath);
        break;
    case ImageStatus::ReadFailed:
        m_controls.messageBox(formatted(kCantReadFormat, image.failure.path), std::nullopt,
                              MessageIcon::Error);
        break;
    case ImageStatus::NoGameReadable:
        m_controls.messageBox(kNoGameReadableText, std::nullopt, MessageIcon::Error);
        break;
    case ImageStatus::OutOfMemory:
        m_controls.messageBox(kOutOfMemoryText, std::nullopt, MessageIcon::Error);
        break;
    case ImageStatus::TooLarge:
        m_controls.messageBox(formatted(kSizeLimitFormat, overLimit(static_cast<int64_t>(image.estimate))),
                              kSizeLimitCaption, MessageIcon::Error);
        break;
    }
    if (result.database == Written::Failed && !result.databaseUnreadable())
        messageCantWrite(m_szDatabasePath);
    // Only a complete image ends the run; otherwise the window stays so that nothing of the run
    // is lost. The remembered list is recorded without a word.
    if (!result.complete()) return;

    // The run's work is saved: the close that follows leaves the files as the build wrote them.
    m_bBuilt = true;
    const std::string done =
        std::string(kDoneText) + "\n" + builtSummary(outputPath, image.gamesWritten, image.bytesWritten);
    // A database that could not be read was left as it is, and games that share save memory
    // overwrite each other's saves: the final message says so, and waits to be read.
    std::string notes;
    if (result.databaseUnreadable()) notes += "\n" + formatted(kSettingsNotSavedFormat, m_szDatabasePath);
    for (const std::string& line : sharedSaveLines(result))
        notes += "\n" + line;
    if (!notes.empty()) {
        m_controls.messageBox(done + notes, kAppTitle, MessageIcon::Warning);
    } else if (quick) {
        m_controls.beep();
        m_controls.timedMessageBox(done, kAppTitle, kQuickBuildMessageMs);
    } else {
        m_controls.messageBox(done, kAppTitle, MessageIcon::None);
    }
    m_controls.postClose();
}

} // namespace faldrane::ui
