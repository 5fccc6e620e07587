#include "core/patch_text.h"

#include "core/number_text.h"

#include <algorithm>

namespace faldrane {

namespace {

// The digits of a byte pair: 0-9 and upper-case A-F (the build upper-cases the text first).
int pairDigit(char c) {
    return c >= 'a' && c <= 'f' ? -1 : hexDigitValue(c);
}

} // namespace

std::optional<uint8_t> hexPairValue(char high, char low) {
    int h = pairDigit(high), l = pairDigit(low);
    if (h < 0 || l < 0) return std::nullopt;
    return static_cast<uint8_t>(h * 16 + l);
}

namespace {

// Reads the text's records and hands each byte of every run, with its address, to put.
template <class Put> void forEachPatchByte(std::string_view text, Put put) {
    // The text ends at its first NUL, if any.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    size_t p = 1; // the leading character is passed over
    while (p < text.size()) {
        // The address is read as "%x" reads it.
        ScannedNumber start;
        if (!scanNumber(text, p, 16, start)) return;
        // Counted in 64 bits so that a run never wraps round to the start of the data.
        uint64_t address = start.value();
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
