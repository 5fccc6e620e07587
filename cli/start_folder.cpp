/*
 * Takes the current folder once and builds both file paths from it, so they always share one
 * folder.
 */
#include "commands.h"

#include "core/path_text.h"
#include "store/config_file.h"

namespace faldrane::cli {

StartFolder currentStartFolder() {
    StartFolder start;
    start.startDir = currentFolder();
    start.configPath = joinPath(start.startDir, kConfigFileName);
    start.databasePath = joinPath(start.startDir, kDatabaseFileName);
    return start;
}

} // namespace faldrane::cli
