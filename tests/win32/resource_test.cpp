// What the program takes from its resources, read back from this program's own: the icons'
// sizes and colours, the button pictures' place, and the version Explorer shows.
#include "ui/resource_ids.h"

#include "ui/win32/builder_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An id that is not in the module gives an empty vector. The bytes are a copy; the resource memory
// belongs to the loaded module and is not freed here.
std::vector<uint8_t> resourceBytes(LPCSTR type, int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    return {bytes, bytes + SizeofResource(module, info)};
}

// GRPICONDIR entries: width, height, colour count.
struct IconEntry {
    int width, height, colours, bitCount;
};

// Reads the group directory by hand: a 6-byte header that ends in the entry count, low byte first,
// then 14 bytes for each entry.
std::vector<IconEntry> iconGroup(int id) {
    std::vector<uint8_t> bytes = resourceBytes(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, id);
    std::vector<IconEntry> entries;
    if (bytes.size() < 6) return entries;
    int count = bytes[4] | (bytes[5] << 8);
    // Stops at the last whole entry when the count promises more than the bytes hold: two entries
    // need 6 + 14 * 2 = 34 bytes.
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(bytes.size()); ++i) {
        const uint8_t* e = bytes.data() + 6 + 14 * i;
        // A size of 256 does not fit in one byte and is stored as 0. The bit count is the 16-bit
        // value in bytes 6 and 7.
        entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2], e[6] | (e[7] << 8)});
    }
    return entries;
}

TEST(IconResources, SizesAndSixteenColours) {
    struct Case {
        int id;
        std::vector<int> sizes;
    };
    // Sizes are compared by position, so the main icon's 32-pixel image has to come before its
    // 16-pixel one in the group.
    const Case cases[] = {{IDI_MAIN, {32, 16}}, {IDI_ADD, {32}}, {IDI_REMOVE, {32}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.id));
        std::vector<IconEntry> entries = iconGroup(c.id);
        ASSERT_EQ(entries.size(), c.sizes.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].width, c.sizes[i]);
            EXPECT_EQ(entries[i].height, c.sizes[i]);
            EXPECT_EQ(entries[i].colours, 16);
            EXPECT_EQ(entries[i].bitCount, 4);
        }
        EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.id)), nullptr);
    }
}

// The add and remove pictures sit in the icon's top-left 16 x 16 pixels, so that a button of
// 17 x 15 dialog units shows them whole: every opaque pixel lies there.
TEST(IconResources, ButtonPicturesStayInTheTopLeftQuarter) {
    for (int id : {IDI_ADD, IDI_REMOVE}) {
        SCOPED_TRACE("icon " + std::to_string(id));
        HICON icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 32;
        // A negative height asks for rows from the top down, so that y < 16 in the loop below is
        // the upper half.
        bi.bmiHeader.biHeight = -32;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> mask(32 * 32);
        ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 32, mask.data(), &bi, DIB_RGB_COLORS), 32);
        int opaqueInside = 0, opaqueOutside = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The mask is 0 where the icon covers the background, which becomes black at 32
                // bits per pixel. The top byte holds no colour and is left out.
                bool opaque = (mask[y * 32 + x] & 0xFFFFFF) == 0;
                (x < 16 && y < 16 ? opaqueInside : opaqueOutside) += opaque;
            }
        // Without this, a wholly transparent icon would pass.
        EXPECT_GT(opaqueInside, 20);
        EXPECT_EQ(opaqueOutside, 0);
        DeleteDC(dc);
        // GetIconInfo hands out copies of both bitmaps, which DestroyIcon does not free.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
}

// The version resource says the project's version, in numbers and as text.
TEST(VersionResource, SaysTheProjectsVersion) {
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeA(path, &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data()));
    void* value = nullptr;
    UINT length = 0;
    // 040904B0 is US English with the Unicode code page. The result points into info, which must
    // stay alive while it is read.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductVersion", &value, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(value)), FALDRANE_PROJECT_VERSION);
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each DWORD packs two 16-bit parts: 0x00010002 and 0x00030000 read as "1.2.3". The fourth
    // part is not compared.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, FALDRANE_PROJECT_VERSION);
}

} // namespace
