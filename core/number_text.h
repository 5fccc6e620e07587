// Numbers in text: the one scanner every reader of numbers uses, and the one hexadecimal
// formatter every writer uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane {

// The C locale's white space.
constexpr bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a hexadecimal digit of either case, -1 for any other character. A table: the
// digits of database lines mix letters and numbers at random, which a chain of range tests
// would mispredict.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = 0; c < 10; ++c)
        values['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c)
        values['a' + c] = values['A' + c] = static_cast<int8_t>(10 + c);
    return values;
}();
constexpr int hexDigitValue(char c) {
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

struct ScannedNumber {
    uint32_t magnitude = 0;  // the digits' value modulo 2^32
    bool negative = false;   // a '-' led the digits
    bool overflowed = false; // the digits' value is above 2^32 - 1
    // The number as the scanf family stores it: modulo 2^32, a minus sign negating.
    uint32_t value() const { return negative ? 0u - magnitude : magnitude; }
};

// Reads a number at text[at] as the scanf family's integer conversions do: white space, an
// optional sign, then digits of the base: 10 ("%d"), 16 ("%x": an optional 0x or 0X ahead of
// the digits) or 0 ("%i": 0x hexadecimal, a leading 0 octal, else decimal). A "0x" counts as a
// prefix only when a hexadecimal digit follows; otherwise the 0 is the number. Fills number
// and moves at behind the last digit; false, with at unchanged, when no digit stands there.
inline bool scanNumber(std::string_view text, size_t& at, int base, ScannedNumber& number) {
    size_t p = at;
    while (p < text.size() && isCSpace(text[p]))
        ++p;
    number = ScannedNumber{};
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) number.negative = text[p++] == '-';
    const bool hexPrefix = p + 2 < text.size() && text[p] == '0' &&
                           (text[p + 1] == 'x' || text[p + 1] == 'X') && hexDigitValue(text[p + 2]) >= 0;
    if (base == 0) base = hexPrefix ? 16 : p < text.size() && text[p] == '0' ? 8 : 10;
    if (base == 16 && hexPrefix) p += 2;
    const size_t digits = p;
    uint64_t wide = 0; // kept below 2^36, so that an overflow is seen after any digit
    for (int d; p < text.size() && (d = hexDigitValue(text[p])) >= 0 && d < base; ++p) {
        wide = wide * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (wide > UINT32_MAX) number.overflowed = true;
        wide &= UINT32_MAX;
    }
    if (p == digits) return false;
    number.magnitude = static_cast<uint32_t>(wide);
    at = p;
    return true;
}

// A number typed into a field of the window, or why the text is none.
struct FieldNumber {
    std::optional<uint32_t> value; // the number as a 32-bit pattern
    // Without a value: "\"7E0100\" is not a number: \"E0100\" is left over", or
    // "\"12345678\" is out of range (0 to 0xffff)".
    std::string why;
};

// The whole text of a field read by the "%i" rules (white space, a sign, 0x hexadecimal, a
// leading 0 octal, else decimal), white space around it allowed; the text ends at a NUL. The
// value must lie within min to max, which a negative min lets stand for a signed range and the
// top of the unsigned one at once (-2^31 to 2^32 - 1 for a 32-bit field).
FieldNumber readFieldNumber(std::string_view text, int64_t min, int64_t max);

enum class HexLetters { Lower, Upper };

// Writes value in hexadecimal at at, with at least minDigits digits (1 to 16; leading zeros
// fill up), no prefix; returns the end. At most 16 characters.
char* putHex(char* at, uint32_t value, int minDigits, HexLetters letters);

// value in hexadecimal with at least minDigits digits: "0x%0Nx", or "0x%0NX" with upper-case
// letters.
std::string formatHex(uint32_t value, int minDigits, HexLetters letters = HexLetters::Lower);

// "%ik" of bytes / 1024.
std::string formatKilobytes(int64_t bytes);

} // namespace faldrane
