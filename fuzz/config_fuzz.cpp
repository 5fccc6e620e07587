// The configuration file: INI text of any bytes read and written through the private-profile
// functions and the keys of "faldrane.ini".
//
// Input: NUL-separated text, section, key, value, second key. Names are cut to letters and
// digits and the value to one line (blanks and quotes at its ends are the writer's to keep), so
// that each must read back: after a write, the key gives the value written, and another key
// gives what it gave before.
#include "fuzz_support.h"

#include "store/config_file.h"
#include "store/private_profile.h"

#include <memory>
#include <string>

using namespace faldrane;

namespace {

std::string nameOf(std::string_view raw) {
    std::string name;
    for (char c : raw)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    return name.substr(0, 40);
}

std::string valueOf(std::string_view raw) {
    std::string value;
    for (char c : raw)
        if (c != '\r' && c != '\n') value += c;
    return value;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parts = fuzz::splitAtNul<5>(std::span<const uint8_t>(data, size));
    const std::string_view text = parts[0];
    const std::string section = nameOf(parts[1]), key = nameOf(parts[2]), other = nameOf(parts[4]);
    const std::string value = valueOf(parts[3]);

    // In memory.
    (void)profileLookup(text, parts[1], parts[2], "default");
    if (!section.empty() && !key.empty()) {
        const std::string before = profileLookup(text, section, other, "<none>");
        const std::string updated = profileUpdate(text, section, key, value);
        bool found = false;
        fuzz::check(profileLookup(updated, section, key, "<none>", &found) == value && found,
                    "a written key does not read back");
        if (!other.empty() && !sameNoCase(other, key)) {
            fuzz::check(profileLookup(updated, section, other, "<none>") == before,
                        "a write changed another key");
            // Two keys at once leave the text as writing them one after the other does.
            const std::string oneByOne = profileUpdate(updated, section, other, value + "2");
            fuzz::check(profileUpdateKeys(text, section, {{key, value}, {other, value + "2"}}) == oneByOne,
                        "keys written at once differ from keys written one by one");
        }
    }

    // Through a file, as the program reads it at start-up and writes it later.
    const std::string path = fuzz::scratchFolder() + "/faldrane.ini";
    if (!fuzz::writeFile(
            path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
        return 0;
    (void)readSaveList(path);
    std::string romDir = readRomDir(path);
    fuzz::check(romDir.size() <= 255, "romdir longer than 255 characters");
    for (const std::string& remembered : readRememberedList(path))
        fuzz::check(remembered.size() <= 16383, "a remembered path longer than 16,383 characters");

    if (!section.empty() && !key.empty()) {
        const uint32_t capacity = 1 + static_cast<uint32_t>(value.size() % 300);
        std::unique_ptr<char[]> buffer(new char[capacity]); // exactly as large as claimed
        if (WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
            uint32_t got = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.get(), capacity,
                                                    path.c_str());
            fuzz::check(got < capacity && buffer[got] == '\0', "a read filled more than its buffer");
            fuzz::check(std::string_view(buffer.get(), got) ==
                            std::string_view(value).substr(0, capacity - 1),
                        "a written key does not read back from the file");
        }
    }
    return 0;
}
