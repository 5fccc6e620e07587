// Paths as the program keeps them, in UTF-8 text, and std::filesystem's paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace faldrane {

// On Windows a narrow string given to std::filesystem is read in the C runtime's "C" locale, not
// in the code page the program runs in (UTF-8), so every path crosses into std::filesystem and
// back through these two. Elsewhere they keep the bytes as they are. Text that is not valid
// UTF-8 (a name from an older configuration file) falls back to the narrow conversion.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace faldrane
