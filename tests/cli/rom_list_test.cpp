// The list files of "build --list", read in process.
#include "cli/rom_list.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace faldrane::cli {
namespace {

namespace fs = std::filesystem;

// Gives parseRomList the text of a list and the folder the list lies in, and compares the returned
// paths, in order. A relative line is joined to the folder and an absolute one is kept as it is,
// while comments and blank lines give no entry.
TEST(RomList, PathsLineByLineAgainstTheListsFolder) {
    const fs::path folder = fs::path("lists") / "mine";
    const std::string absolute = (fs::current_path() / "abs.smc").string();
    const std::string text = "\xEF\xBB\xBF"
                             "first.smc\n"
                             "# a comment\n"
                             "   # an indented comment\n"
                             "\n"
                             " \t \r\n"
                             "  sub/second game.smc \t\r\n"
                             "../third.smc\n" +
                             absolute +
                             "\n"
                             "not#comment.smc\n"
                             "last.smc"; // no newline at the end
    // Blanks are cut at the ends of a line but kept inside it, as in "second game.smc". A # starts
    // a comment only as the first character after blanks, and "../" is joined without being
    // resolved.
    const std::vector<std::string> expected = {
        (folder / "first.smc").string(),       (folder / "sub/second game.smc").string(),
        (folder / "../third.smc").string(),    absolute,
        (folder / "not#comment.smc").string(), (folder / "last.smc").string()};
    EXPECT_EQ(parseRomList(text, folder.string()), expected);
    // A list in the current folder names paths relative to it.
    EXPECT_EQ(parseRomList("a.smc\r\nb.smc\r\n", ""), (std::vector<std::string>{"a.smc", "b.smc"}));
    EXPECT_TRUE(parseRomList("# only comments\n\n", "x").empty());
    EXPECT_TRUE(parseRomList("", "x").empty());
}

} // namespace
} // namespace faldrane::cli
