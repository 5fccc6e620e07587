// Settings database text of any bytes: loading never fails, and what a load makes survives a
// save and a load unchanged.
//
// The oracle: text T loads to D1; D1 saves to S1; S1 loads to D2, which saves to S2. Every
// record of D1 must come back in D2 with the same fields, and S2 must equal S1 (up to a CR before
// a newline, which the reader takes as part of the line end) -- unless S1 has a line longer
// than one read takes (16,383 characters), which the reader splits by design.
#include "fuzz_support.h"

#include "store/settings_database.h"

#include <cstdio>
#include <string>

using namespace faldrane;

namespace {

bool hasOverlongLine(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        if (end - at > 16383) return true;
        at = end;
    }
    return false;
}

// A patch text read from a last line without a newline gets one when it is saved, and a CR
// before a newline is part of the line end: the reader drops it.
std::string_view withoutLineEnd(const PatchText& text) {
    std::string_view t = *text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

// Drops every run of CRs that stands right before a newline.
std::string withoutCrBeforeNewline(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            while (!out.empty() && out.back() == '\r')
                out.pop_back();
        out += c;
    }
    return out;
}

bool sameBlock(const GameSettings& a, const GameSettings& b) {
    bool patchSame =
        (!a.patchText && !b.patchText) ||
        (a.patchText && b.patchText && withoutLineEnd(a.patchText) == withoutLineEnd(b.patchText));
    return a.crc == b.crc && a.titleText() == b.titleText() && a.flags == b.flags &&
           a.extraSettings == b.extraSettings && a.scrollAddress == b.scrollAddress &&
           a.scrollAddress2 == b.scrollAddress2 && a.scrollScale == b.scrollScale &&
           a.scrollOffset == b.scrollOffset && patchSame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SettingsDatabase first;
    first.loadText(text);
    for (const auto& [crc, block] : first.blocks()) {
        fuzz::check(crc == block.crc, "a record under another CRC");
        fuzz::check(block.titleText().size() <= 31, "a title longer than 31 characters");
    }
    const std::string saved = first.saveText("\n");
    // A copy keeps no record of the text's line order, so its save sorts every block.
    fuzz::check(SettingsDatabase(first).saveText("\n") == saved, "the file order changed what a save writes");
    if (hasOverlongLine(saved)) return 0;

    SettingsDatabase second;
    second.loadText(saved);
    fuzz::check(second.size() == first.size(), "a save and a load lost or added records");
    for (const auto& [crc, block] : first.blocks()) {
        const GameSettings* back = second.Find(crc);
        fuzz::check(back && sameBlock(block, *back), "a record changed through a save and a load");
    }
    fuzz::check(withoutCrBeforeNewline(second.saveText("\n")) == withoutCrBeforeNewline(saved),
                "the saved text is not stable");
    fuzz::check(SettingsDatabase(second).saveText("\n") == second.saveText("\n"),
                "the file order changed what a save writes");

    // The same through the file functions, with the platform's line ends.
    // A fresh file: a save keeps the records of a file that another run wrote meanwhile.
    const std::string path = fuzz::scratchFolder() + "/faldrane.dat";
    std::remove(path.c_str());
    if (bool(first.Save(path))) {
        SettingsDatabase third;
        fuzz::check(bool(third.Load(path)), "a saved database cannot be loaded");
        fuzz::check(withoutCrBeforeNewline(third.saveText("\n")) == withoutCrBeforeNewline(saved),
                    "the file round trip changed the database");
    }
    return 0;
}
