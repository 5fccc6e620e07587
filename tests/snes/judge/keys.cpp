/*
 * Turns the text of a key script into a list of changes and answers which buttons are held in a
 * given frame. parse cuts the text into lines, reads a frame number and a button list from a line,
 * and gives up at the first line it cannot read. Its list then goes through the constructor, which
 * sorts by frame, so a list built in code ends up in the same order. buttonsAt depends on that
 * order, because it stops at the first change that lies ahead.
 */
#include "keys.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace faldrane::snes {

namespace {

constexpr std::pair<std::string_view, uint16_t> kButtonNames[] = {
    {"B", PadB},   {"Y", PadY},       {"SELECT", PadSelect}, {"START", PadStart},
    {"UP", PadUp}, {"DOWN", PadDown}, {"LEFT", PadLeft},     {"RIGHT", PadRight},
    {"A", PadA},   {"X", PadX},       {"L", PadL},           {"R", PadR},
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Names must match the table exactly, upper case included. "A+START" gives 0x0080 | 0x1000 =
// 0x1080. "A+" fails, since the rest after the plus is an empty name that no entry has.
std::optional<uint16_t> parseButtons(std::string_view text) {
    if (text == "-") return 0;
    uint16_t buttons = 0;
    while (true) {
        size_t plus = text.find('+');
        std::string_view name = text.substr(0, plus);
        auto it = std::find_if(std::begin(kButtonNames), std::end(kButtonNames),
                               [&](const auto& entry) { return entry.first == name; });
        if (it == std::end(kButtonNames)) return std::nullopt;
        buttons |= it->second;
        if (plus == std::string_view::npos) return buttons;
        text.remove_prefix(plus + 1);
    }
}

} // namespace

KeyScript::KeyScript(std::vector<Change> changes) : m_changes(std::move(changes)) {
    std::stable_sort(m_changes.begin(), m_changes.end(),
                     [](const Change& a, const Change& b) { return a.frame < b.frame; });
}

std::optional<KeyScript> KeyScript::parse(std::string_view text, std::string& error) {
    std::vector<Change> changes;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line may have no newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        lineNumber++;
        if (line.empty() || line.front() == '#') continue;
        size_t space = line.find_first_of(" \t");
        std::string_view frameText = line.substr(0, space);
        std::string_view buttonsText = space == std::string_view::npos ? "" : trim(line.substr(space));
        int frame = -1;
        auto [next, ec] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), frame);
        std::optional<uint16_t> buttons = parseButtons(buttonsText);
        // The number must fill its whole field, so "3x" fails; "-1" does parse, hence the test for
        // a negative frame.
        if (ec != std::errc() || next != frameText.data() + frameText.size() || frame < 0 || !buttons) {
            error = "line " + std::to_string(lineNumber) + ": '" + std::string(line) +
                    "' is not 'FRAME BUTTONS' (BUTTONS '-' or names joined by '+' from B Y SELECT START UP "
                    "DOWN LEFT RIGHT A X L R)";
            return std::nullopt;
        }
        // Equal frames pass; the later line then wins in buttonsAt.
        if (!changes.empty() && frame < changes.back().frame) {
            error = "line " + std::to_string(lineNumber) + ": frame " + std::to_string(frame) +
                    " comes before the frame of the line above";
            return std::nullopt;
        }
        changes.push_back({frame, *buttons});
    }
    return KeyScript(std::move(changes));
}

uint16_t KeyScript::buttonsAt(int frame) const {
    uint16_t buttons = 0;
    for (const Change& change : m_changes) {
        if (change.frame > frame) break;
        buttons = change.buttons;
    }
    return buttons;
}

} // namespace faldrane::snes
