// gba-shot IMAGE OUT.png [STEP...]: runs a cartridge image in mGBA and writes the last frame as
// a PNG. A step is a number of frames to run, or a key name (A, B, SELECT, START, RIGHT, LEFT,
// UP, DOWN, R, L) pressed for one frame and released for two. Without steps it runs 60 frames.

#include "gba_runner.h"
#include "png_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace faldrane::gba;
    if (argc < 3) {
        std::fprintf(stderr, "usage: gba-shot IMAGE OUT.png [FRAMES | KEY]...\n");
        return 2;
    }
    GbaRunner gba;
    if (!gba.load(argv[1])) {
        std::fprintf(stderr, "gba-shot: %s is not a GBA image mGBA can load\n", argv[1]);
        return 1;
    }
    if (argc == 3) gba.run(60);
    for (int i = 3; i < argc; i++) {
        std::string step = argv[i];
        if (uint32_t key = keyFromName(step)) {
            gba.press(key, 2);
            continue;
        }
        char* end = nullptr;
        long frames = std::strtol(step.c_str(), &end, 10);
        if (step.empty() || *end || frames < 0) {
            std::fprintf(stderr, "gba-shot: '%s' is neither a frame count nor a key\n", step.c_str());
            return 2;
        }
        gba.run(static_cast<int>(frames));
    }
    if (!writePng(argv[2], gba.frame())) {
        std::fprintf(stderr, "gba-shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
