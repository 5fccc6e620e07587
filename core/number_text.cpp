#include "core/number_text.h"

#include "core/number_scan.h"

#include <cinttypes>
#include <cstdio>

namespace faldrane {

namespace {

constexpr size_t kFieldLimit = 31;

} // namespace

std::optional<uint32_t> readFieldInteger(std::string_view text) {
    if (text.size() > kFieldLimit) text = text.substr(0, kFieldLimit);
    size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);

    size_t p = 0;
    bool negative = skipSpaceAndSign(text, p);
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return std::nullopt;

    unsigned base = 10;
    if (text[p] == '0') {
        // "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the 0 is
        // the whole number.
        if (p + 2 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
            hexDigitValue(text[p + 2]) >= 0) {
            base = 16;
            p += 2;
        } else {
            base = 8;
        }
    }
    uint32_t value = 0; // arithmetic modulo 2^32
    for (; p < text.size(); ++p) {
        int d = hexDigitValue(text[p]);
        if (d < 0 || d >= static_cast<int>(base)) break;
        value = value * base + static_cast<uint32_t>(d);
    }
    return negative ? 0u - value : value;
}

std::string formatHex(uint32_t value, int minDigits, bool withPrefix) {
    char buffer[32];
    if (minDigits < 0) minDigits = 0;
    if (minDigits > 16) minDigits = 16;
    std::snprintf(buffer, sizeof buffer, withPrefix ? "0x%0*" PRIx32 : "%0*" PRIx32, minDigits, value);
    return buffer;
}

std::string formatKilobytes(int64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64 "k", bytes / 1024);
    return buffer;
}

} // namespace faldrane
