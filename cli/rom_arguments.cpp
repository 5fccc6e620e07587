/*
 * Turns the command line's ROM arguments into scans. scanRomArguments builds an Intake with the
 * options from here, lets acceptedAll report the refusals and decide whether to go on, then takes
 * the scans one by one. The smaller functions are also usable alone by a command that handles
 * failed scans differently.
 */
#include "rom_arguments.h"

#include "report.h"

#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

namespace faldrane::cli {

const ArchiveReader* archiveReader() {
#ifdef FALDRANE_HAVE_ZIP
    // Static, so the pointer handed out stays valid after the return and every call gives the same
    // reader.
    static const ZipReader reader;
    return &reader;
#else
    return nullptr;
#endif
}

IntakeOptions intakeOptions() {
    IntakeOptions options;
    options.archives = archiveReader();
    options.absoluteNames = true;
    return options;
}

bool acceptedAll(const Intake& intake, size_t given) {
    // The files of the first path that stops the command: it is no ROM, or an archive or a
    // folder inside cannot be read, or it holds no ROM.
    std::optional<size_t> stopper;
    // Picks the lowest argument index among the refusals that stop the command. With LeftOut at 0,
    // NotRom at 2 and Unreadable at 1, stopper becomes 1 and only argument 1 is reported.
    for (const IntakeRefusal& refusal : intake.refused())
        if (refusal.kind != IntakeRefusal::Kind::LeftOut && (!stopper || refusal.given < *stopper))
            stopper = refusal.given;
    for (const IntakeRefusal& refusal : intake.refused()) {
        // An empty stopper equals no index, so without one this loop prints nothing.
        if (refusal.given != stopper) continue;
        switch (refusal.kind) {
        case IntakeRefusal::Kind::NotRom:
            printError(format("%s: not a SNES ROM (%s)", refusal.path.c_str(), refusal.reason.c_str()));
            break;
        case IntakeRefusal::Kind::Unreadable:
            printError(refusal.reason);
            break;
        case IntakeRefusal::Kind::NoRoms:
            printError(format("%s: %s", refusal.path.c_str(), refusal.reason.c_str()));
            break;
        case IntakeRefusal::Kind::LeftOut:
            break;
        }
    }
    if (stopper) return false;
    // With no stopper, every refusal still listed is of kind LeftOut.
    for (const IntakeRefusal& refusal : intake.refused())
        printWarning(format("%s: left out (%s)", refusal.path.c_str(), refusal.reason.c_str()));
    // An empty argument list is not an error here; it is accepted with no ROMs.
    if (intake.roms().empty() && given > 0) {
        printError("no ROM file is left to add");
        return false;
    }
    return true;
}

void reportUnscannedRom(const std::string& path, const ScanResult& result) {
    printError(format(result.failure == ScanResult::Failure::CannotOpen ? "can't open ROM %s: %s"
                                                                        : "can't read ROM %s: %s",
                      path.c_str(), result.reason.c_str()));
}

std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments) {
    Intake intake(arguments, intakeOptions());
    if (!acceptedAll(intake, arguments.size())) return std::nullopt;
    std::vector<NamedScan> scans;
    for (size_t i = 0; i < intake.roms().size(); ++i) {
        ScanResult scan = intake.take(i);
        if (!scan) {
            reportUnscannedRom(intake.roms()[i].path, scan);
            // One failed read gives up the whole result, including the scans already taken, so a
            // caller never gets a partial list.
            return std::nullopt;
        }
        scans.push_back({intake.roms()[i].path, std::move(*scan)});
    }
    return scans;
}

} // namespace faldrane::cli
