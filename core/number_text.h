// Numbers in edit fields and their display formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane {

// Reads an integer from the first 31 characters of a field by the "%i" rules: leading white
// space, optional sign, "0x" hexadecimal, leading "0" octal, else decimal; stops at the first
// character that does not belong; the value is taken modulo 2^32. None when no number starts
// the text.
std::optional<uint32_t> readFieldInteger(std::string_view text);

// printf-style helpers for the editor and the command line.
std::string formatHex(uint32_t value, int minDigits, bool withPrefix = true); // "0x%0Nx"
std::string formatKilobytes(int64_t bytes);                                 // "%ik" of bytes / 1024

} // namespace faldrane
