#include "core/number_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace faldrane {

namespace {

// A bound as the window shows numbers: 0 and negative ones in decimal, others in hexadecimal.
std::string boundText(int64_t value) {
    return value <= 0 ? std::to_string(value) : formatHex(static_cast<uint32_t>(value), 1);
}

} // namespace

FieldNumber readFieldNumber(std::string_view text, int64_t min, int64_t max) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const std::string quoted = '"' + std::string(text) + '"';
    size_t at = 0;
    ScannedNumber number;
    if (!scanNumber(text, at, 0, number)) return {std::nullopt, quoted + " is not a number"};
    size_t end = at;
    while (end < text.size() && isCSpace(text[end]))
        ++end;
    if (end != text.size())
        return {std::nullopt,
                quoted + " is not a number: \"" + std::string(text.substr(at)) + "\" is left over"};
    const int64_t magnitude = number.overflowed ? INT64_MAX / 2 : int64_t{number.magnitude};
    const int64_t value = number.negative ? -magnitude : magnitude;
    if (value < min || value > max)
        return {std::nullopt, quoted + " is out of range (" + boundText(min) + " to " + boundText(max) + ")"};
    return {number.value(), {}};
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
