/*
 * Reads an option's number from the whole of its text, as a sign, an optional 0x and digits, and
 * either returns its 32-bit pattern or explains the refusal in why.
 */
#include "option_number.h"

#include "core/number_text.h"

#include <algorithm>

namespace faldrane::cli {

namespace {

// A bound of a 32-bit field: negative in decimal, else in hexadecimal.
std::string rangeText(int64_t value) {
    return value < 0 ? std::to_string(value) : formatHex(static_cast<uint32_t>(value), 1, HexLetters::Upper);
}

} // namespace

std::optional<uint32_t> readOptionNumber(std::string_view text, int64_t min, int64_t max, std::string& why) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    size_t p = 0;
    bool negative = false;
    // Steps past either sign, but only '-' sets negative.
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    unsigned base = 10;
    if (text.size() - p >= 2 && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Catches text without digits: "", "-" and "0x".
    if (p == text.size()) {
        why = quoted + " is not a number";
        return std::nullopt;
    }
    // Digits beyond 2^33 cannot fit any field; stop counting there so nothing overflows.
    constexpr uint64_t kCap = uint64_t{1} << 33;
    uint64_t magnitude = 0;
    for (; p < text.size(); ++p) {
        int d = hexDigitValue(text[p]);
        // In decimal "7E0100", E has the value 14, so reading stops with "E0100" left over.
        if (d < 0 || d >= static_cast<int>(base)) {
            why = quoted + " is not a number: \"" + std::string(text.substr(p)) + "\" is left over";
            return std::nullopt;
        }
        // From the cap, one more digit gives at most 2^33 * 16 + 15, far within 64 bits.
        magnitude = std::min(magnitude * base + static_cast<uint64_t>(d), kCap);
    }
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < min || value > max) {
        why = quoted + " is out of range (" + rangeText(min) + " to " + rangeText(max) + ")";
        return std::nullopt;
    }
    // Negative values wrap to two's complement: -1 becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(value);
}

} // namespace faldrane::cli
