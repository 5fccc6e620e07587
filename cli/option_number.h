// Numbers given on the command line. Unlike the window's fields, which read what they can, an
// option's number is read whole, so that a typing slip is refused instead of taken as another
// value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane::cli {

// How numbers are read, for the commands' --help.
inline constexpr const char* kNumberHelp =
    "Numbers are decimal (a leading 0 is still decimal), or hexadecimal with 0x; either may carry a\n"
    "sign. The whole text must be the number, and it must fit its field.";

// The range of a 32-bit field: its signed and its unsigned values alike.
inline constexpr int64_t kMin32 = INT32_MIN;
inline constexpr int64_t kMax32 = UINT32_MAX;

// The whole of text read as an optional sign and decimal digits, or "0x"/"0X" and hexadecimal
// digits, within min to max; the value as a 32-bit pattern. On failure, why says what is wrong
// in words that follow the option's name: "\"7E0100\" is not a number: ...".
std::optional<uint32_t> readOptionNumber(std::string_view text, int64_t min, int64_t max, std::string& why);

} // namespace faldrane::cli
