// Messages of the command line: errors and warnings on standard error, prefixed with the
// program's name; small formatting helpers shared by the commands.
#pragma once

#include "app/output_check.h"
#include "core/game_entry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::cli {

inline constexpr const char* kProgramName = "faldrane-cli";

// Text for a terminal: control characters (C0 but the line end and the tab, DEL, and the C1
// ones, as raw bytes or as UTF-8) shown as "\x1B" or "\u009B", so that a name or a title never
// moves the cursor, clears the screen or retitles the window. Every other byte stays.
std::string visibleText(std::string_view text);

// The text output of the commands goes through visibleText; JSON is printed as it is, its own
// escapes keeping it exact.
void printError(std::string_view message);   // "faldrane-cli: message"
void printWarning(std::string_view message); // "faldrane-cli: warning: message"
void printOut(std::string_view text);        // to standard output
void printJson(std::string_view document);   // to standard output, as is

#if defined(__MINGW32__)
#define FALDRANE_PRINTF_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define FALDRANE_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#endif

// printf into a std::string.
std::string format(const char* fmt, ...) FALDRANE_PRINTF_FORMAT;

// Why an output was refused, ending "; nothing was written". inputFormat words the input it would
// have overwritten ("an input of the build (%s)", "the input %s").
std::string outputRefused(std::string_view output, const OutputConflict& conflict, const char* inputFormat);

// "can't write to PATH: REASON", or without ": REASON" when the reason is not known.
std::string cantWrite(std::string_view path, std::string_view reason);

// The flag word spelled out: "Mode 21", "SRAM", "PAL", "Difference", "16 bits", then
// "more settings 0x...." and "bits 5-15 0x...." when those are not 0.
std::vector<std::string> flagNames(uint32_t flags);
// The names joined with ", ", or "none".
std::string flagSummary(uint32_t flags);

// A settings block as the database holds it, one field per line, each line led by indent.
std::string describeSettings(const GameSettings& settings, std::string_view indent);

// The reason of the last failed C library call.
std::string lastErrorText();

} // namespace faldrane::cli
