// faldrane-cli gfx: menu graphics blocks to and from PNG pictures, over the gfx converter.
#include "commands.h"
#include "report.h"

#ifdef FALDRANE_HAVE_GFX
#include "input_file.h"

#include "core/file_io.h"
#include "gfx/menu_graphics.h"

#include <initializer_list>
#endif

namespace faldrane::cli {

#ifdef FALDRANE_HAVE_GFX

namespace {

// The converter says that an input cannot be opened; the command line also says why.
bool inputsReadable(std::initializer_list<const std::string*> paths) {
    for (const std::string* path : paths) {
        if (std::optional<std::string> why = unreadableReason(*path)) {
            printError(format("can't open %s: %s", path->c_str(), why->c_str()));
            return false;
        }
    }
    return true;
}

} // namespace

int runGfxPack(const StartFolder& start, GfxKind kind, const std::string& pngPath,
               const GfxOptions& options) {
    if (!inputsReadable({&pngPath})) return kExitFailed;
    gfx::BackgroundOptions background;
    background.quantise = options.quantise || options.dither;
    background.dither = options.dither;
    gfx::GfxResult<gfx::MenuBlocks> blocks = kind == GfxKind::Background
                                                 ? gfx::convertBackgroundFile(pngPath, background)
                                                 : gfx::convertFontFile(pngPath);
    if (!blocks) {
        printError(blocks.error().message());
        return kExitFailed;
    }
    // Written where the builder looks for override files: the start-up folder.
    const char* dataName = kind == GfxKind::Background ? "background.bin" : "font.bin";
    const char* paletteName = kind == GfxKind::Background ? "background.pal" : "font.pal";
    const std::string dataPath = joinPath(start.startDir, dataName);
    const std::string palettePath = joinPath(start.startDir, paletteName);
    gfx::GfxStatus written = gfx::writeBlockFiles(*blocks, dataPath, palettePath);
    if (!written) {
        printError(written.error().kind == gfx::GfxErrorKind::CannotWrite
                       ? format("Can't write to %s.", written.error().file.c_str())
                       : written.error().message());
        return kExitFailed;
    }
    printOut(format("%s: %zu bytes\n%s: %zu bytes\n", dataPath.c_str(), blocks->data.size(),
                    palettePath.c_str(), blocks->palette.size()));
    return kExitOk;
}

int runGfxUnpack(const std::string& blockPath, const std::string& palettePath, const std::string& pngPath) {
    if (!inputsReadable({&blockPath, &palettePath})) return kExitFailed;
    gfx::GfxStatus written = gfx::unpackToPngFile(blockPath, palettePath, pngPath);
    if (!written) {
        printError(written.error().kind == gfx::GfxErrorKind::CannotWrite
                       ? format("Can't write to %s.", written.error().file.c_str())
                       : written.error().message());
        return kExitFailed;
    }
    printOut(pngPath + "\n");
    return kExitOk;
}

#else

int runGfxPack(const StartFolder&, GfxKind, const std::string&, const GfxOptions&) {
    printError("this build has no graphics converter (it needs libpng)");
    return kExitFailed;
}

int runGfxUnpack(const std::string&, const std::string&, const std::string&) {
    printError("this build has no graphics converter (it needs libpng)");
    return kExitFailed;
}

#endif

} // namespace faldrane::cli
