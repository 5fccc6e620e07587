// Names beyond ASCII between the program's UTF-8 text, std::filesystem and the C runtime.
#include "core/utf8_path.h"

#include "core/file_io.h"
#include "core/rom_intake.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

TEST(Utf8Path, NamesBeyondAsciiReachTheSameFileEveryWay) {
    TempFolder dir("names");
    const std::string folder = joinPath(dir.str(), "roms é");
    ASSERT_TRUE(fs::create_directory(pathFromUtf8(folder)));
    const std::string paths[] = {joinPath(folder, "Über Kart.smc"), joinPath(folder, "ゲーム.sfc")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        test::writeFile(path, std::string(1024, 'x')); // through the C runtime's narrow open
        EXPECT_TRUE(fs::is_regular_file(pathFromUtf8(path)));
        EXPECT_EQ(fs::file_size(pathFromUtf8(path)), 1024u);
        EXPECT_EQ(utf8FromPath(pathFromUtf8(path)), path);
        EXPECT_NE(openRegularFile(path), nullptr);
        EXPECT_EQ(notRomFileReason(path), std::nullopt);
    }
    // A folder's files come back in the text they were named with, in name order.
    EXPECT_EQ(expandRomPaths({folder}), std::vector<std::string>(std::begin(paths), std::end(paths)));
    EXPECT_EQ(utf8FromPath(pathFromUtf8(paths[1]).filename()), "ゲーム.sfc");
}

TEST(Utf8Path, TextThatIsNotUtf8StillMakesAPath) {
    // A name in an 8-bit code page, as an older configuration file may hold it.
    const std::string latin1 = "Pok\xE9mon.smc";
    EXPECT_FALSE(pathFromUtf8(latin1).empty());
#ifndef _WIN32
    EXPECT_EQ(utf8FromPath(pathFromUtf8(latin1)), latin1); // bytes as they are
#endif
}

} // namespace
} // namespace faldrane
