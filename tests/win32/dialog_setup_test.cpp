// The translations between the control layer and the Win32 calls that need no window: the
// file dialogs' filter text, the open dialog's result, the paths of a drop. What the dialogs
// offer is checked on the real ones in window_test.
#include "drop_files.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faldrane::ui;
using namespace faldrane::ui::win32;

namespace {

TEST(FilterText, PairsOfLabelAndPatternEndedByAnEmptyString) {
    EXPECT_EQ(filterText({{"*.SMC", "*.SMC"}, {"*.*", "*.*"}}),
              std::string("*.SMC\0*.SMC\0*.*\0*.*\0\0", 21));
    EXPECT_EQ(filterText({{"*.GBA", "*.GBA"}, {"*.*", "*.*"}}),
              std::string("*.GBA\0*.GBA\0*.*\0*.*\0\0", 21));
    EXPECT_EQ(filterText({}), std::string("\0", 1));
}

TEST(SplitOpenResult, FolderAndNamesForOneFileAndSeveral) {
    struct Case {
        const char* what;
        std::string buffer; // what the dialog leaves in its result buffer
        size_t fileOffset;
        std::string folder;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"one file", std::string("C:\\roms\\a.smc\0", 14), 8, "C:\\roms", {"a.smc"}},
        {"several files",
         std::string("C:\\roms\0a.smc\0b.smc\0c.SMC\0\0", 27),
         8,
         "C:\\roms",
         {"a.smc", "b.smc", "c.SMC"}},
        {"one file at a drive's root", std::string("C:\\a.smc\0", 9), 3, "C:", {"a.smc"}},
        {"several at a drive's root", std::string("C:\\\0a\0b\0\0", 9), 4, "C:\\", {"a", "b"}},
        {"names with spaces",
         std::string("Z:\\my roms\0one game.smc\0\0", 25),
         11,
         "Z:\\my roms",
         {"one game.smc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buffer(kOpenResultBufferSize, '\0');
        std::memcpy(buffer.data(), c.buffer.data(), c.buffer.size());
        std::optional<OpenFilesResult> r = splitOpenResult(buffer, c.fileOffset);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->folder, c.folder);
        EXPECT_EQ(r->names, c.names);
    }
}

TEST(SplitOpenResult, OffsetOutsideTheBufferGivesNothing) {
    std::vector<char> buffer(16, '\0');
    EXPECT_FALSE(splitOpenResult(buffer, 0).has_value());
    EXPECT_FALSE(splitOpenResult(buffer, 16).has_value());
    EXPECT_FALSE(splitOpenResult(buffer, 400).has_value());
}

TEST(SplitOpenResult, NamesRunningToTheBufferEndStopThere) {
    // No closing zero inside the buffer: the last name ends with the buffer.
    std::string text("C:\\r\0abc", 8);
    std::vector<char> buffer(text.begin(), text.end());
    std::optional<OpenFilesResult> r = splitOpenResult(buffer, 5);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->folder, "C:\\r");
    EXPECT_EQ(r->names, std::vector<std::string>{"abc"});
}

TEST(DropPaths, PathsComeBackInTheDropsOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {"C:\\roms\\a.smc"},
        {"C:\\roms\\a.smc", "D:\\other\\b.SMC", "C:\\roms\\c"},
        {"Z:\\" + std::string(600, 'd') + "\\long name.smc"}, // beyond MAX_PATH, within 16,384
    };
    for (const auto& paths : cases) {
        SCOPED_TRACE(paths.size());
        HDROP drop = faldrane::ui::win32::testing::makeDrop(paths);
        EXPECT_EQ(dropPaths(drop), paths);
        DragFinish(drop);
    }
}

TEST(ApplicationName, IsTheProgramsBaseName) {
    // The default caption of a message box: this test program's name without ".exe".
    EXPECT_EQ(applicationName(), "win32_tests");
}

TEST(WaitCursor, ShownFromTheFirstBeginToTheLastEnd) {
    BuilderWindow window(GetModuleHandleA(nullptr));
    HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    window.beginWaitCursor();
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_TRUE(window.waitCursorShown());
    window.beginWaitCursor();
    window.endWaitCursor();
    EXPECT_EQ(GetCursor(), wait);
    window.endWaitCursor();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_FALSE(window.waitCursorShown());
    window.endWaitCursor(); // one end too many changes nothing
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    SetCursor(before);
}

} // namespace
