// Our own implementation of the three Windows private-profile functions, used on every
// platform: INI files of "[section]" lines and "key=value" lines, names matched without
// regard to case, LF or CR LF line ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace faldrane {

// The key's value read as a signed decimal number (leading blanks, sign, digits; anything else
// ends the number, no digits read as 0), or defaultValue when the file, section or key is missing.
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file);

// Copies the key's value, or defaultValue when the file, section or key is missing, into buffer
// (cut to size - 1 characters and terminated). Returns the number of characters copied.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* file);

// Sets the key (adding it, its section or the file when missing); every other line stays.
// The file is replaced through a temporary file. Returns false when it could not be written.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);

// The same operations on INI text in memory, for the functions above and for tests.
std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, bool* found = nullptr);
// The text with the key set. Returns the text unchanged when the section, key or value could
// not be read back as written (a line end in any of them, '=' in the key, ']' in the section).
std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);

// Every key line of the section (of all its occurrences, in file order): name and value,
// blanks trimmed. Lets a caller read many keys with one pass over the text.
std::vector<std::pair<std::string, std::string>> profileSectionEntries(std::string_view text,
                                                                       std::string_view section);

// The whole file; none when it is missing, not a regular file or cannot be read.
std::optional<std::string> readProfileText(const std::string& file);

// A value read as GetPrivateProfileIntA reads it: blanks, sign, decimal digits, saturated to int.
int parseProfileInt(std::string_view value);

// The text with every key of the section set, as profileUpdate for each key in turn would leave
// it, in a few passes over the text rather than one per key. The key names must differ.
std::string profileUpdateKeys(std::string_view text, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& keys);

} // namespace faldrane
