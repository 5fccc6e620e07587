// snes-judge ROM --frames N --out DIR [--keys FILE] [--shot FRAME:FILE.png]...
// Runs a SNES ROM in the judge for N frames with the scripted keys of FILE and writes what the
// judge exposes into DIR: wram.bin, vram.bin and sram.bin (when the ROM has save RAM). Each
// --shot writes the picture of frame FRAME (0-based, undoubled) as a PNG.

#include "judge.h"

#include <png.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace faldrane::snes;

// Status 2 marks a wrong command line; failures while working return 1.
int usage() {
    std::fprintf(stderr,
                 "usage: snes-judge ROM --frames N --out DIR [--keys FILE] [--shot FRAME:FILE.png]...\n");
    return 2;
}

// An empty file gives an empty vector, so callers can tell it from a file that does not open.
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A failed open needs no test of its own: the stream stays in its failed state, the write does
// nothing and the result is false. The flush comes before the check so that an error in writing
// buffered bytes is seen too.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool writePng(const std::string& path, const Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
        for (int y = 0; y < picture.height; y++) {
            for (int x = 0; x < picture.width; x++) {
                uint32_t p = picture.pixel(x, y);
                // The picture is XRGB8888 and the PNG row wants red, green, blue; the casts keep
                // the low 8 bits. 0xFF84B5 becomes FF, 84, B5.
                row[x * 3] = static_cast<png_byte>(p >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed whatever `ok` says, and its result counts
    // because the last buffered bytes are written there.
    return std::fclose(file) == 0 && ok;
}

// Takes the text only as a whole: "12x", "-1" and an empty text fail. `value` may have changed
// even then, so callers must not use it after a failure.
bool parseInt(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string romPath, outDir, keysPath;
    int frames = -1;
    std::map<int, std::string> shots;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // An option that ends the command line without its value matches none of the branches that
        // need one and falls through to the "--" test, which prints the usage.
        bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue) {
            if (!parseInt(argv[++i], frames)) return usage();
        } else if (arg == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (arg == "--keys" && hasValue) {
            keysPath = argv[++i];
        } else if (arg == "--shot" && hasValue) {
            std::string shot = argv[++i];
            // The first colon splits, so the file name may hold more of them: "14:a:b.png" is
            // frame 14 and file "a:b.png".
            size_t colon = shot.find(':');
            int frame = 0;
            if (colon == std::string::npos || !parseInt(std::string_view(shot).substr(0, colon), frame))
                return usage();
            // A second --shot for the same frame replaces the first.
            shots[frame] = shot.substr(colon + 1);
        } else if (arg.starts_with("--") || !romPath.empty()) {
            return usage();
        } else {
            romPath = arg;
        }
    }
    // `frames` is still -1 when --frames was not given; 0 is accepted and gives the memory at
    // power-on.
    if (romPath.empty() || outDir.empty() || frames < 0) return usage();

    std::optional<std::vector<uint8_t>> rom = readFile(romPath);
    if (!rom) {
        std::fprintf(stderr, "snes-judge: cannot read %s\n", romPath.c_str());
        return 1;
    }
    // A copier's 512-byte header sits before the ROM data.
    if (rom->size() % 1024 == 512) rom->erase(rom->begin(), rom->begin() + 512);

    JudgeRun run;
    // A view, not a copy: `rom` must stay alive and unchanged until the run is over, so the copier
    // header has to be removed before this.
    run.rom = *rom;
    run.frames = frames;
    std::string error;
    if (!keysPath.empty()) {
        std::optional<std::vector<uint8_t>> text = readFile(keysPath);
        std::optional<KeyScript> keys;
        if (text)
            keys = KeyScript::parse(
                std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), error);
        // `keys` is empty both when the file could not be read and when it did not parse; `text`
        // tells which message fits.
        if (!keys) {
            std::fprintf(stderr, "snes-judge: %s: %s\n", keysPath.c_str(),
                         text ? error.c_str() : "cannot read it");
            return 1;
        }
        run.keys = *keys;
    }
    // A shot that cannot be written does not stop the run. The memories are still saved, and the
    // exit status is 1 at the end.
    bool shotsWritten = true;
    // Without shots onFrame stays empty, which spares the judge from making pictures.
    if (!shots.empty()) {
        run.onFrame = [&](int frame, const Picture& picture) {
            auto it = shots.find(frame);
            if (it != shots.end() && !writePng(it->second, picture)) {
                std::fprintf(stderr, "snes-judge: cannot write %s\n", it->second.c_str());
                shotsWritten = false;
            }
        };
    }

    Judge* judge = Judge::open(error);
    // Both open and run leave their reason in `error`, so one message below serves either failure.
    std::optional<JudgeResult> result = judge ? judge->run(run, error) : std::nullopt;
    if (!result) {
        std::fprintf(stderr, "snes-judge: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::path out(outDir);
    std::error_code ec;
    // The error code form does not throw; when the folder cannot be made, the first writeFile
    // fails and reports it.
    std::filesystem::create_directories(out, ec);
    bool written = writeFile(out / "wram.bin", result->wram) && writeFile(out / "vram.bin", result->vram) &&
                   (result->sram.empty() || writeFile(out / "sram.bin", result->sram));
    if (!written) {
        std::fprintf(stderr, "snes-judge: cannot write into %s\n", outDir.c_str());
        return 1;
    }
    std::printf("%s, frame %dx%d\n", result->pal ? "PAL" : "NTSC", result->frameWidth, result->frameHeight);
    return shotsWritten ? 0 : 1;
}
