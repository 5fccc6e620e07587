// Our private-profile functions against the platform's own (kernel32, under Wine in the
// Windows test run): the same INI texts read through both give the same values, and what our
// writer writes reads back through the platform's reader as it was written. Where the file
// format leaves a detail open, the platform's reading is the one to follow; the number reader
// is ours by design (decimal only, blank as 0, saturating) and is checked separately.
#include "store/private_profile.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace faldrane {
namespace {

using test::TempFolder;
using test::writeFile;

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
};

// Texts a user or another program may have written, and the keys looked up in them.
const ReadCase kReads[] = {
    {"[a]\nk=v\n", "a", "k"},
    {"[A]\nK=v\n", "a", "k"},
    {"  [ a ]  \n\t k =  v w \t\n", "a", "k"},
    {"[a]\nk=\"v\"\n", "a", "k"},
    {"[a]\nk='v'\n", "a", "k"},
    {"[a]\nk=\"v'\n", "a", "k"},
    {"[a]\nk=\" v \"\n", "a", "k"},
    {"[a]\nk=\"\n", "a", "k"},
    {"[a]\nk=''\n", "a", "k"},
    {"[a]\nk = \"v\" \n", "a", "k"},
    {"[a]\nk=x\"v\"\n", "a", "k"},
    {"[a]\nk='v\"\n", "a", "k"},
    {"[a]\nk\n", "a", "k"},
    {"[a]\nk\nk=v\n", "a", "k"},
    {"[a]\nk=1\nk=2\n", "a", "k"},
    {"[a]\nx=1\n[a]\nk=2\n", "a", "k"},
    {"[a]\nx=1\n[b]\n[A]\nk=3\n", "a", "k"},
    {"[a\nk=v\n", "a", "k"},
    {"[b]\n[a\nk=v\n", "b", "k"},
    {"[b]\n[a\nk=v\n", "b", "[a"},
    {"[a]b]\nk=v\n", "a]b", "k"},
    {"[a]b]\nk=v\n", "a", "k"},
    {"[a] junk\nk=v\n", "a", "k"},
    {"[a]\n;k=v\n", "a", ";k"},
    {"[a]\n  ;k=v\n", "a", ";k"},
    {"[a]\n;k=v\n", "a", "k"},
    {"[a]\n k = v \n", "a", " k "},
    {"[a]\rk=v\r", "a", "k"},
    {"[a]\nk=v\rw\n", "a", "k"},
    {"[a]\r\nk=v\r\n", "a", "k"},
    {"[a]\nk=v\x1a\n", "a", "k"},
    {"[a]\nk=\tv\t\n", "a", "k"},
    {"[a]\nk=\fv\n", "a", "k"},
    {"[a]\nk==v\n", "a", "k"},
    {"[a]\nk=x=y\n", "a", "k"},
    {"[a]\nk=\n", "a", "k"},
    {"[a]\n'k'=v\n", "a", "k"},
    {"k=v\n[a]\n", "a", "k"},
    {"[a]\n[b]\nk=v\n", "a", "k"},
    {"[a]\nkey=v\n", "a", "k"},
    {"[ab]\nk=v\n", "a", "k"},
    {"\xEF\xBB\xBF[a]\nk=v\n", "a", "k"},
    {"[a]\nk=v", "a", "k"},
    {"", "a", "k"},
    {"[config]\nsavelist=0\nromdir=C:\\roms\\\n", "config", "romdir"},
    {"[romlist]\ncount=2\n0=C:\\roms\\game.smc \n1=\"C:\\roms\\game two.smc \"\n", "romlist", "1"},
    {"[romlist]\ncount=2\n0=C:\\roms\\game.smc \n1=\"C:\\roms\\game two.smc \"\n", "romlist", "0"},
};

std::string platformString(const char* section, const char* key, const std::string& path) {
    char buffer[256];
    ::GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, path.c_str());
    return buffer;
}

std::string ourString(const char* section, const char* key, const std::string& path) {
    char buffer[256];
    faldrane::GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, path.c_str());
    return buffer;
}

TEST(ProfilePlatform, ReadsAsThePlatformReads) {
    TempFolder dir;
    const std::string path = dir.file("read.ini");
    for (const ReadCase& c : kReads) {
        writeFile(path, c.text);
        EXPECT_EQ(ourString(c.section, c.key, path), platformString(c.section, c.key, path))
            << "text \"" << c.text << "\" [" << c.section << "] " << c.key;
    }
}

struct WriteCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
};

const WriteCase kWrites[] = {
    {"", "a", "k", "v"},
    {"", "a", "k", " v "},
    {"", "a", "k", "game.smc "},
    {"", "a", "k", "\tv"},
    {"", "a", "k", "\"v\""},
    {"", "a", "k", "'v'"},
    {"", "a", "k", "\""},
    {"", "a", "k", "x\"y\""},
    {"", "a", "k", ""},
    {"", "a", "k", "  "},
    {"", "a", "k", "x=y"},
    {"[a]\nk=old\n", "a", "k", "v"},
    {"[a]\nk\n", "a", "k", "v"},
    {"[a]\nk\nk=old\n", "a", "k", "v"},
    {"[a]\nx=1\n[a]\nk=old\n", "a", "k", "v"},
    {"[a\nk=old\n", "a", "k", "v"},
    {"[b]\n[a\nk=old\n", "b", "k", "v"},
    {"; c\n[a]\n\nx = 1 \n", "a", "k", "v"},
    {"[a]\r\nk=old\r\n", "a", "k", "v"},
    {"[a]\rx=1\r", "a", "k", "v"},
    {"[a]\nx=1", "a", "k", "v"},
    {"[b]\ny=1\n", "a", "k", "v"},
    {"", "a]b", "k", "v"},
    {"", " a ", " k ", "v"},
    {"[romlist]\ncount=1\n0=C:\\old.smc\n", "romlist", "0", "C:\\roms\\game two.smc "},
};

TEST(ProfilePlatform, WhatWeWriteThePlatformReadsBackAsWritten) {
    TempFolder dir;
    const std::string path = dir.file("write.ini");
    for (const WriteCase& c : kWrites) {
        writeFile(path, c.before);
        ASSERT_TRUE(faldrane::WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(platformString(c.section, c.key, path), c.value)
            << "before \"" << c.before << "\" [" << c.section << "] " << c.key << " = \"" << c.value << '"';
        EXPECT_EQ(ourString(c.section, c.key, path), c.value);
    }
}

// Numbers are ours to read: decimal digits only, a blank value as 0, out-of-range values
// saturated. The platform reads "0x10" as 16, a blank value as the default and wraps.
TEST(ProfilePlatform, NumbersReadAsDecimal) {
    TempFolder dir;
    const std::string path = dir.file("int.ini");
    struct Case {
        const char* value;
        int ours;
        bool platformAgrees;
    };
    const Case cases[] = {
        {"5", 5, true},
        {" 5", 5, true},
        {"\"5\"", 5, true},
        {"-5", -5, true},
        {"+3", 3, true},
        {"12abc", 12, true},
        {"010", 10, true},
        {"0x10", 0, false},
        {"", 0, false},
        {"99999999999", INT_MAX, false},
        {"-2147483649", INT_MIN, false},
    };
    for (const Case& c : cases) {
        writeFile(path, std::string("[a]\nk=") + c.value + "\n");
        const int ours = faldrane::GetPrivateProfileIntA("a", "k", 77, path.c_str());
        const int platform = static_cast<int>(::GetPrivateProfileIntA("a", "k", 77, path.c_str()));
        EXPECT_EQ(ours, c.ours) << c.value;
        EXPECT_EQ(ours == platform, c.platformAgrees) << c.value << ": platform " << platform;
    }
}

} // namespace
} // namespace faldrane
