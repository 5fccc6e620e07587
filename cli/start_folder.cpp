#include "commands.h"

#include "core/file_io.h"
#include "core/utf8_path.h"
#include "store/config_file.h"

#include <filesystem>
#include <system_error>

namespace faldrane::cli {

StartFolder currentStartFolder() {
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    StartFolder start;
    start.startDir = ec ? std::string(".") : utf8FromPath(current);
    start.configPath = joinPath(start.startDir, kConfigFileName);
    start.databasePath = joinPath(start.startDir, kDatabaseFileName);
    return start;
}

} // namespace faldrane::cli
