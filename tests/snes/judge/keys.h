// Scripted joypad input: which buttons are held in each frame. The file form is one change per
// line, "FRAME BUTTONS", BUTTONS "-" or names joined by "+" (B Y SELECT START UP DOWN LEFT RIGHT
// A X L R), held from frame FRAME (0-based, before it runs) until the next change; blank lines
// and lines starting with "#" are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::snes {

// Buttons as one 16-bit value, $4218 | $4219 << 8: bit 15 B ... bit 4 R, bits 0-3 zero. The
// libretro joypad id of a button is 15 minus its bit.
enum PadButton : uint16_t {
    PadB = 1u << 15,
    PadY = 1u << 14,
    PadSelect = 1u << 13,
    PadStart = 1u << 12,
    PadUp = 1u << 11,
    PadDown = 1u << 10,
    PadLeft = 1u << 9,
    PadRight = 1u << 8,
    PadA = 1u << 7,
    PadX = 1u << 6,
    PadL = 1u << 5,
    PadR = 1u << 4,
};

class KeyScript {
  public:
    struct Change {
        int frame;
        uint16_t buttons;
    };

    KeyScript() = default;
    explicit KeyScript(std::vector<Change> changes);
    // The script in the file form, or nothing with `error` naming the line at fault.
    static std::optional<KeyScript> parse(std::string_view text, std::string& error);

    // The buttons held while frame `frame` runs.
    uint16_t buttonsAt(int frame) const;
    const std::vector<Change>& changes() const { return m_changes; }

  private:
    std::vector<Change> m_changes; // ordered by frame
};

} // namespace faldrane::snes
