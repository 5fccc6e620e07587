// The compiled dialog template and icons, read back from this program's own resources and
// compared with the dialog layout table that every backend shares.
#include "ui/dialog_layout.h"
#include "ui/resource_ids.h"

#include "ui/win32/builder_window.h"

#include "support/main_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace faldrane::ui;

namespace {

// A reader over the bytes of a DLGTEMPLATEEX.
class TemplateReader {
  public:
    TemplateReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint16_t word() {
        uint16_t v = 0;
        if (m_at + 2 <= m_size) std::memcpy(&v, m_data + m_at, 2);
        m_at += 2;
        return v;
    }
    uint32_t dword() {
        uint32_t lo = word();
        return lo | (static_cast<uint32_t>(word()) << 16);
    }
    int16_t shortValue() { return static_cast<int16_t>(word()); }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // sz_Or_Ord: 0xFFFF and an ordinal, or a zero-terminated UTF-16 string (ASCII range kept,
    // others as '?', '\xB1' kept as itself for the one label that has it).
    std::string nameOrOrdinal(uint16_t* ordinal) {
        *ordinal = 0;
        uint16_t first = word();
        if (first == 0xFFFF) {
            *ordinal = word();
            return {};
        }
        std::string text;
        for (uint16_t c = first; c != 0; c = word())
            text += utf8(c);
        return text;
    }
    void alignDword() { m_at = (m_at + 3) & ~size_t{3}; }
    void skip(size_t n) { m_at += n; }
    bool overrun() const { return m_at > m_size; }

  private:
    static std::string utf8(uint16_t c) {
        std::string s;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct ItemFromResource {
    uint32_t exStyle, style;
    int x, y, w, h;
    int id;
    std::string className;
    uint16_t classOrdinal;
    std::string text;
};

struct DialogFromResource {
    uint32_t exStyle, style;
    int x, y, w, h;
    std::string caption;
    int pointSize;
    std::string font;
    bool hasMenu;
    std::vector<ItemFromResource> items;
};

std::vector<uint8_t> resourceBytes(LPCSTR type, int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    return {bytes, bytes + SizeofResource(module, info)};
}

DialogFromResource readDialog(const std::vector<uint8_t>& bytes) {
    TemplateReader r(bytes.data(), bytes.size());
    DialogFromResource d{};
    EXPECT_EQ(r.word(), 1);      // dlgVer
    EXPECT_EQ(r.word(), 0xFFFF); // signature of the extended template
    r.dword();                   // help id
    d.exStyle = r.dword();
    d.style = r.dword();
    int count = r.word();
    d.x = r.shortValue();
    d.y = r.shortValue();
    d.w = r.shortValue();
    d.h = r.shortValue();
    uint16_t ordinal;
    std::string menu = r.nameOrOrdinal(&ordinal);
    d.hasMenu = !menu.empty() || ordinal != 0;
    r.nameOrOrdinal(&ordinal); // window class: the default dialog class
    d.caption = r.nameOrOrdinal(&ordinal);
    if (d.style & DS_SETFONT) {
        d.pointSize = r.word();
        r.word(); // weight
        r.byte(); // italic
        r.byte(); // charset
        d.font = r.nameOrOrdinal(&ordinal);
    }
    for (int i = 0; i < count && !r.overrun(); ++i) {
        r.alignDword();
        ItemFromResource item{};
        r.dword(); // help id
        item.exStyle = r.dword();
        item.style = r.dword();
        item.x = r.shortValue();
        item.y = r.shortValue();
        item.w = r.shortValue();
        item.h = r.shortValue();
        item.id = static_cast<int>(r.dword());
        item.className = r.nameOrOrdinal(&item.classOrdinal);
        item.text = r.nameOrOrdinal(&ordinal);
        r.skip(r.word()); // creation data
        d.items.push_back(item);
    }
    EXPECT_FALSE(r.overrun());
    return d;
}

// The Win32 class of a control kind, as a lower-case name; the resource compiler may store
// the predefined classes as ordinals.
std::string className(const ItemFromResource& item) {
    switch (item.classOrdinal) {
    case 0x80:
        return "button";
    case 0x81:
        return "edit";
    case 0x82:
        return "static";
    case 0x83:
        return "listbox";
    default:
        break;
    }
    std::string lower = item.className;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const char* expectedClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::ListBox:
        return "listbox";
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
        return "button";
    case ControlKind::Edit:
        return "edit";
    case ControlKind::UpDown:
        return "msctls_updown32";
    case ControlKind::Static:
        return "static";
    }
    return "";
}

// The Win32 styles that the layout table's description of a control stands for.
uint32_t expectedStyle(const ControlTemplate& c) {
    uint32_t s = WS_CHILD | WS_VISIBLE;
    if (c.styles & STYLE_TABSTOP) s |= WS_TABSTOP;
    if (c.styles & STYLE_BORDER) s |= WS_BORDER;
    if (c.styles & STYLE_VSCROLL) s |= WS_VSCROLL;
    if (c.styles & STYLE_GROUP) s |= WS_GROUP;
    if (c.styles & STYLE_DISABLED) s |= WS_DISABLED;
    switch (c.kind) {
    case ControlKind::ListBox:
        if (c.styles & STYLE_NOTIFY) s |= LBS_NOTIFY;
        if (c.styles & STYLE_NOINTEGRALHEIGHT) s |= LBS_NOINTEGRALHEIGHT;
        if (c.styles & STYLE_EXTENDEDSEL) s |= LBS_EXTENDEDSEL;
        break;
    case ControlKind::PushButton:
        s |= BS_PUSHBUTTON;
        if (c.styles & STYLE_ICON) s |= BS_ICON | BS_LEFT | BS_TOP;
        // "Save..." and "!!" centre their text both ways; "Sort" keeps the button's default.
        if (c.id == IDC_SAVE || c.id == IDC_QUICKBUILD) s |= BS_CENTER | BS_VCENTER;
        break;
    case ControlKind::CheckBox:
        s |= BS_AUTOCHECKBOX;
        if (c.styles & STYLE_LEFTTEXT) s |= BS_LEFTTEXT;
        break;
    case ControlKind::GroupBox:
        s |= BS_GROUPBOX;
        break;
    case ControlKind::Edit:
        s |= ES_LEFT;
        if (c.styles & STYLE_AUTOHSCROLL) s |= ES_AUTOHSCROLL;
        if (c.styles & STYLE_NUMBER) s |= ES_NUMBER;
        break;
    case ControlKind::UpDown:
        if (c.styles & STYLE_ARROWKEYS) s |= UDS_ARROWKEYS;
        break;
    case ControlKind::Static:
        s |= c.align == TextAlign::Right ? SS_RIGHT : c.align == TextAlign::Center ? SS_CENTER : SS_LEFT;
        break;
    }
    return s;
}

class ResourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = resourceBytes(MAKEINTRESOURCEA(5) /* RT_DIALOG */, IDD_MAIN);
        ASSERT_FALSE(bytes.empty()) << "IDD_MAIN is not among the resources";
        dialog = readDialog(bytes);
    }
    std::vector<uint8_t> bytes;
    DialogFromResource dialog;
};

TEST_F(ResourceTest, DialogFrameMatchesTheTemplate) {
    const DialogTemplate& t = mainDialogTemplate();
    EXPECT_EQ(t.id, IDD_MAIN);
    EXPECT_EQ(dialog.w, t.width);
    EXPECT_EQ(dialog.h, t.height);
    EXPECT_EQ(dialog.font, std::string(t.fontName));
    EXPECT_EQ(dialog.pointSize, t.fontPointSize);
    EXPECT_EQ(dialog.caption, "");
    EXPECT_FALSE(dialog.hasMenu);
    // A frame the user can drag: the window grows, the list with it.
    EXPECT_EQ(dialog.style, static_cast<uint32_t>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                                  WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_EQ(dialog.exStyle, static_cast<uint32_t>(WS_EX_APPWINDOW));
}

TEST_F(ResourceTest, ControlsMatchTheLayoutTableInTemplateOrder) {
    auto controls = mainDialogControls();
    ASSERT_EQ(controls.size(), 32u);
    ASSERT_EQ(dialog.items.size(), controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& c = controls[i];
        const ItemFromResource& item = dialog.items[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1) + " id " + std::to_string(c.id));
        EXPECT_EQ(static_cast<int16_t>(item.id), static_cast<int16_t>(c.id));
        EXPECT_EQ(className(item), expectedClass(c.kind));
        EXPECT_EQ(item.text, std::string(c.text));
        EXPECT_EQ(item.x, c.x);
        EXPECT_EQ(item.y, c.y);
        EXPECT_EQ(item.w, c.w);
        EXPECT_EQ(item.h, c.h);
        EXPECT_EQ(item.style, expectedStyle(c)) << std::hex << item.style << " vs " << expectedStyle(c);
        uint32_t exStyle = (c.styles & STYLE_ACCEPTFILES) ? WS_EX_ACCEPTFILES : 0;
        EXPECT_EQ(item.exStyle, exStyle);
    }
}

TEST_F(ResourceTest, TabStopsComeInTheWindowsTabOrder) {
    std::vector<int> tabStops;
    for (const ItemFromResource& item : dialog.items)
        if (item.style & WS_TABSTOP) tabStops.push_back(static_cast<int16_t>(item.id));
    EXPECT_EQ(tabStops, std::vector<int>(faldrane::test::kMainDialogTabOrder.begin(),
                                         faldrane::test::kMainDialogTabOrder.end()));
}

TEST_F(ResourceTest, TabStopsAreTheListButtonsChecksAndEdits) {
    auto controls = mainDialogControls();
    for (size_t i = 0; i < controls.size() && i < dialog.items.size(); ++i) {
        bool tab = (dialog.items[i].style & WS_TABSTOP) != 0;
        ControlKind k = controls[i].kind;
        bool wanted = k == ControlKind::ListBox || k == ControlKind::PushButton ||
                      k == ControlKind::CheckBox || k == ControlKind::Edit;
        EXPECT_EQ(tab, wanted) << "control #" << i + 1;
        // No control is a default push button.
        if (k == ControlKind::PushButton) {
            EXPECT_NE(dialog.items[i].style & 0x0F, static_cast<uint32_t>(BS_DEFPUSHBUTTON))
                << "control #" << i + 1;
        }
    }
}

// GRPICONDIR entries: width, height, colour count.
struct IconEntry {
    int width, height, colours, bitCount;
};

std::vector<IconEntry> iconGroup(int id) {
    std::vector<uint8_t> bytes = resourceBytes(MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, id);
    std::vector<IconEntry> entries;
    if (bytes.size() < 6) return entries;
    int count = bytes[4] | (bytes[5] << 8);
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(bytes.size()); ++i) {
        const uint8_t* e = bytes.data() + 6 + 14 * i;
        entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[2], e[6] | (e[7] << 8)});
    }
    return entries;
}

TEST(IconResources, SizesAndSixteenColours) {
    struct Case {
        int id;
        std::vector<int> sizes;
    };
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
        bi.bmiHeader.biHeight = -32;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> mask(32 * 32);
        ASSERT_EQ(GetDIBits(dc, info.hbmMask, 0, 32, mask.data(), &bi, DIB_RGB_COLORS), 32);
        int opaqueInside = 0, opaqueOutside = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                bool opaque = (mask[y * 32 + x] & 0xFFFFFF) == 0;
                (x < 16 && y < 16 ? opaqueInside : opaqueOutside) += opaque;
            }
        EXPECT_GT(opaqueInside, 20);
        EXPECT_EQ(opaqueOutside, 0);
        DeleteDC(dc);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(icon);
    }
}

} // namespace
