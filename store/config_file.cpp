/*
 * Reads and writes the program's settings and its remembered list of paths in an INI file. The
 * single settings go one key at a time through the private profile functions, with a default for a
 * missing key. The list instead reads the text once and walks its section, and is written back as
 * one update of all its keys. Its "count" key decides how many rows are valid, so reader and
 * writer must agree on it.
 */
#include "store/config_file.h"

#include "core/number_text.h"
#include "store/private_profile.h"

#include <algorithm>
#include <cstdio>

namespace faldrane {

namespace {

// The row number a key names when it is laid out as "%i" writes it: digits, no sign, no
// leading zero. Other spellings ("05", "+5") are other keys.
bool rowOfKey(std::string_view key, uint32_t& row) {
    // Nine digits at most keep the row within 32 bits, as 999,999,999 fits. "0" and "12" pass
    // here, while "007" and "-1" do not.
    if (key.empty() || key.size() > 9 || (key.size() > 1 && key.front() == '0') || key.front() < '0' ||
        key.front() > '9')
        return false;
    size_t at = 0;
    ScannedNumber number;
    // The scan must use up the whole key, so "12a" is not taken for row 12.
    if (!scanNumber(key, at, 10, number) || at != key.size()) return false;
    row = number.magnitude;
    return true;
}

std::string decimal(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}

} // namespace

int readSaveList(const std::string& configPath) {
    return GetPrivateProfileIntA(kSectionConfig, kKeySaveList, 1, configPath.c_str());
}

bool writeSaveList(const std::string& configPath, int value) {
    return WritePrivateProfileStringA(kSectionConfig, kKeySaveList, decimal(value).c_str(),
                                      configPath.c_str());
}

std::string readRomDir(const std::string& configPath) {
    char buffer[kRomDirBufferSize];
    uint32_t length =
        GetPrivateProfileStringA(kSectionConfig, kKeyRomDir, ".", buffer, sizeof buffer, configPath.c_str());
    // The returned length leaves out the terminator and is at most 255 when the value was cut, so
    // it always lies within the buffer.
    return std::string(buffer, length);
}

bool writeRomDir(const std::string& configPath, const std::string& folder) {
    return WritePrivateProfileStringA(kSectionConfig, kKeyRomDir, folder.c_str(), configPath.c_str());
}

int readRomFilter(const std::string& configPath) {
    return GetPrivateProfileIntA(kSectionConfig, kKeyRomFilter, 0, configPath.c_str());
}

bool writeRomFilter(const std::string& configPath, int index) {
    return WritePrivateProfileStringA(kSectionConfig, kKeyRomFilter, decimal(index).c_str(),
                                      configPath.c_str());
}

bool readCleanTitles(const std::string& configPath) {
    // Any number other than 0 counts as on, not just the "1" that writeCleanTitles stores.
    return GetPrivateProfileIntA(kSectionConfig, kKeyCleanTitles, 0, configPath.c_str()) != 0;
}

bool writeCleanTitles(const std::string& configPath, bool clean) {
    return WritePrivateProfileStringA(kSectionConfig, kKeyCleanTitles, clean ? "1" : "0", configPath.c_str());
}

std::vector<std::string> readRememberedList(const std::string& configPath) {
    // One read of the file and one pass over the section, however many rows "count" names.
    std::optional<std::string> text = readProfileText(configPath);
    // An unreadable file gives the same empty list as a missing "count".
    if (!text) return {};
    bool found = false;
    std::string countText = profileLookup(*text, kSectionRomList, kKeyCount, {}, &found);
    int count = found ? parseProfileInt(countText) : 0;
    if (count <= 0) return {};
    const uint32_t rows = std::min<uint32_t>(static_cast<uint32_t>(count), kMaxRememberedRows);

    std::vector<std::string> paths(rows);
    std::vector<bool> seen(rows, false);
    for (auto& [key, value] : profileSectionEntries(*text, kSectionRomList)) {
        uint32_t row = 0;
        // With a count of 3 and keys "0", "2", "2", "7", rows 0 and 2 are filled, the second "2"
        // and the "7" are skipped, and row 1 stays empty.
        if (!rowOfKey(key, row) || row >= rows || seen[row]) continue; // the first occurrence counts
        seen[row] = true;
        paths[row] = value.substr(0, kRememberedPathBufferSize - 1);
    }
    return paths;
}

bool writeRememberedList(const std::string& configPath, const std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(paths.size() + 1);
    // Rows left from a longer list stay in the file, but the new count hides them: after writing 2
    // paths over 5, keys "2" to "4" are still there and readRememberedList skips them.
    keys.emplace_back(kKeyCount, decimal(static_cast<int>(paths.size())));
    // A path that no INI line can hold leaves its row empty, which names no file.
    for (size_t i = 0; i < paths.size(); ++i)
        keys.emplace_back(decimal(static_cast<int>(i)),
                          paths[i].find_first_of("\r\n") == std::string::npos ? paths[i] : std::string());
    return updateProfileFile(
        configPath, [&](std::string_view text) { return profileUpdateKeys(text, kSectionRomList, keys); });
}

} // namespace faldrane
