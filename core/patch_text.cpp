#include "core/patch_text.h"

#include "core/number_scan.h"

#include <algorithm>

namespace faldrane {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a number the way "%x" does: white space, optional sign, optional 0x prefix, then
// hexadecimal digits of either case, modulo 2^32 (a minus sign negates). Returns false when
// no digit stands there.
bool readHexAddress(std::string_view text, size_t& p, uint32_t& value) {
    bool negative = skipSpaceAndSign(text, p);
    if (p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
        hexDigitValue(text[p + 2]) >= 0)
        p += 2;
    if (p >= text.size() || hexDigitValue(text[p]) < 0) return false;
    uint32_t v = 0;
    for (int d; p < text.size() && (d = hexDigitValue(text[p])) >= 0; ++p)
        v = (v << 4) | static_cast<uint32_t>(d);
    value = negative ? 0u - v : v;
    return true;
}

} // namespace

std::optional<uint8_t> hexPairValue(char high, char low) {
    int h = hexDigit(high), l = hexDigit(low);
    if (h < 0 || l < 0) return std::nullopt;
    return static_cast<uint8_t>(h * 16 + l);
}

namespace {

// Reads the text's records and hands each byte of every run, with its address, to put.
template <class Put>
void forEachPatchByte(std::string_view text, Put put) {
    // The text ends at its first NUL, if any.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    size_t p = 1; // the leading character is passed over
    while (p < text.size()) {
        uint32_t start = 0;
        if (!readHexAddress(text, p, start)) return;
        // Counted in 64 bits so that a run never wraps round to the start of the data.
        uint64_t address = start;
        size_t equals = text.find('=', p);
        if (equals == std::string_view::npos) return;
        p = equals + 1;
        while (p + 1 < text.size()) {
            std::optional<uint8_t> value = hexPairValue(text[p], text[p + 1]);
            if (!value) break;
            put(address, *value);
            ++address;
            p += 2;
        }
        if (p >= text.size()) return;
        ++p; // the separator
    }
}

} // namespace

void applyPatchText(std::span<uint8_t> data, std::string_view text) {
    forEachPatchByte(text, [data](uint64_t address, uint8_t value) {
        if (address < data.size()) data[address] = value;
    });
}

uint64_t patchTextEnd(std::string_view text) {
    uint64_t end = 0;
    forEachPatchByte(text, [&end](uint64_t address, uint8_t) { end = std::max(end, address + 1); });
    return end;
}

void upperCaseInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

} // namespace faldrane
