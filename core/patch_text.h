// Byte patches carried in the settings database and applied to a game's ROM data by a build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace faldrane {

// Value of two hexadecimal digits ('0'-'9', 'A'-'F'), high nibble first; none otherwise.
std::optional<uint8_t> hexPairValue(char high, char low);

// Writes the text's patches into data in place. The first character is passed over; reading
// stops at the text's end or at the first NUL. Writes never leave the data.
void applyPatchText(std::span<uint8_t> data, std::string_view text);

// One past the highest address the text writes, as applyPatchText reads it (upper-case it
// first, as a build does); 0 when it writes nothing. Data shorter than that loses writes.
uint64_t patchTextEnd(std::string_view text);

// Turns a to z into A to Z in place.
void upperCaseInPlace(std::string& text);

} // namespace faldrane
