// The keys of "faldrane.ini" with their defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace faldrane {

inline constexpr const char* kConfigFileName = "faldrane.ini";
inline constexpr const char* kDatabaseFileName = "faldrane.dat";
inline constexpr const char* kSectionConfig = "config";
inline constexpr const char* kSectionRomList = "romlist";
inline constexpr const char* kKeySaveList = "savelist";
inline constexpr const char* kKeyRomDir = "romdir";
inline constexpr const char* kKeyCount = "count";
inline constexpr const char* kKeyRomFilter = "romfilter";
inline constexpr const char* kKeyCleanTitles = "cleantitles";

constexpr uint32_t kRomDirBufferSize = 256;
constexpr uint32_t kRememberedPathBufferSize = 16384;
// The most rows readRememberedList returns, whatever a hand-edited "count" says.
constexpr uint32_t kMaxRememberedRows = 65536;

// "config" / "savelist", default 1.
int readSaveList(const std::string& configPath);
bool writeSaveList(const std::string& configPath, int value);
// "config" / "romdir", default ".", cut to 255 characters.
std::string readRomDir(const std::string& configPath);
bool writeRomDir(const std::string& configPath, const std::string& folder);
// "config" / "romfilter", default 0: the open dialog's filter last chosen, counted from 0.
int readRomFilter(const std::string& configPath);
bool writeRomFilter(const std::string& configPath, int index);
// "config" / "cleantitles", default 0: titles of new games made by cleanTitleFromFileName.
bool readCleanTitles(const std::string& configPath);
bool writeCleanTitles(const std::string& configPath, bool clean);
// "romlist" / "0" .. "count" - 1, each cut to 16,383 characters; missing keys read as "".
// A "count" of 0 or less gives no rows; one above kMaxRememberedRows gives that many.
std::vector<std::string> readRememberedList(const std::string& configPath);
// Sets "romlist" / "count" to the number of paths and "0" .. to the paths, in one rewrite of the
// file; every other line stays. False, with the file as it was, when it could not be read or
// written.
bool writeRememberedList(const std::string& configPath, const std::vector<std::string>& paths);

} // namespace faldrane
