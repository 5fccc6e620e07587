#include "rom_arguments.h"

#include "report.h"

#include "core/rom_intake.h"

#include <filesystem>
#include <system_error>

namespace faldrane::cli {

std::optional<std::vector<std::string>> romArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> roms;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (std::filesystem::is_directory(argument, ec)) {
            std::vector<std::string> inside = expandRomPaths({argument});
            if (inside.empty()) {
                printError(format("%s: a folder without SNES ROMs", argument.c_str()));
                return std::nullopt;
            }
            roms.insert(roms.end(), inside.begin(), inside.end());
            continue;
        }
        if (std::optional<std::string_view> why = notRomFileReason(argument)) {
            printError(format("%s: not a SNES ROM (%.*s)", argument.c_str(), static_cast<int>(why->size()),
                              why->data()));
            return std::nullopt;
        }
        roms.push_back(argument);
    }
    return roms;
}

} // namespace faldrane::cli
