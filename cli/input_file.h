// Opening the files the user names, with the reason when that fails.
#pragma once

#include "core/file_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faldrane::cli {

// Why path cannot be read as a regular file ("No such file or directory", "is a folder", ...),
// or nullopt when it can.
std::optional<std::string> unreadableReason(const std::string& path);

// The path made absolute against the current folder, "." and ".." resolved, with the
// platform's separators: the form the remembered list keeps.
std::string absolutePath(const std::string& path);

} // namespace faldrane::cli
