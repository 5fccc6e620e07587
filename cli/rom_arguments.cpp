#include "rom_arguments.h"

#include "report.h"

#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

namespace faldrane::cli {

const ArchiveReader* archiveReader() {
#ifdef FALDRANE_HAVE_ZIP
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

bool acceptedAll(const Intake& intake) {
    const std::vector<IntakeRefusal>& refused = intake.refused();
    for (const IntakeRefusal& refusal : refused) {
        if (refusal.given != refused.front().given) break;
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
        }
    }
    return refused.empty();
}

void reportUnscannedRom(const std::string& path, const ScanResult& result) {
    printError(format(result.failure == ScanResult::Failure::CannotOpen ? "can't open ROM %s: %s"
                                                                        : "can't read ROM %s: %s",
                      path.c_str(), result.reason.c_str()));
}

std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments) {
    Intake intake(arguments, intakeOptions());
    if (!acceptedAll(intake)) return std::nullopt;
    std::vector<NamedScan> scans;
    for (size_t i = 0; i < intake.roms().size(); ++i) {
        ScanResult scan = intake.take(i);
        if (!scan) {
            reportUnscannedRom(intake.roms()[i].path, scan);
            return std::nullopt;
        }
        scans.push_back({intake.roms()[i].path, std::move(*scan)});
    }
    return scans;
}

} // namespace faldrane::cli
