// faldrane-cli gfx: menu graphics blocks to and from PNG pictures, over the gfx converter.
#include "commands.h"
#include "report.h"

#ifdef FALDRANE_HAVE_GFX

#include "app/output_check.h"
#include "core/file_info.h"
#include "core/path_text.h"
#include "core/image_format.h"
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

// The converter's write error in the command line's words: "can't write to PATH: REASON".
std::string writeFailure(const gfx::GfxError& error) {
    if (error.kind != gfx::GfxErrorKind::CannotWrite) return error.message();
    return cantWrite(error.path, error.reason);
}

// An output that is one of the command's inputs, one of the program's own files or a ROM
// (also through a link or a hard link) would destroy it: refused before anything is read or
// written.
bool outputsAllowed(std::initializer_list<const std::string*> outputs, const std::vector<std::string>& inputs,
                    const std::vector<std::string>& own) {
    for (const std::string* output : outputs)
        if (std::optional<OutputConflict> conflict = outputConflict(*output, inputs, own)) {
            printError(outputRefused(*output, *conflict, "the input %s"));
            return false;
        }
    return true;
}

} // namespace

int runGfxPack(const StartFolder& start, GfxKind kind, const std::string& pngPath,
               const GfxOptions& options) {
    if (!inputsReadable({&pngPath})) return kExitFailed;
    // Written where the builder looks for override files: the start-up folder.
    const std::string_view dataName =
        overrideFileName(kind == GfxKind::Background ? Piece::BackgroundBin : Piece::FontBin);
    const std::string_view paletteName =
        overrideFileName(kind == GfxKind::Background ? Piece::BackgroundPal : Piece::FontPal);
    const std::string dataPath = joinPath(start.startDir, dataName);
    const std::string palettePath = joinPath(start.startDir, paletteName);
    if (!outputsAllowed({&dataPath, &palettePath}, {pngPath},
                        ownFiles(start.startDir, {dataName, paletteName})))
        return kExitFailed;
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
    gfx::GfxStatus written = gfx::writeBlockFiles(*blocks, dataPath, palettePath);
    if (!written) {
        printError(writeFailure(written.error()));
        return kExitFailed;
    }
    printOut(format("%s: %zu bytes\n%s: %zu bytes\n", dataPath.c_str(), blocks->data.size(),
                    palettePath.c_str(), blocks->palette.size()));
    return kExitOk;
}

int runGfxUnpack(const StartFolder& start, const std::string& blockPath, const std::string& palettePath,
                 const std::string& pngPath) {
    if (!inputsReadable({&blockPath, &palettePath})) return kExitFailed;
    if (!outputsAllowed({&pngPath}, {blockPath, palettePath}, ownFiles(start.startDir))) return kExitFailed;
    gfx::GfxStatus written = gfx::unpackToPngFile(blockPath, palettePath, pngPath);
    if (!written) {
        printError(writeFailure(written.error()));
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

int runGfxUnpack(const StartFolder&, const std::string&, const std::string&, const std::string&) {
    printError("this build has no graphics converter (it needs libpng)");
    return kExitFailed;
}

#endif

} // namespace faldrane::cli
