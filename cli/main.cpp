// faldrane-cli: builds cartridge images from the command line, over the same library as the
// window, working in the current folder as the window works in its start-up folder.
#include "commands.h"
#include "report.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

using namespace faldrane::cli;

namespace {

// "on" / "off" for the flag options.
CLI::Option* addSwitch(CLI::App& app, const std::string& name, std::optional<bool>& target,
                       const std::string& help) {
    return app
        .add_option_function<std::string>(
            name, [&target](const std::string& value) { target = value == "on"; }, help)
        ->check(CLI::IsMember({"on", "off"}).description(""))
        ->type_name("on|off");
}

// As the standard tools do: output that did not reach standard output (a full disk, a closed
// stream) fails the command. A closed pipe still ends it by SIGPIPE, as usual.
int checkedStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    printError(errno != 0 ? "write error: " + lastErrorText() : std::string("write error"));
    return kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Builds a GBA cartridge image from SNES ROM files, with the settings in \"faldrane.dat\" and\n"
        "\"faldrane.ini\" of the current folder, and override pieces found there.",
        kProgramName};
    app.set_version_flag("--version", std::string(kProgramName) + " " + FALDRANE_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);

    BuildOptions build;
    CLI::App* buildCmd =
        app.add_subcommand("build", "Write a cartridge image of the ROM files, in the order given");
    buildCmd
        ->add_option("-o,--output", build.output, "Output file (default: Faldrane.GBA in the current folder)")
        ->type_name("FILE");
    CLI::Option* rememberOpt = buildCmd->add_flag_callback(
        "--remember", [&build] { build.remember = true; },
        "Record the list in section \"romlist\" of faldrane.ini");
    CLI::Option* noRememberOpt = buildCmd->add_flag_callback(
        "--no-remember", [&build] { build.remember = false; },
        "Do not record the list (default: \"savelist\")");
    rememberOpt->excludes(noRememberOpt);
    buildCmd->add_option("ROM", build.roms, "SNES ROM files")->required()->type_name("");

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
    showCmd->add_option("ROM", showRoms, "SNES ROM files")->required()->type_name("");

    SetOptions set;
    CLI::App* setCmd =
        app.add_subcommand("set", "Change a game's settings in faldrane.dat as the window's editor does");
    setCmd->footer(
        "Numbers read as C's \"%i\" reads them: decimal, 0x hexadecimal, leading 0 octal; text behind the\n"
        "number is ignored. Every change rebuilds the flag word as the editor does: bits 5 to 15 are\n"
        "cleared and PAL keeps its value.");
    setCmd->add_option("ROM", set.rom, "SNES ROM file")->required()->type_name("");
    setCmd->add_option("--title", set.title, "Display title (at most 31 characters)")->type_name("T");
    addSwitch(*setCmd, "--mode21", set.mode21, "HiROM memory map");
    addSwitch(*setCmd, "--sram", set.sram, "Battery save RAM");
    setCmd->add_option("--scroll-address", set.scrollAddress, "Autoscroll address")->type_name("N");
    setCmd->add_option("--scroll-address2", set.scrollAddress2, "Second autoscroll address")->type_name("N");
    addSwitch(*setCmd, "--difference", set.difference, "Subtract the value at the second address");
    addSwitch(*setCmd, "--16bit", set.sixteenBit, "Read 16-bit values");
    setCmd->add_option("--scale", set.scale, "Autoscroll scale in percent")->type_name("N");
    setCmd->add_option("--offset", set.offset, "Autoscroll offset in lines")->type_name("N");
    setCmd->add_option("--more", set.more, "More settings (16 bits)")->type_name("N");
    setCmd->add_option("--extra", set.extra, "Even more settings (32 bits)")->type_name("N");

    CLI::App* gfxCmd = app.add_subcommand("gfx", "Convert menu graphics between PNG pictures and blocks");
    gfxCmd->require_subcommand(1);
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
    gfxUnpack->add_option("BLOCK", gfxBlock, "background.bin or font.bin")->required()->type_name("");
    gfxUnpack->add_option("PALETTE", gfxPalette, "its palette")->required()->type_name("");
    gfxUnpack->add_option("PNG", gfxPng, "The picture to write")->required()->type_name("");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        printError(e.what());
        std::fprintf(stderr, "Run '%s --help' for more information.\n", kProgramName);
        return kExitUsage;
    }

    auto dispatch = [&]() -> int {
        const StartFolder start = currentStartFolder();
        if (buildCmd->parsed()) return runBuild(start, build);
        if (infoCmd->parsed()) return runInfo(infoImage, infoJson);
        if (showCmd->parsed()) return runShow(start, showRoms, showJson);
        if (setCmd->parsed()) return runSet(start, set);
        if (gfxBackground->parsed()) return runGfxPack(start, GfxKind::Background, gfxPng, gfxOptions);
        if (gfxFont->parsed()) return runGfxPack(start, GfxKind::Font, gfxPng, {});
        if (gfxUnpack->parsed()) return runGfxUnpack(gfxBlock, gfxPalette, gfxPng);
        return kExitUsage;
    };
    int status = kExitUsage;
    try {
        status = dispatch();
    } catch (const std::bad_alloc&) {
        // The unwinding has closed every file and removed every temporary file on its way.
        printError("out of memory");
        status = kExitFailed;
    }
    return checkedStandardOutput(status);
}
