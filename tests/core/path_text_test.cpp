/*
 * Checks that paths are joined, split and made absolute as text, with the platform's separator and
 * rules. The absolute paths are compared with what std::filesystem gives for the same input, so
 * the expected strings need no list of their own.
 */
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace faldrane {
namespace {

TEST(JoinPath, FolderSeparatorName) {
    EXPECT_EQ(joinPath("a", "b.smc"), std::string("a") + kPathSeparator + "b.smc");
    EXPECT_EQ(joinPath("", "b"), std::string(1, kPathSeparator) + "b");
    // A folder's listing puts one separator between a folder and its entries.
    EXPECT_EQ(pathInFolder("a", "b"), joinPath("a", "b"));
    // A folder that already ends in a separator must not get a second one.
    EXPECT_EQ(pathInFolder(std::string("a") + kPathSeparator, "b"), joinPath("a", "b"));
}

TEST(SplitPath, AtTheLastSeparator) {
    const std::string s(1, kPathSeparator);
    auto parts = splitPath("roms" + s + "snes" + s + "game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "roms" + s + "snes");
    EXPECT_EQ(parts->second, "game.smc");
    EXPECT_EQ(pathName("roms" + s + "snes" + s + "game.smc"), "game.smc");
    // A separator at the very start leaves an empty folder, which joinPath turns back into the
    // same path.
    parts = splitPath(s + "game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "");
    EXPECT_EQ(parts->second, "game.smc");
    // An empty name differs from no separator at all, which gives no parts.
    parts = splitPath("folder" + s);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->second, "");
    EXPECT_FALSE(splitPath("game.smc"));
    EXPECT_EQ(pathName("game.smc"), "game.smc");
    EXPECT_FALSE(splitPath(""));
#ifdef _WIN32
    // Windows takes both slashes as separators, so the later one splits here although it is of the
    // other kind.
    parts = splitPath("C:\\roms/game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "C:\\roms");
#endif
}

#ifndef _WIN32
// The text alone makes a path absolute, as std::filesystem's absolute and lexically_normal do.
TEST(AbsolutePath, AsTheStandardLibraryNormalisesIt) {
    const char* cases[] = {"game.smc",      "./game.smc", "roms/../game.smc", "roms//snes/./a.smc", "roms/",
                           "roms/.",        "roms/..",    "../../../../../../../../../x.smc",
                           "/abs/./x/../y", "/",          "//twice//",        "a/b/c/../../d",
                           ".",             "..",         "/..",              "x/y/../.."};
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        // The / operator drops its left side when the right one is absolute, so the cases starting
        // with a slash need no branch. Surplus ".." parts stop at the root.
        const std::string expected = (std::filesystem::path("/work/here") / path).lexically_normal().string();
        EXPECT_EQ(absolutePath(path, "/work/here"), expected);
    }
    EXPECT_EQ(absolutePath("/a/b", "/ignored"), "/a/b");
    EXPECT_EQ(absolutePath("x", currentFolder()), absolutePath("x"));
    EXPECT_EQ(currentFolder(), std::filesystem::current_path().string());
}
#endif

TEST(IsAbsolutePath, ByItsStart) {
#ifdef _WIN32
    EXPECT_TRUE(isAbsolutePath("C:\\x"));
    EXPECT_TRUE(isAbsolutePath("\\\\server\\share"));
    // A drive without a slash is relative to that drive's current folder, and a lone leading
    // backslash to the current drive; neither is complete by itself.
    EXPECT_FALSE(isAbsolutePath("C:x"));
    EXPECT_FALSE(isAbsolutePath("\\x"));
#else
    EXPECT_TRUE(isAbsolutePath("/x"));
#endif
    EXPECT_FALSE(isAbsolutePath("x/y"));
    EXPECT_FALSE(isAbsolutePath(""));
}

} // namespace
} // namespace faldrane
