// List files of ROM paths for "build --list".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::cli {

// The ROM paths of a list file's text: one path a line (LF or CR LF), surrounding spaces and
// tabs dropped; blank lines and lines starting with '#' are passed over. A relative path is
// taken against folder, the list file's own folder (empty: the current folder).
std::vector<std::string> parseRomList(std::string_view text, const std::string& folder);

// The list file read and parsed; nullopt with the reason in why when it cannot be read or a line
// holds a NUL byte.
std::optional<std::vector<std::string>> readRomList(const std::string& listPath, std::string& why);

} // namespace faldrane::cli
