/*
 * Turns a whole text into a 32-bit number or a message saying why it is none, and formats values
 * as hexadecimal or kilobytes. The two readers differ in what they accept around the digits, but
 * both collect them with the header's scanner and end in inRange for the bounds.
 */
#include "core/number_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace faldrane {

namespace {

std::string quoted(std::string_view text) {
    std::string q(1, '"');
    q.append(text);
    q += '"';
    return q;
}

// The value of number, or why it is not within min to max. Bounds of 0 and below are written
// in decimal, others in hexadecimal.
FieldNumber inRange(std::string_view text, const ScannedNumber& number, int64_t min, int64_t max,
                    HexLetters letters) {
    // After an overflow the magnitude is only the remainder modulo 2^32, so 0x100000001 would pass
    // as 1. The huge substitute fails any 32-bit bounds, with either sign.
    const int64_t magnitude = number.overflowed ? INT64_MAX / 2 : int64_t{number.magnitude};
    const int64_t value = number.negative ? -magnitude : magnitude;
    // The test uses the signed value, the result is the 32-bit pattern: -1 comes back as
    // 0xffffffff.
    if (value >= min && value <= max) return {number.value(), {}};
    auto bound = [letters](int64_t b) {
        return b <= 0 ? std::to_string(b) : formatHex(static_cast<uint32_t>(b), 1, letters);
    };
    return {std::nullopt, quoted(text) + " is out of range (" + bound(min) + " to " + bound(max) + ")"};
}

FieldNumber leftOver(std::string_view text, size_t at) {
    return {std::nullopt,
            quoted(text) + " is not a number: \"" + std::string(text.substr(at)) + "\" is left over"};
}

} // namespace

FieldNumber readScanfNumber(std::string_view text, int64_t min, int64_t max, HexLetters letters) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    size_t at = 0;
    ScannedNumber number;
    if (!scanNumber(text, at, 0, number)) return {std::nullopt, quoted(text) + " is not a number"};
    size_t end = at;
    while (end < text.size() && isCSpace(text[end]))
        ++end;
    // Reported from at, not end, so the message shows everything behind the digits, white space
    // included.
    if (end != text.size()) return leftOver(text, at);
    return inRange(text, number, min, max, letters);
}

FieldNumber readStrictNumber(std::string_view text, int64_t min, int64_t max, HexLetters letters,
                             int plainBase) {
    size_t at = 0;
    ScannedNumber number;
    // No white space is skipped here, so " 5" fails at the digits and is reported as left over in
    // full.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number.negative = text[at++] == '-';
    int base = plainBase;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    // Catches an empty text, a lone sign and a bare "0x", where nothing would be left over to
    // show.
    if (at == text.size()) return {std::nullopt, quoted(text) + " is not a number"};
    // A failed scanDigits leaves at unmoved, so the message starts at the first character that did
    // not fit.
    if (!scanDigits(text, at, base, number) || at != text.size()) return leftOver(text, at);
    return inRange(text, number, min, max, letters);
}

char* putHex(char* at, uint32_t value, int minDigits, HexLetters letters) {
    const char* digitsOf = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int digits = 1;
    // Counts the digits needed: 0x1F stops at 2. The limit of 8 also keeps the shift below 32
    // bits, beyond which it is undefined.
    while (digits < 8 && (value >> (4 * digits)) != 0)
        ++digits;
    digits = std::max(digits, std::clamp(minDigits, 1, 16));
    // Fills from the last digit backwards; once value runs out, the remaining places become
    // leading zeros. No NUL is written.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        at[i] = digitsOf[value & 0xF];
    return at + digits;
}

std::string formatHex(uint32_t value, int minDigits, HexLetters letters) {
    // Room for the prefix and putHex's maximum of 16 digits; the string is built from two pointers
    // and needs no NUL.
    char buffer[2 + 16] = {'0', 'x'};
    return std::string(buffer, putHex(buffer + 2, value, minDigits, letters));
}

std::string formatKilobytes(int64_t bytes) {
    char buffer[32];
    // The division truncates toward zero: 1536 gives "1k", 1023 gives "0k".
    std::snprintf(buffer, sizeof buffer, "%" PRId64 "k", bytes / 1024);
    return buffer;
}

} // namespace faldrane
