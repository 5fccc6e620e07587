// ROM probing and entry making from arbitrary files.
//
// Input: byte 0 chooses the form. Even: the rest is the file. Odd: bytes 1 and 2 give a length
// of up to 256 KiB (so both header candidates, with or without a copier header, are in reach),
// the file is zeros of that length, and the rest of the input is laid over the LoROM and HiROM
// candidate blocks. The entry must agree with the file: header skip, romSize, CRC (of the
// bytes behind the header) and flags (by probeHeaderBlocks); a second add must find the stored settings.
#include "fuzz_support.h"

#include "core/rom_probe.h"
#include "store/settings_database.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace faldrane;

namespace {

void overlay(std::vector<uint8_t>& file, uint64_t at, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size() && at + i < file.size(); ++i)
        file[at + i] = bytes[i];
}

std::span<const uint8_t> blockAt(const std::vector<uint8_t>& file, uint64_t at) {
    if (at >= file.size()) return {};
    return std::span<const uint8_t>(file).subspan(at, std::min<uint64_t>(kHeaderBlockSize, file.size() - at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file;
    if (data[0] % 2 == 0) {
        file.assign(data + 1, data + size);
    } else if (size >= 3) {
        size_t length = ((size_t{data[1]} << 8 | data[2]) * 4 + (data[0] >> 1 & 3)) % (256 * 1024 + 1);
        file.assign(length, 0);
        const uint64_t skip = headerSkipFor(padTo4(length));
        std::span<const uint8_t> rest(data + 3, size - 3);
        overlay(file, skip + kLoRomHeaderOffset, rest.first(std::min(rest.size(), kHeaderBlockSize)));
        if (rest.size() > kHeaderBlockSize)
            overlay(file, skip + kHiRomHeaderOffset, rest.subspan(kHeaderBlockSize));
        if (data[0] & 0x80) overlay(file, 0, rest); // copier header bytes too
    } else {
        return 0;
    }

    const std::string& folder = fuzz::scratchFolder();
    if (!fuzz::writeFile(folder + "/rom.smc", file)) return 0;
    SettingsDatabase database;
    auto shared = std::make_shared<const std::string>(folder);
    std::optional<GameEntry> entry = makeGameEntry(shared, "rom.smc", database);
    fuzz::check(entry.has_value(), "no entry for a readable file");

    const uint64_t padded = padTo4(file.size());
    const uint32_t skip = headerSkipFor(padded);
    fuzz::check(entry->headerSkip == skip, "wrong copier header length");
    fuzz::check(entry->settings.romSize == (padded > skip ? padded - skip : 0), "wrong romSize");
    std::span<const uint8_t> body =
        file.size() > skip ? std::span<const uint8_t>(file).subspan(skip) : std::span<const uint8_t>();
    fuzz::check(entry->settings.crc == crc32(body), "wrong CRC");
    const uint32_t flags =
        probeHeaderBlocks(blockAt(file, skip + kLoRomHeaderOffset), blockAt(file, skip + kHiRomHeaderOffset));
    fuzz::check(entry->settings.flags == flags, "flags other than the probe's");
    fuzz::check((flags & ~(FLAG_MODE21 | FLAG_PAL | FLAG_SRAM)) == 0, "the probe set another flag");
    fuzz::check(database.size() == 1 && database.Find(entry->settings.crc), "the defaults were not stored");

    // Added again under another name: the stored settings come back.
    std::string title(entry->settings.titleText());
    if (!fuzz::writeFile(folder + "/other_name.smc", file)) return 0;
    std::optional<GameEntry> again = makeGameEntry(shared, "other_name.smc", database);
    fuzz::check(again && again->settings.titleText() == title && again->settings.flags == flags &&
                    again->settings.romSize == entry->settings.romSize && database.size() == 1,
                "a known game did not get its stored settings");

    // Titles from any file name.
    std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 80));
    std::string made = titleFromFileName(name);
    fuzz::check(made.size() <= 31, "a title longer than 31 characters");
    return 0;
}
