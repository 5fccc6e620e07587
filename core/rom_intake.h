// Which files the commands that add games take as SNES ROMs, and the ROM files a folder holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

// Why a file is not a SNES ROM, judged by its name and size: its extension names another kind
// of file ("text file", "picture", ...), or it holds no ROM data ("empty file", "nothing behind
// its copier header"). Any other file is taken, so that small test ROMs and unusual extensions
// keep working.
std::optional<std::string_view> notRomReason(std::string_view fileName, uint64_t fileSize);

// notRomReason for a file on disk. Nothing when its size cannot be looked up: opening it
// decides then.
std::optional<std::string_view> notRomFileReason(const std::string& path);

// The paths with each folder replaced by the files inside it, recursively, in name order
// (compared by path, letters without regard to case), leaving out the files notRomReason
// refuses. Other paths stay as they are, in their place.
std::vector<std::string> expandRomPaths(const std::vector<std::string>& paths);

} // namespace faldrane
