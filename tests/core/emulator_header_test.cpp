// The emulator image's C view of a game header (assets/emulator/game_header.h) against the
// layout the builder writes: a field moved on either side fails to compile.

#include "assets/emulator/game_header.h"
#include "core/image_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace faldrane {
namespace {

static_assert(sizeof(::GameHeader) == kGameHeaderSize);
// The title is compared through the C macro too, since C code sizes its own buffers by that and
// not by the builder's constant.
static_assert(sizeof(::GameHeader::title) == kTitleSize && GAME_TITLE_SIZE == kTitleSize);
static_assert(offsetof(::GameHeader, title) == 0);
static_assert(offsetof(::GameHeader, romSize) == headerWordOffset(kWordRomSize));
static_assert(offsetof(::GameHeader, crc) == headerWordOffset(kWordCrc));
static_assert(offsetof(::GameHeader, flags) == headerWordOffset(kWordFlags));
static_assert(offsetof(::GameHeader, extraSettings) == headerWordOffset(kWordExtraSettings));
static_assert(offsetof(::GameHeader, scrollAddress) == headerWordOffset(kWordScrollAddress));
static_assert(offsetof(::GameHeader, scrollAddress2) == headerWordOffset(kWordScrollAddress2));
static_assert(offsetof(::GameHeader, scrollScale) == headerWordOffset(kWordScrollScale));
static_assert(offsetof(::GameHeader, scrollOffset) == headerWordOffset(kWordScrollOffset));
// The last word must end exactly at the header's end: 60 + 4 = 64. A word added behind it grows
// the header and fails here until the list above has its field.
static_assert(headerWordOffset(kWordScrollOffset) + 4 == kGameHeaderSize, "every word has its field");

// A header the builder makes, read through the program's struct.
TEST(EmulatorHeader, ReadsTheFieldsTheBuilderWrites) {
    GameSettings settings;
    settings.setTitle("Space Race Two");
    settings.crc = 0x2C752A7D;
    settings.flags = 0x00120015;
    settings.extraSettings = 0xFFFFFFFE;
    settings.scrollAddress = 0x7E1234;
    settings.scrollAddress2 = 0x1F002;
    settings.scrollScale = 150;
    settings.scrollOffset = -12;
    // The size comes from this argument; settings.romSize is left alone, so 32772 can only have
    // arrived through the call.
    std::array<uint8_t, kGameHeaderSize> bytes = makeGameHeader(settings, 32772);
    ::GameHeader header;
    // Copied rather than cast, because a byte array need not have the alignment that the struct's
    // words require.
    std::memcpy(&header, bytes.data(), sizeof header);
    // The builder upper-cases the title, and EXPECT_STREQ also relies on the terminator inside the
    // field.
    EXPECT_STREQ(header.title, "SPACE RACE TWO");
    EXPECT_EQ(header.romSize, 32772u);
    EXPECT_EQ(header.crc, 0x2C752A7Du);
    EXPECT_EQ(header.flags, 0x00120015u);
    EXPECT_EQ(header.extraSettings, 0xFFFFFFFEu);
    EXPECT_EQ(header.scrollAddress, 0x7E1234u);
    EXPECT_EQ(header.scrollAddress2, 0x1F002u);
    // Percent becomes a fraction of 256: 150 * 256 / 100 = 384.
    EXPECT_EQ(header.scrollScale, 384);
    EXPECT_EQ(header.scrollOffset, -12);
}

} // namespace
} // namespace faldrane
