// faldrane-gfx-tool: converts the menu graphics between PNG pictures and blocks.
//   faldrane-gfx-tool background PNG BIN PAL [--quantise] [--dither] [--greedy]
//   faldrane-gfx-tool font PNG BIN PAL
//   faldrane-gfx-tool unpack BIN PAL PNG
//   faldrane-gfx-tool ratio BIN PAL    (sizes of optimal and greedy streams of the same blocks)
#include "gfx/menu_graphics.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace faldrane::gfx;

namespace {

// Returns the exit status 1, so that a caller can report a failure and leave in one statement.
int fail(const GfxError& error) {
    std::fprintf(stderr, "faldrane-gfx-tool: %s\n", error.message().c_str());
    return 1;
}

// Exit status 2 tells a wrong command line from a failed conversion, which gives 1.
int usage() {
    std::fprintf(stderr,
                 "usage: faldrane-gfx-tool background PNG BIN PAL [--quantise] [--dither] [--greedy]\n"
                 "       faldrane-gfx-tool font PNG BIN PAL\n"
                 "       faldrane-gfx-tool unpack BIN PAL PNG\n"
                 "       faldrane-gfx-tool ratio BIN PAL\n");
    return 2;
}

// Prints the unpacked size and the optimal and greedy stream sizes of one block.
int ratio(const std::string& path) {
    // The file must hold a packed block. It is unpacked first, so both parses start from the same
    // bytes however the file itself was packed; its own packed size is not printed.
    GfxResult<std::vector<uint8_t>> stream = readFileBytes(path);
    if (!stream) return fail(stream.error());
    GfxResult<std::vector<uint8_t>> raw = lz77Decompress(*stream, path);
    if (!raw) return fail(raw.error());
    GfxResult<std::vector<uint8_t>> optimal = lz77Compress(*raw, Lz77Parse::Optimal, path);
    GfxResult<std::vector<uint8_t>> greedy = lz77Compress(*raw, Lz77Parse::Greedy, path);
    if (!optimal) return fail(optimal.error());
    if (!greedy) return fail(greedy.error());
    // The percentages are of the unpacked size, header and padding included, so a tiny block can
    // exceed 100%.
    std::printf("%s: %zu bytes unpacked, optimal %zu (%.1f%%), greedy %zu (%.1f%%)\n", path.c_str(),
                raw->size(), optimal->size(), 100.0 * optimal->size() / raw->size(), greedy->size(),
                100.0 * greedy->size() / raw->size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program's name is dropped: args[0] is the command and the files start at args[1]. The
    // views point into argv, which lasts as long as main.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string_view command = args[0];
    if (command == "background" && args.size() >= 4) {
        BackgroundOptions options;
        // Options come after the three file names. An unknown one ends the run before any file is
        // read.
        for (size_t i = 4; i < args.size(); ++i) {
            if (args[i] == "--quantise") options.quantise = true;
            else if (args[i] == "--dither") options.dither = true;
            else if (args[i] == "--greedy") options.parse = Lz77Parse::Greedy;
            else return usage();
        }
        // Tested after the loop, so that --dither may stand before or after --quantise.
        if (options.dither && !options.quantise) return usage();
        GfxResult<MenuBlocks> blocks = convertBackgroundFile(std::string(args[1]), options);
        if (!blocks) return fail(blocks.error());
        // Reached only once the conversion has succeeded, so a bad picture does not get as far as
        // writing the blocks.
        GfxStatus written = writeBlockFiles(*blocks, std::string(args[2]), std::string(args[3]));
        return written ? 0 : fail(written.error());
    }
    // The font takes no options: an extra argument falls through to the usage text at the end.
    if (command == "font" && args.size() == 4) {
        GfxResult<MenuBlocks> blocks = convertFontFile(std::string(args[1]));
        if (!blocks) return fail(blocks.error());
        GfxStatus written = writeBlockFiles(*blocks, std::string(args[2]), std::string(args[3]));
        return written ? 0 : fail(written.error());
    }
    if (command == "unpack" && args.size() == 4) {
        GfxStatus written =
            unpackToPngFile(std::string(args[1]), std::string(args[2]), std::string(args[3]));
        return written ? 0 : fail(written.error());
    }
    if (command == "ratio" && args.size() >= 2) {
        int status = 0;
        // A failed file does not stop the ones after it; the OR keeps its 1, so statuses 0, 1, 0
        // end as 1.
        for (size_t i = 1; i < args.size(); ++i) status |= ratio(std::string(args[i]));
        return status;
    }
    return usage();
}
