// Processes that update "faldrane.dat" and "faldrane.ini" at the same moment: each update is
// made under the file's lock on the file as the others left it, so none is lost or mixed.
#include "store/config_file.h"
#include "store/private_profile.h"
#include "store/settings_database.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace faldrane {
namespace {

using test::TempFolder;
using test::writeFile;

// Runs each job in a child process of its own; all start together once every child is there.
// Returns how many children exited with 0.
int runTogether(const std::vector<std::function<bool()>>& jobs) {
    int go[2];
    if (::pipe(go) != 0) return 0;
    std::vector<pid_t> children;
    for (const auto& job : jobs) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            while (::read(go[0], &c, 1) < 0) {
            }
            ::_exit(job() ? 0 : 1);
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]); // the end of the pipe starts them all
    int succeeded = 0;
    for (pid_t pid : children) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++succeeded;
    }
    return succeeded;
}

GameSettings game(uint32_t crc, const std::string& title) {
    GameSettings s;
    s.crc = crc;
    s.setTitle(title);
    return s;
}

TEST(ConcurrentUpdate, DatabaseSavesOfTwentyProcessesKeepEveryRecord) {
    TempFolder dir;
    const std::string path = dir.file(kDatabaseFileName);
    writeFile(path, "00000001|Already there|0|0|0|0|0|0\n");
    std::vector<std::function<bool()>> jobs;
    for (uint32_t i = 0; i < 20; ++i)
        jobs.push_back([&path, i] {
            SettingsDatabase database;
            if (!database.Load(path)) return false;
            database.Store(game(0x100 + i, "Game " + std::to_string(i)));
            return bool(database.Save(path));
        });
    ASSERT_EQ(runTogether(jobs), 20);

    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.size(), 21u);
    for (uint32_t i = 0; i < 20; ++i) {
        const GameSettings* s = saved.Find(0x100 + i);
        ASSERT_NE(s, nullptr) << "game " << i << " was lost";
        EXPECT_EQ(s->titleText(), "Game " + std::to_string(i));
    }
    EXPECT_NE(saved.Find(1), nullptr);
}

// A list written whole, as the build writes the remembered list: "count" and every row in one
// update of the file.
bool writeList(const std::string& path, const std::string& who, int rows) {
    return updateProfileFile(path, [&](std::string_view text) {
        std::string updated(text);
        updated = profileUpdate(updated, kSectionRomList, kKeyCount, std::to_string(rows));
        for (int row = 0; row < rows; ++row)
            updated = profileUpdate(updated, kSectionRomList, std::to_string(row),
                                    "/roms/" + who + " " + std::to_string(row) + ".smc");
        return updated;
    });
}

TEST(ConcurrentUpdate, TwoListsWrittenAtOnceLeaveOneOfThemNeverAMix) {
    TempFolder dir;
    const std::string path = dir.file(kConfigFileName);
    writeFile(path, "[config]\nsavelist=1\n");
    // Two writers of lists of different lengths, and a reader that checks every list it sees.
    auto writer = [&path](const std::string& who, int rows) {
        return [&path, who, rows] {
            for (int round = 0; round < 40; ++round)
                if (!writeList(path, who, rows)) return false;
            return true;
        };
    };
    auto reader = [&path] {
        for (int round = 0; round < 200; ++round) {
            std::vector<std::string> list = readRememberedList(path);
            if (list.empty()) continue; // before the first write
            const std::string who = list.size() == 5 ? "first" : "second";
            if (list.size() != 5 && list.size() != 3) return false;
            for (size_t row = 0; row < list.size(); ++row)
                if (list[row] != "/roms/" + who + " " + std::to_string(row) + ".smc") return false;
        }
        return true;
    };
    ASSERT_EQ(runTogether({writer("first", 5), writer("second", 3), reader}), 3);

    std::vector<std::string> list = readRememberedList(path);
    ASSERT_TRUE(list.size() == 5 || list.size() == 3) << list.size();
    const std::string who = list.size() == 5 ? "first" : "second";
    for (size_t row = 0; row < list.size(); ++row)
        EXPECT_EQ(list[row], "/roms/" + who + " " + std::to_string(row) + ".smc");
    EXPECT_EQ(readSaveList(path), 1);
}

TEST(ConcurrentUpdate, KeysWrittenByManyProcessesAreAllThere) {
    TempFolder dir;
    const std::string path = dir.file(kConfigFileName);
    std::vector<std::function<bool()>> jobs;
    for (int i = 0; i < 16; ++i)
        jobs.push_back([&path, i] {
            const std::string key = "key" + std::to_string(i);
            return WritePrivateProfileStringA("many", key.c_str(), std::to_string(i).c_str(), path.c_str());
        });
    ASSERT_EQ(runTogether(jobs), 16);
    for (int i = 0; i < 16; ++i) {
        const std::string key = "key" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileIntA("many", key.c_str(), -1, path.c_str()), i) << key;
    }
}

} // namespace
} // namespace faldrane
