// Reading cartridge images of any bytes, as "faldrane-cli info" does, in text and JSON.
//
// A layout that is found must lie inside the file, with the pieces and games in order.
#include "fuzz_support.h"

#include "assets/builtin_pieces.h"
#include "cli/commands.h"
#include "core/image_reader.h"

#include <cstdio>

using namespace faldrane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The command prints its report; the fuzzer's own output goes to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> image(data, size);
    if (std::optional<ImageLayout> layout = readImageLayout(image, builtinPieces())) {
        fuzz::check(layout->fileSize == size, "layout of another size");
        uint64_t at = 0;
        for (const ImagePiece& piece : layout->pieces) {
            fuzz::check(piece.offset >= at && piece.offset + piece.length <= size,
                        "a piece outside the file");
            at = piece.offset + piece.length;
        }
        fuzz::check(layout->countOffset >= at && layout->games.size() == layout->count, "a wrong game count");
        at = layout->countOffset + 4;
        for (const ImageGame& game : layout->games) {
            fuzz::check(game.headerOffset == at && game.dataOffset() + game.header.romSize <= size,
                        "a game outside the file");
            at = game.dataOffset() + game.header.romSize;
        }
        fuzz::check(at == size, "the games do not end at the end of the file");
    }
    const std::string path = fuzz::scratchFolder() + "/image.gba";
    if (!fuzz::writeFile(path, image)) return 0;
    int status = cli::runInfo(path, size > 0 && (data[0] & 1));
    fuzz::check(status == cli::kExitOk || status == cli::kExitFailed, "an exit status other than 0 or 1");
    return 0;
}
