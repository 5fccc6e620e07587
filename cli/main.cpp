// faldrane-cli: builds cartridge images from the command line, over the same library as the
// window, working in the current folder as the window works in its start-up folder.
#include "commands.h"
#include "report.h"
#include "rom_arguments.h"
#include "rom_list.h"

#include "core/number_text.h"
#include "core/rom_archive.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace faldrane::cli;

namespace {

// "on" / "off" for the flag options.
CLI::Option* addSwitch(CLI::App& app, const std::string& name, std::optional<bool>& target,
                       const std::string& help) {
    // The callback keeps a reference to target, so target must outlive the parsing. It runs only
    // when the option is given, which leaves the optional empty otherwise and keeps "off" apart
    // from "not given". IsMember is checked before the callback, so a value other than "on" can
    // only be "off".
    return app
        .add_option_function<std::string>(
            name, [&target](const std::string& value) { target = value == "on"; }, help)
        ->check(CLI::IsMember({"on", "off"}).description(""))
        ->type_name("on|off");
}

// As the standard tools do: output that did not reach standard output (a full disk, a closed
// stream) fails the command. A closed pipe still ends it by SIGPIPE, as usual.
int checkedStandardOutput(int status) {
    // Cleared so that the message names a cause only if this flush set one. An earlier failed
    // write leaves the stream's error mark but no errno that can be relied on here.
    errno = 0;
    // Both tests are needed: fflush reports what was still in the buffer, ferror remembers a write
    // that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    printError(errno != 0 ? "write error: " + lastErrorText() : std::string("write error"));
    return kExitFailed;
}

// For a command line that can't be understood; work that was understood but failed returns
// kExitFailed instead.
int usageError(const std::string& message) {
    printError(message);
    std::fprintf(stderr, "Run '%s --help' for more information.\n", kProgramName);
    return kExitUsage;
}

std::string joinedNames(const CLI::App& app) {
    std::string names;
    // The empty filter makes CLI11 list all the declared subcommands; called without an argument
    // it would list only those already parsed.
    for (const CLI::App* command : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + command->get_name();
    return names;
}

// The first word that should name a command and names none, as "unknown command 'frob'" with
// the commands there are; nothing when the words name commands (or ask for help). Options of
// the program and of "db" (--database FILE) may stand before a command's name.
std::optional<std::string> unknownCommand(const CLI::App& app, int argc, char** argv) {
    // Walks down the command tree: at is the level whose commands the next word may name, and path
    // holds the names passed so far, each followed by a space.
    const CLI::App* at = &app;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Steps over the file name as well, which would otherwise be taken for a command. The form
        // --database=FILE is one word and falls under the next test.
        if (word == "--database") {
            ++i;
            continue;
        }
        if (!word.empty() && word[0] == '-') continue;
        // At a command without subcommands the remaining words are its own arguments, so "build
        // frob" is left to the parser.
        if (at->get_subcommands({}).empty()) return std::nullopt;
        const CLI::App* next = nullptr;
        for (const CLI::App* command : at->get_subcommands({}))
            if (command->get_name() == word) next = command;
        // For "db frob" this gives "unknown command 'db frob' (db commands: list, remove, merge,
        // check)".
        if (!next)
            return "unknown command '" + path + word + "' (" + (path.empty() ? "" : path) +
                   "commands: " + joinedNames(*at) + ")";
        path += word + " ";
        at = next;
    }
    return std::nullopt;
}

} // namespace

// Declares the commands and options, parses, then runs the one command chosen. The options are
// bound by reference to local variables here, which app.parse fills and dispatch reads, so these
// variables must live until the command has ended.
int main(int argc, char** argv) {
#ifdef _WIN32
    // Arguments and file names are UTF-8 (the manifest's code page); the console shows them so.
    SetConsoleOutputCP(CP_UTF8);
#endif
    CLI::App app{
        "Builds a GBA cartridge image from SNES ROM files, with the settings in \"faldrane.dat\" and\n"
        "\"faldrane.ini\" of the current folder, and override pieces found there.",
        kProgramName};
    app.set_version_flag("--version", std::string(kProgramName) + " " + FALDRANE_VERSION);
    // Exactly one command a run, which is why dispatch can test the commands one after another.
    app.require_subcommand(1);
    // An option of the program, such as --version, is not looked for once a command's name has
    // been read.
    app.fallthrough(false);

    BuildOptions build;
    CLI::App* buildCmd =
        app.add_subcommand("build", "Write a cartridge image of the ROM files, in the order given");
    buildCmd
        ->add_option("-o,--output", build.output,
                     "The image to write; Faldrane.GBA in the current folder if not given")
        ->type_name("FILE");
    // Callbacks write remember only when their flag is given. With neither flag it keeps the value
    // BuildOptions starts with, so a third state can stand beside yes and no.
    CLI::Option* rememberOpt = buildCmd->add_flag_callback(
        "--remember", [&build] { build.remember = true; },
        "Remember this list in faldrane.ini, so that the window shows it at its next start");
    CLI::Option* noRememberOpt = buildCmd->add_flag_callback(
        "--no-remember", [&build] { build.remember = false; },
        "Leave the remembered list as it is. Without either, the list is remembered when the\n"
        "window's \"Remember list\" box was checked when it last closed");
    // CLI11 records the exclusion on both options, so one call covers either order; giving both is
    // a parse error.
    rememberOpt->excludes(noRememberOpt);
    const char* cleanTitlesHelp =
        "Title games new to faldrane.dat without dump tags such as (U) and [!], in\n"
        "letters the handheld shows; on without it while the window's \"Clean titles\"\n"
        "box is checked";
    buildCmd->add_flag("--clean-titles", build.cleanTitles, cleanTitlesHelp);
    std::optional<std::string> buildList;
    buildCmd
        ->add_option("--list", buildList,
                     "A file of ROM paths, one a line, relative to its own folder; blank lines and\n"
                     "lines starting with # are passed over. Its games come before the ROMs given")
        ->type_name("FILE");
    // Not marked required, because --list can take its place; dispatch checks that at least one of
    // the two was given.
    buildCmd->add_option("ROM", build.roms, "SNES ROM files or folders (or --list)")->type_name("");

    std::string infoImage;
    bool infoJson = false;
    CLI::App* infoCmd = app.add_subcommand("info", "Show the pieces and games of a cartridge image");
    infoCmd->add_flag("--json", infoJson, "Print JSON");
    infoCmd->add_option("IMAGE", infoImage, "Cartridge image")->required()->type_name("");

    std::vector<std::string> showRoms;
    bool showJson = false;
    CLI::App* showCmd =
        app.add_subcommand("show", "Show what adding ROM files would give, without changing anything");
    showCmd->add_flag("--json", showJson, "Print JSON");
    bool showCleanTitles = false;
    showCmd->add_flag("--clean-titles", showCleanTitles, cleanTitlesHelp);
    showCmd->add_option("ROM", showRoms, "SNES ROM files or folders")->required()->type_name("");

    SetOptions set;
    CLI::App* setCmd =
        app.add_subcommand("set", "Change games' settings in faldrane.dat as the window's editor does");
    setCmd->footer(std::string(faldrane::kStrictNumberHelp) +
                   "\nThe options apply to every ROM given; --title to one only. Settings not given keep\n"
                   "their values; PAL comes from the ROM's header and is not changed here.");
    setCmd->add_option("ROM", set.roms, "SNES ROM files")->required()->type_name("");
    setCmd->add_option("--title", set.title, "Display title (at most 31 characters)")->type_name("T");
    addSwitch(*setCmd, "--mode21", set.mode21, "The game uses the Mode 21 (HiROM) memory map");
    addSwitch(*setCmd, "--sram", set.sram, "The game saves to battery-backed RAM");
    setCmd
        ->add_option("--scroll-address", set.scrollAddress,
                     "Address in SNES work RAM whose value moves the screen (e.g. 0x7E0100)")
        ->type_name("N");
    setCmd
        ->add_option("--scroll-address2", set.scrollAddress2,
                     "Second address, whose value is subtracted with --difference on")
        ->type_name("N");
    addSwitch(*setCmd, "--difference", set.difference, "Move the screen by the first value minus the second");
    addSwitch(*setCmd, "--16bit", set.sixteenBit, "Read the addresses as 16-bit values, not single bytes");
    setCmd->add_option("--scale", set.scale, "How strongly the value moves the screen, in percent")
        ->type_name("N");
    setCmd->add_option("--offset", set.offset, "Lines by which the screen is shifted")->type_name("N");
    setCmd
        ->add_option(
            "--more", set.more,
            "\"More settings\": option bits the emulator image reads, 0 to 0xFFFF; 0 gives the defaults")
        ->type_name("N");
    setCmd
        ->add_option("--extra", set.extra,
                     "\"Even more settings\": further option bits, 32 of them; 0 gives the defaults")
        ->type_name("N");

    CLI::App* dbCmd = app.add_subcommand("db", "Look at, trim, merge and check the settings database");
    // "db" alone is a parse error, so dispatch needs no branch for it.
    dbCmd->require_subcommand(1);
    // Must stand before the subcommands are added: a CLI11 subcommand takes this setting from its
    // parent when it is created. Set later, "db list --database FILE" would be refused.
    dbCmd->fallthrough(true); // --database may follow the subcommand too
    // Left empty when the option is not given; dispatch then uses the start folder's database
    // path.
    std::optional<std::string> dbPath;
    dbCmd->add_option("--database", dbPath, "The database file (default: faldrane.dat in the current folder)")
        ->type_name("FILE");
    dbCmd->footer(
        "Every change is saved as a build saves the database: whole, sorted by title, never half-written.");
    bool dbJson = false;
    std::optional<std::string> dbPattern;
    CLI::App* dbList = dbCmd->add_subcommand("list", "Print every record, in the file's order");
    dbList->add_flag("--json", dbJson, "Print JSON (docs/json.md)");
    dbList->add_option("PATTERN", dbPattern, "Only records whose title contains this, in any case")
        ->type_name("");
    // Shared by remove, merge and check, as only one of them can run: CRCs or ROM files for the
    // first, databases for the second, ROM files or folders for the third.
    std::vector<std::string> dbItems;
    CLI::App* dbRemove = dbCmd->add_subcommand("remove", "Drop the records of CRCs or of ROM files' CRCs");
    dbRemove->add_option("CRC|ROM", dbItems, "A CRC in hexadecimal (0x optional), or a ROM file")
        ->required()
        ->type_name("");
    bool dbReplace = false;
    CLI::App* dbMerge =
        dbCmd->add_subcommand("merge", "Add the records of other databases that this one lacks");
    dbMerge->add_flag("--replace", dbReplace, "Where both have a record, theirs wins");
    dbMerge->add_option("FILE", dbItems, "Other database files, in order")->required()->type_name("");
    CLI::App* dbCheck = dbCmd->add_subcommand(
        "check",
        "Report lines that are no records, duplicate CRCs, titles a save would change and bad patches");
    // Not required, unlike the arguments of remove and merge: without ROMs, runDbCheck gets an
    // empty list.
    dbCheck
        ->add_option("ROM", dbItems,
                     "ROM files or folders, whose games' patches are checked against their data")
        ->type_name("");
    dbCheck->footer("Exits with status 1 when it finds a problem.");

    CLI::App* gfxCmd = app.add_subcommand("gfx", "Convert menu graphics between PNG pictures and blocks");
    gfxCmd->require_subcommand(1);
    // gfxPng is the picture to read for background and font, but the picture to write for unpack.
    std::string gfxPng, gfxBlock, gfxPalette;
    CLI::App* gfxBackground = gfxCmd->add_subcommand(
        "background", "Write background.bin and background.pal into the current folder");
    gfxBackground->add_option("PNG", gfxPng, "A 240 x 160 picture")->required()->type_name("");
    GfxOptions gfxOptions;
    gfxBackground->add_flag("--quantise", gfxOptions.quantise, "Reduce a picture of more than 256 colours");
    gfxBackground->add_flag("--dither", gfxOptions.dither,
                            "Reduce with error diffusion (implies --quantise)");
    CLI::App* gfxFont = gfxCmd->add_subcommand("font", "Write font.bin and font.pal into the current folder");
    gfxFont->add_option("PNG", gfxPng, "The font picture")->required()->type_name("");
    CLI::App* gfxUnpack = gfxCmd->add_subcommand("unpack", "Write a picture of a block");
    // Positional arguments are filled in the order they are declared, so these three calls fix the
    // order BLOCK PALETTE PNG.
    gfxUnpack->add_option("BLOCK", gfxBlock, "background.bin or font.bin")->required()->type_name("");
    gfxUnpack->add_option("PALETTE", gfxPalette, "its palette")->required()->type_name("");
    gfxUnpack->add_option("PNG", gfxPng, "The picture to write")->required()->type_name("");

    // Nothing to do: the help says what there is.
    if (argc <= 1) {
        // Goes to standard error with a usage status, so that a script which passed no arguments
        // sees a failure and gets no help text in its captured output.
        std::fputs(app.help().c_str(), stderr);
        return kExitUsage;
    }
    // Comes before the parser, so that a mistyped command is answered with the names that exist at
    // that level instead of the parser's general message.
    if (std::optional<std::string> unknown = unknownCommand(app, argc, argv)) return usageError(*unknown);
    // CLI11 reports help and version requests as exceptions derived from ParseError, so they must
    // be caught before it. app.exit prints the text asked for and returns the exit status; real
    // errors go through usageError.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }

    // A lambda, so that each early return inside it still leads to the output check at the end of
    // main.
    auto dispatch = [&]() -> int {
        const StartFolder start = currentStartFolder();
        if (buildCmd->parsed()) {
            // Both sources may be given together; only the lack of both is a usage error.
            if (!buildList && build.roms.empty()) return usageError("build: give ROM files, or --list FILE");
            if (buildList) {
                build.list = buildList;
                std::string why;
                std::optional<std::vector<std::string>> listed = readRomList(*buildList, why);
                if (!listed) {
                    printError("can't read the list " + *buildList + ": " + why);
                    return kExitFailed;
                }
                // Put in front: a list of a and b with the argument c builds a, b, c.
                build.roms.insert(build.roms.begin(), listed->begin(), listed->end());
                // Reached when the list holds only blank lines and comments and no ROM was given
                // beside it. The command line itself was well formed, so this is a failure and not
                // a usage error.
                if (build.roms.empty()) {
                    printError("the list " + *buildList + " names no ROM file");
                    return kExitFailed;
                }
            }
            return runBuild(start, build);
        }
        if (infoCmd->parsed()) return runInfo(infoImage, infoJson);
        if (showCmd->parsed()) return runShow(start, showRoms, showJson, showCleanTitles);
        if (setCmd->parsed()) return runSet(start, set);
        // Also worked out for the gfx commands, which don't use it.
        const std::string database = dbPath ? *dbPath : start.databasePath;
        if (dbList->parsed()) return runDbList(database, dbPattern, dbJson);
        if (dbRemove->parsed()) return runDbRemove(start, database, dbItems);
        if (dbMerge->parsed()) return runDbMerge(start, database, dbItems, dbReplace);
        if (dbCheck->parsed()) return runDbCheck(database, dbItems);
        if (gfxBackground->parsed()) return runGfxPack(start, GfxKind::Background, gfxPng, gfxOptions);
        // The font command has no options of its own, so it passes default ones.
        if (gfxFont->parsed()) return runGfxPack(start, GfxKind::Font, gfxPng, {});
        if (gfxUnpack->parsed()) return runGfxUnpack(start, gfxBlock, gfxPalette, gfxPng);
        // Parsing has already demanded a command, so this is reached only if one is declared above
        // without a branch here.
        return kExitUsage;
    };
    int status = kExitUsage;
    try {
        // One command: each archive it reads is opened once.
        faldrane::ArchiveHold hold(archiveReader());
        // Runs while hold is alive; hold is released at the end of the try block, before the
        // output is checked.
        status = dispatch();
    } catch (const std::bad_alloc&) {
        // The unwinding has closed every file and removed every temporary file on its way.
        printError("out of memory");
        status = kExitFailed;
    }
    // Comes last, when the command has printed everything. Output may still sit in the buffer, and
    // the flush at program exit would fail without a message or a changed status.
    return checkedStandardOutput(status);
}
