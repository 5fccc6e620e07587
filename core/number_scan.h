// What the readers of numbers in text share: the C locale's white space, hexadecimal digits,
// and the white space and sign ahead of a number.
#pragma once

#include <cstddef>
#include <string_view>

namespace faldrane {

constexpr bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a hexadecimal digit of either case, -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Moves p past white space and then one optional '+' or '-'; true when that was a '-'.
inline bool skipSpaceAndSign(std::string_view text, size_t& p) {
    while (p < text.size() && isCSpace(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    return negative;
}

} // namespace faldrane
