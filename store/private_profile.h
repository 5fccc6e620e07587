// Our own implementation of the three Windows private-profile functions, used on every
// platform. Files read as the Windows functions read them (as Wine implements them): lines end
// at LF, CR LF or CR; "[section]" lines (up to the line's last ']') open sections, and only the
// first section of a name counts; every other line is a key, "name=value" or a bare name
// without a value; names match without regard to case, blanks around names and values are no
// part of them, and one pair of matching quotes (double or single) around a value is taken off.
// Writes change one key's line and leave every other byte of the file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace faldrane {

// The key's value read as a signed decimal number (leading blanks, sign, digits; anything else
// ends the number, no digits read as 0, saturated to int), or defaultValue when the file,
// section or key is missing or the key has no value.
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file);

// Copies the key's value, or defaultValue when the file, section or key is missing or the key
// has no value, into buffer (cut to size - 1 characters and terminated). Returns the number of
// characters copied.
uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* file);

// Sets the key (adding it, its section or the file when missing); every other line stays.
// Returns false when the file could not be read or written.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);

// Rewrites the INI file at path with change(its text) ("" when the file is missing), all
// under the file's lock, so that updates by two processes at once both take effect: the lock
// is held from the read to the replacement. The new text goes through a temporary file that
// replaces the file once complete; nothing is written when the text stays the same. An
// existing file that cannot be read whole is left alone. Returns false when the file could not
// be read or written.
bool updateProfileFile(const std::string& path,
                       const std::function<std::string(std::string_view text)>& change);

// The same operations on INI text in memory, for the functions above and for tests. found says
// whether the key has a value.
std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, bool* found = nullptr);
// The text with the key set; a value that would lose blanks or quotes at its ends is written
// in double quotes. Returns the text unchanged when the section, key or value could not be
// read back as written (a line end in any of them, an empty name, '=' in the key or a key
// starting with '[').
std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);

// Every key line of the section, in file order: name and value as profileLookup reads it (""
// for a key without a value). Lets a caller read many keys with one pass over the text.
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
