#include "report.h"

#include "core/number_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace faldrane::cli {

void printError(std::string_view message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(message.size()), message.data());
}

void printWarning(std::string_view message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: warning: %.*s\n", kProgramName, static_cast<int>(message.size()),
                 message.data());
}

void printOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

std::string outputRefused(std::string_view output, const OutputConflict& conflict, const char* inputFormat) {
    std::string what;
    switch (conflict.kind) {
    case OutputConflict::Kind::Input: {
        std::string text(inputFormat);
        what = text.replace(text.find("%s"), 2, conflict.path);
        break;
    }
    case OutputConflict::Kind::OwnFile:
        what = "one of Faldrane's own files (" + conflict.path + ")";
        break;
    case OutputConflict::Kind::Rom:
        what = "a ROM file (a name ending in .smc, .sfc, .swc, .fig or .zip)";
        break;
    }
    return "the output " + std::string(output) + " is " + what + "; nothing was written";
}

std::string cantWrite(std::string_view path, std::string_view reason) {
    std::string text = "can't write to ";
    text += path;
    if (!reason.empty()) text.append(": ").append(reason);
    return text;
}

std::vector<std::string> flagNames(uint32_t flags) {
    std::vector<std::string> names;
    if (flags & FLAG_MODE21) names.emplace_back("Mode 21");
    if (flags & FLAG_SRAM) names.emplace_back("SRAM");
    if (flags & FLAG_PAL) names.emplace_back("PAL");
    if (flags & FLAG_DIFFERENCE) names.emplace_back("Difference");
    if (flags & FLAG_16BIT) names.emplace_back("16 bits");
    if (uint16_t more = moreSettings(flags))
        names.push_back("more settings " + formatHex(more, 4, HexLetters::Upper));
    // Bits 5 to 15 mean nothing; a value from the database may still carry them.
    if (uint32_t unused = flags & 0xFFE0u)
        names.push_back("bits 5-15 " + formatHex(unused, 4, HexLetters::Upper));
    return names;
}

std::string flagSummary(uint32_t flags) {
    std::vector<std::string> names = flagNames(flags);
    if (names.empty()) return "none";
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

std::string describeSettings(const GameSettings& s, std::string_view indent) {
    std::string in(indent);
    std::string text;
    text += in + "title: " + std::string(s.titleText()) + "\n";
    text += in + "flags: " + formatHex(s.flags, 8, HexLetters::Upper) + " (" + flagSummary(s.flags) + ")\n";
    text += in + "extra settings: " + formatHex(s.extraSettings, 8, HexLetters::Upper) + "\n";
    text +=
        in + format("autoscroll: address %s, address 2 %s, scale %d%%, offset %d\n",
                    formatHex(s.scrollAddress, 6, HexLetters::Upper).c_str(),
                    formatHex(s.scrollAddress2, 6, HexLetters::Upper).c_str(), s.scrollScale, s.scrollOffset);
    text += in + "patches: " + (s.patchText ? "yes" : "none") + "\n";
    return text;
}

std::string lastErrorText() {
    return std::strerror(errno);
}

} // namespace faldrane::cli
