/*
 * Builds and prints the command line's messages. The print functions write to a C stream through
 * printTo; errors, warnings and plain output pass through visibleText first, while JSON skips it.
 * The other functions only return strings, with control characters still in them, so a caller must
 * send the result through one of the escaping printers before it reaches a terminal. No state is
 * kept between calls.
 */
#include "report.h"

#include "core/number_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace faldrane::cli {

namespace {

// The code point of the UTF-8 sequence at text[at] and its length; length 0 for a byte that
// starts no valid sequence.
std::pair<uint32_t, size_t> utf8At(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length, and 0x7F >> length then keeps its payload bits.
    // For C2 9B the length is 2, the lead gives 2, and (2 << 6) | 0x1B makes 0x9B.
    const size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    uint32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (next & 0x3F);
    }
    // Least code point for each length, indexed by length. It turns down overlong forms: C0 9B
    // would decode to 0x1B, which is below 0x80, so an escape character can't pass as a two-byte
    // sequence.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {0, 0};
    return {code, length};
}

void printTo(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    // Each branch moves i past what it consumed, at least one byte, so malformed input can't stall
    // the loop.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
            out += text[i++];
            continue;
        }
        if (c >= 0x80) {
            auto [code, length] = utf8At(text, i);
            // Code points 0x80 to 0x9F are the C1 controls; valid sequences above them are copied
            // whole.
            if (length != 0 && code > 0x9F) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
            if (length != 0) { // a C1 control written in UTF-8
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
                out += escape;
                i += length;
                continue;
            }
            // Reached only when the bytes at i form no valid UTF-8. Bytes 0x80 to 0x9F fall
            // through to the "\x" escape below.
            if (c >= 0xA0) { // a letter of an 8-bit code page, not a control in any
                out += text[i++];
                continue;
            }
        }
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        out += escape;
        ++i;
    }
    return out;
}

void printError(std::string_view message) {
    // Standard output is buffered, so it is flushed first to keep earlier output ahead of this
    // message when both streams go to the same place.
    std::fflush(stdout);
    printTo(stderr, std::string(kProgramName) + ": " + visibleText(message) + "\n");
}

void printWarning(std::string_view message) {
    std::fflush(stdout);
    printTo(stderr, std::string(kProgramName) + ": warning: " + visibleText(message) + "\n");
}

void printOut(std::string_view text) {
    printTo(stdout, visibleText(text));
}

void printJson(std::string_view document) {
    printTo(stdout, document);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first call.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes an ending NUL, so the string is one longer while it is filled and
        // then cut back to n. An empty result or a formatting error (n < 0) gives an empty string.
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
        // inputFormat must contain "%s", since replace throws when find gives npos. The path is
        // put in as plain text, so a '%' in it has no effect.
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
    // The temporary strings behind c_str() last until the end of this full expression, which is
    // after format has copied them.
    text +=
        in + format("autoscroll: address %s, address 2 %s, scale %d%%, offset %d\n",
                    formatHex(s.scrollAddress, 6, HexLetters::Upper).c_str(),
                    formatHex(s.scrollAddress2, 6, HexLetters::Upper).c_str(), s.scrollScale, s.scrollOffset);
    text += in + "patches: " + (s.patchText ? "yes" : "none") + "\n";
    return text;
}

std::string lastErrorText() {
    // Call this right after the failure, as any library call in between may change errno.
    return std::strerror(errno);
}

} // namespace faldrane::cli
