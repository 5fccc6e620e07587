/*
 * Crosses between UTF-8 text and std::filesystem paths through char8_t strings, which the library
 * reads as UTF-8 whatever the locale, and tries the narrow conversion only when that throws.
 */
#include "core/utf8_path.h"

namespace faldrane {

std::filesystem::path pathFromUtf8(std::string_view text) {
    try {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    } catch (const std::exception&) {
    }
    try {
        return std::filesystem::path(std::string(text));
    } catch (const std::exception&) {
        // Empty when both conversions throw.
        return {};
    }
}

std::string utf8FromPath(const std::filesystem::path& path) {
    try {
        std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
    }
    try {
        return path.string();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace faldrane
