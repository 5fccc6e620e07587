#include "core/number_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace faldrane {

std::optional<uint32_t> readFieldInteger(std::string_view text) {
    constexpr size_t kFieldLimit = 31;
    text = text.substr(0, std::min(text.find('\0'), kFieldLimit));
    size_t at = 0;
    ScannedNumber number;
    if (!scanNumber(text, at, 0, number)) return std::nullopt;
    return number.value();
}

char* putHex(char* at, uint32_t value, int minDigits, HexLetters letters) {
    const char* digitsOf = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0)
        ++digits;
    digits = std::max(digits, std::clamp(minDigits, 1, 16));
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        at[i] = digitsOf[value & 0xF];
    return at + digits;
}

std::string formatHex(uint32_t value, int minDigits, HexLetters letters) {
    char buffer[2 + 16] = {'0', 'x'};
    return std::string(buffer, putHex(buffer + 2, value, minDigits, letters));
}

std::string formatKilobytes(int64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 "k", bytes / 1024);
    return buffer;
}

} // namespace faldrane
