// faldrane-cli gfx: menu graphics blocks to and from PNG pictures, over the gfx converter.
#include "commands.h"
#include "report.h"

namespace faldrane::cli {

#ifndef FALDRANE_HAVE_GFX

int runGfxPack(GfxKind, const std::string&) {
    printError("this build has no graphics converter (library faldrane_gfx)");
    return kExitFailed;
}

int runGfxUnpack(const std::string&, const std::string&, const std::string&) {
    printError("this build has no graphics converter (library faldrane_gfx)");
    return kExitFailed;
}

#endif

} // namespace faldrane::cli
