// The ROM files the command line names: folders opened up, files that are not ROMs refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace faldrane::cli {

// The arguments with each folder replaced by the ROM files inside it (expandRomPaths). A file
// named itself that is not a SNES ROM, or a folder without one, is reported on standard error
// ("faldrane-cli: readme.txt: not a SNES ROM (text file)") and gives nullopt, before anything
// is read or written.
std::optional<std::vector<std::string>> romArguments(const std::vector<std::string>& arguments);

} // namespace faldrane::cli
