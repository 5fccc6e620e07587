// The machine against the judge: every test program and every part of the CPU exerciser runs in
// both for its frames; WRAM, VRAM, CGRAM, OAM and save RAM must then be equal byte for byte. A
// failure names the first differing ranges, and for the exerciser the failing instructions with
// their start states.

#include "judge.h"
#include "test_programs.h"

extern "C" {
#include "snes.h"
}

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace faldrane::snes {
namespace {

// Both sides are brought into this one shape, so a single loop can compare them.
struct Memories {
    std::vector<uint8_t> wram, vram, cgram, oam, sram;
};

// The switch has no default, so a compiler that warns about switches points at a RomMap value
// added later; the return after it covers values outside the enumerators.
SnesMapping mapping(RomMap map) {
    switch (map) {
    case RomMap::LoRom:
        return SNES_LOROM;
    case RomMap::HiRom:
        return SNES_HIROM;
    case RomMap::ExHiRom:
        return SNES_EXHIROM;
    }
    return SNES_LOROM;
}

// Runs the program on our machine with the same ROM, keys and number of frames as the judge. The
// machine holds its memories as arrays inside itself, so it is put on the heap rather than the
// stack.
Memories runTwin(const TestProgram& p, const std::vector<uint8_t>& rom, const KeyScript& keys) {
    auto machine = std::make_unique<Snes>();
    Memories m;
    // The cartridge gets a pointer into this vector, so it must have its final size before that
    // and must not be resized while the machine runs. It is returned as the save RAM without a
    // further copy.
    m.sram.assign(p.sramSize, 0);
    SnesCartridge cart{};
    cart.rom = rom.data();
    cart.romSize = static_cast<uint32_t>(rom.size());
    cart.mapping = mapping(p.map);
    cart.sram = m.sram.empty() ? nullptr : m.sram.data();
    cart.sramSize = p.sramSize;
    cart.pal = p.pal;
    snes_power(machine.get(), &cart);
    for (int frame = 0; frame < p.frames; frame++) {
        // The buttons are set before the frame runs, as the key script defines them.
        snes_set_joypad(machine.get(), 0, keys.buttonsAt(frame));
        snes_run_frame(machine.get());
    }
    m.wram.assign(machine->wram, machine->wram + sizeof machine->wram);
    m.vram.assign(machine->vram, machine->vram + sizeof machine->vram);
    m.cgram.assign(machine->cgram, machine->cgram + sizeof machine->cgram);
    m.oam.assign(machine->oam, machine->oam + sizeof machine->oam);
    return m;
}

// The judge's CGRAM and OAM, from the copies every program makes at its end.
Memories judgeMemories(const JudgeResult& r) {
    // The two copies mean something only once the program has finished, so the caller checks its
    // ending first. CGRAM is 256 colours of 2 bytes; OAM is 512 bytes and a 32-byte high table.
    Memories m;
    m.wram = r.wram;
    m.vram = r.vram;
    m.sram = r.sram;
    m.cgram.assign(r.wram.begin() + kCgramCopyOffset, r.wram.begin() + kCgramCopyOffset + 512);
    m.oam.assign(r.wram.begin() + kOamCopyOffset, r.wram.begin() + kOamCopyOffset + 544);
    return m;
}

// `digits` is a minimum width: shorter values get leading zeros, longer ones are not cut to it.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// WRAM offsets become bank and address: 0x12345 is $7F:2345. VRAM is shown with its word address
// too: byte 0x1234 lies in word $091A. Three digits are enough for CGRAM and OAM.
std::string address(const std::string& memory, uint32_t offset) {
    if (memory == "WRAM") return "$" + hex(0x7E + (offset >> 16), 2) + ":" + hex(offset & 0xFFFF, 4);
    if (memory == "VRAM") return "$" + hex(offset, 4) + " (word $" + hex(offset / 2, 4) + ")";
    return "$" + hex(offset, 3);
}

// `last` is included. At most 16 bytes are printed: 0 to 15 appear in full, 0 to 16 end in "...".
std::string bytes(const std::vector<uint8_t>& memory, uint32_t first, uint32_t last) {
    std::string text;
    for (uint32_t i = first; i <= last && i < first + 16; i++)
        text += (text.empty() ? "" : " ") + hex(memory[i], 2);
    return last - first >= 16 ? text + " ..." : text;
}

struct Range {
    uint32_t first, last;
};

// The differing bytes, as ranges (gaps under 4 bytes joined).
std::vector<Range> differences(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& judge,
                               uint8_t oddMask = 0xFF) {
    std::vector<Range> ranges;
    // Compares the length both have in common; the caller reports a difference in size.
    for (uint32_t i = 0; i < ours.size() && i < judge.size(); i++) {
        // Odd offsets are the high bytes of 16-bit words, so a mask of 0x7F there leaves out bit
        // 15.
        uint8_t mask = (i & 1) ? oddMask : 0xFF;
        if (((ours[i] ^ judge[i]) & mask) == 0) continue;
        // With `last` at 10, a difference at 13 extends the range and one at 14 starts a new one.
        // A range can therefore contain equal bytes.
        if (!ranges.empty() && i - ranges.back().last < 4)
            ranges.back().last = i;
        else
            ranges.push_back({i, i});
    }
    return ranges;
}

// `stream`: WRAM from $7E:2000 is the program's result stream.
std::string report(const std::string& memory, const std::vector<Range>& ranges,
                   const std::vector<uint8_t>& ours, const std::vector<uint8_t>& judge, bool stream) {
    std::ostringstream out;
    size_t count = 0;
    for (const Range& r : ranges)
        count += r.last - r.first + 1;
    // "At most", because joined ranges count the equal bytes between differences as well.
    out << memory << ": " << ranges.size() << " differing ranges (" << count << " bytes at most)";
    // Eight ranges are listed at most, while the line above still gives the totals.
    for (size_t i = 0; i < ranges.size() && i < 8; i++) {
        const Range& r = ranges[i];
        out << "\n  " << address(memory, r.first) << "-" << address(memory, r.last);
        // Only where the range starts decides; the upper bound keeps the note to bank $7E.
        if (stream && memory == "WRAM" && r.first >= kResultsOffset && r.first < 0x10000)
            out << " (result byte $" << hex(r.first - kResultsOffset, 4) << ")";
        out << ": ours " << bytes(ours, r.first, r.last) << ", judge's " << bytes(judge, r.first, r.last);
    }
    return out.str();
}

// The exerciser's records (see exerciser/runtime.inc) that differ, decoded, with their cases.
constexpr uint32_t kRecordsOffset = 0x10100;
// Record 2 starts at 0x10100 + 64 = 0x10140, which is $7F:0140.
constexpr uint32_t kRecordSize = 32;

// Words are stored low byte first. Bytes 13 and 15 and the upper seven bits of byte 6 are not
// printed, so two records that differ just there read the same. `index` must lie within the
// memory, which is not checked here.
std::string record(const std::vector<uint8_t>& wram, uint32_t index) {
    const uint8_t* r = wram.data() + kRecordsOffset + index * kRecordSize;
    auto word = [&](int at) { return hex(r[at] | r[at + 1] << 8, 4); };
    std::string text = "A=$" + word(0) + " X=$" + word(2) + " Y=$" + word(4) + " P=$" + hex(r[7], 2) +
                       " E=" + std::to_string(r[6] & 1) + " S=$" + word(8) + " D=$" + word(10) + " DB=$" +
                       hex(r[12], 2) + (r[14] ? " taken" : "") + "; data";
    for (int i = 16; i < 24; i++)
        text += " " + hex(r[i], 2);
    text += "; stack";
    for (int i = 24; i < 32; i++)
        text += " " + hex(r[i], 2);
    return text;
}

std::string exerciserReport(const TestProgram& p, const std::vector<Range>& ranges,
                            const std::vector<uint8_t>& ours, const std::vector<uint8_t>& judge) {
    // Line n of the listing, from 0, describes record n. If the file cannot be read the list stays
    // empty, no case is shown and the ranges from report stand alone.
    std::vector<std::string> listing;
    std::ifstream in(std::string(FALDRANE_SNES_ROM_DIR) + "/" + p.name + ".txt");
    for (std::string line; std::getline(in, line);)
        listing.push_back(line);
    std::ostringstream out;
    int shown = 0;
    // No listing reaches this index, so the first record found is never taken for a repeat.
    uint32_t previous = UINT32_MAX;
    for (const Range& r : ranges) {
        // Walks the whole range, since one range can span several records; six cases are shown at
        // most.
        for (uint32_t offset = r.first; offset <= r.last && shown < 6; offset++) {
            if (offset < kRecordsOffset) continue;
            uint32_t index = (offset - kRecordsOffset) / kRecordSize;
            // Offsets only rise, so comparing with the previous index is enough to show a record
            // once. Offsets 0x10120 to 0x1013F all give index 1. Indexes past the listing are not
            // exerciser cases.
            if (index == previous || index >= listing.size()) continue;
            previous = index;
            shown++;
            out << "\ncase " << listing[index] << "\n  ours:    " << record(ours, index)
                << "\n  judge's: " << record(judge, index);
        }
    }
    return out.str();
}

class Judged : public testing::TestWithParam<TestProgram> {};

TEST_P(Judged, MachineEqualsTheJudge) {
    const TestProgram& p = GetParam();
    std::optional<std::vector<uint8_t>> rom = readRom(p);
    ASSERT_TRUE(rom) << "cannot read " << romPath(p);
    std::string error;
    std::optional<KeyScript> keys = keyScript(p, error);
    ASSERT_TRUE(keys) << error;
    Judge* judge = Judge::open(error);
    ASSERT_NE(judge, nullptr) << error;
    std::optional<JudgeResult> judged = judge->run(JudgeRun{*rom, p.frames, *keys, {}, {}}, error);
    ASSERT_TRUE(judged) << error;
    // Stops the test, as an unfinished run on the judge gives nothing to compare with. The same
    // check on our machine below lets the test go on, so the differences show where it strayed.
    ASSERT_EQ(endingProblem(judged->wram), "") << p.name << " on the judge, in " << p.frames << " frames";

    Memories theirs = judgeMemories(*judged);
    Memories ours = runTwin(p, *rom, *keys);
    EXPECT_EQ(endingProblem(ours.wram), "") << p.name << " on the machine, in " << p.frames << " frames";

    // Holds references, so `ours` and `theirs` must outlive the table.
    struct Compared {
        const char* memory;
        const std::vector<uint8_t>& ours;
        const std::vector<uint8_t>& judge;
        uint8_t oddMask;
    };
    // A colour's bit 15 is not stored: the copies leave it out, and so does the comparison.
    const Compared compared[] = {
        {"WRAM", ours.wram, theirs.wram, 0xFF},     {"VRAM", ours.vram, theirs.vram, 0xFF},
        {"CGRAM", ours.cgram, theirs.cgram, 0x7F},  {"OAM", ours.oam, theirs.oam, 0xFF},
        {"save RAM", ours.sram, theirs.sram, 0xFF},
    };
    const bool exerciser = p.name.starts_with("exerciser_");
    for (const Compared& c : compared) {
        // A wrong size does not end the loop; the common part is still compared.
        EXPECT_EQ(c.ours.size(), c.judge.size()) << c.memory;
        std::vector<Range> ranges = differences(c.ours, c.judge, c.oddMask);
        if (ranges.empty()) continue;
        // The exerciser stores records instead of a result stream, so its ranges get no result
        // byte numbers.
        std::string message = report(c.memory, ranges, c.ours, c.judge, !exerciser);
        if (exerciser && std::string(c.memory) == "WRAM")
            message += exerciserReport(p, ranges, c.ours, c.judge);
        // Adds a failure without leaving the test, so one run reports all the memories that
        // differ.
        ADD_FAILURE() << p.name << " differs from the judge after " << p.frames << " frames in " << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Judged, testing::ValuesIn(testPrograms()),
                         [](const testing::TestParamInfo<TestProgram>& info) { return info.param.name; });

} // namespace
} // namespace faldrane::snes
