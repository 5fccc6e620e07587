// The commands of faldrane-cli. Each returns the process's exit status and reports its own
// errors on standard error; argument parsing lives in main.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace faldrane::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // the command ran and failed
constexpr int kExitUsage = 2;  // the command line itself is wrong

// The folder the program works in, as the window's start-up folder: the current folder, with
// "faldrane.ini" and "faldrane.dat" in it.
struct StartFolder {
    std::string startDir;
    std::string configPath;
    std::string databasePath;
};
StartFolder currentStartFolder();

struct BuildOptions {
    std::optional<std::string> output; // default: start-up folder + "Faldrane.GBA"
    std::optional<bool> remember;      // default: "savelist" of the configuration file
    std::vector<std::string> roms;
    bool cleanTitles = false;        // titles of new games by cleanTitleFromFileName ("cleantitles" too)
    std::optional<std::string> list; // the list file the ROMs were read from (--list), an input too
};
int runBuild(const StartFolder& start, const BuildOptions& options);

int runInfo(const std::string& imagePath, bool json);

int runShow(const StartFolder& start, const std::vector<std::string>& roms, bool json, bool cleanTitles);

// Every field is the text the user typed; numbers are read whole (readStrictNumber).
struct SetOptions {
    std::vector<std::string> roms;
    std::optional<std::string> title;
    std::optional<bool> mode21, sram, difference, sixteenBit;
    std::optional<std::string> scrollAddress, scrollAddress2, scale, offset, more, extra;
};
int runSet(const StartFolder& start, const SetOptions& options);

// The settings database commands, on the database file at databasePath.
int runDbList(const std::string& databasePath, const std::optional<std::string>& pattern, bool json);
// Each item is a CRC (hexadecimal, 0x optional) or a ROM file whose CRC is meant. The two that
// write refuse a database path that is another of the program's files in the start-up folder,
// a file merged from or a ROM.
int runDbRemove(const StartFolder& start, const std::string& databasePath,
                const std::vector<std::string>& items);
int runDbMerge(const StartFolder& start, const std::string& databasePath,
               const std::vector<std::string>& others, bool replace);
// The ROMs given tell the data lengths that their records' patch texts are checked against.
int runDbCheck(const std::string& databasePath, const std::vector<std::string>& roms);

enum class GfxKind { Background, Font };
struct GfxOptions {
    bool quantise = false; // background: reduce more than 256 colours instead of refusing
    bool dither = false;   // background: reduce with error diffusion (implies quantise)
};
// Writes background.bin and .pal, or font.bin and .pal, into the start-up folder.
int runGfxPack(const StartFolder& start, GfxKind kind, const std::string& pngPath, const GfxOptions& options);
// Writes a picture of a block; the output is never one of the program's own files in the start-up folder.
int runGfxUnpack(const StartFolder& start, const std::string& blockPath, const std::string& palettePath,
                 const std::string& pngPath);

} // namespace faldrane::cli
