// Numbers in text: the one scanner every reader of numbers uses, the two rules by which a whole
// text is a number (the window's "%i" and the command line's strict one), and the one
// hexadecimal formatter every writer uses.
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

enum class HexLetters { Lower, Upper };

struct ScannedNumber {
    uint32_t magnitude = 0;  // the digits' value modulo 2^32
    bool negative = false;   // a '-' led the digits
    bool overflowed = false; // the digits' value is above 2^32 - 1
    // The number as the scanf family stores it: modulo 2^32, a minus sign negating.
    uint32_t value() const { return negative ? 0u - magnitude : magnitude; }
};

// The digits of base (8, 10 or 16) at text[at], as many as stand there, into number's
// magnitude and overflowed; moves at behind them. False, with at unchanged, when there is none.
inline bool scanDigits(std::string_view text, size_t& at, int base, ScannedNumber& number) {
    size_t p = at;
    uint64_t wide = 0; // kept below 2^36, so that an overflow is seen after any digit
    for (int d; p < text.size() && (d = hexDigitValue(text[p])) >= 0 && d < base; ++p) {
        wide = wide * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (wide > UINT32_MAX) number.overflowed = true;
        wide &= UINT32_MAX;
    }
    if (p == at) return false;
    number.magnitude = static_cast<uint32_t>(wide);
    at = p;
    return true;
}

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
    if (!scanDigits(text, p, base, number)) return false;
    at = p;
    return true;
}

// A whole text read as a number, or why it is none.
struct FieldNumber {
    std::optional<uint32_t> value; // the number as a 32-bit pattern
    // Without a value: "\"7E0100\" is not a number: \"E0100\" is left over", or
    // "\"12345678\" is out of range (0 to 0xffff)", its letters in the case asked for.
    std::string why;
};

// The range of a 32-bit field: its signed and its unsigned values alike.
inline constexpr int64_t kMin32 = INT32_MIN;
inline constexpr int64_t kMax32 = UINT32_MAX;

// The two rules by which a whole text is a number. Both take a value within min to max, which
// a negative min lets stand for a signed range and the top of the unsigned one at once (kMin32
// to kMax32 for a 32-bit field); the range in why is written with the letters given.

// The window's rule, that of the scanf family's "%i" as the files' numbers are read by
// scanNumber: white space, a sign, 0x hexadecimal, a leading 0 octal, else decimal, and white
// space behind; the text ends at a NUL.
FieldNumber readScanfNumber(std::string_view text, int64_t min, int64_t max, HexLetters letters);

// The command line's rule, under which a typing slip is refused instead of taken as another
// value: nothing but an optional sign and digits of plainBase (10 or 16; a leading 0 is no
// octal mark), or "0x"/"0X" and hexadecimal digits.
FieldNumber readStrictNumber(std::string_view text, int64_t min, int64_t max, HexLetters letters,
                             int plainBase = 10);

// The command line's rule in words, for its help.
inline constexpr const char* kStrictNumberHelp =
    "Numbers are decimal (a leading 0 is still decimal), or hexadecimal with 0x; either may carry a\n"
    "sign. The whole text must be the number, and it must fit its field.";

// Writes value in hexadecimal at at, with at least minDigits digits (1 to 16; leading zeros
// fill up), no prefix; returns the end. At most 16 characters.
char* putHex(char* at, uint32_t value, int minDigits, HexLetters letters);

// value in hexadecimal with at least minDigits digits: "0x%0Nx", or "0x%0NX" with upper-case
// letters.
std::string formatHex(uint32_t value, int minDigits, HexLetters letters = HexLetters::Lower);

// "%ik" of bytes / 1024.
std::string formatKilobytes(int64_t bytes);

} // namespace faldrane
