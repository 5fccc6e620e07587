// Loading and saving a settings database of 100,000 lines, beside a plain line-by-line copy
// of the same file (fgets/fputs through a 16 KiB buffer) as the anchor.
#include "bench_files.h"

#include "store/settings_database.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace faldrane::bench {
namespace {

constexpr int kLines = 100000;

std::string path(const char* name) {
    return scratchFolder() + "/" + name;
}

// Database lines in the order they were made: titles of varied length, small numbers, a
// negative offset now and then, and a patch text on every eighth line.
const std::string& generatedLines() {
    static const std::string file = [] {
        std::string p = path("bench-lines.dat");
        std::FILE* out = std::fopen(p.c_str(), "w");
        std::mt19937 gen(3);
        const char* words[] = {"Quest", "Star",   "Racer", "Kingdom", "of",
                               "the",   "Dragon", "Super", "Mega",    "II"};
        for (int i = 0; i < kLines; ++i) {
            std::string title;
            int count = 1 + static_cast<int>(gen() % 4);
            for (int w = 0; w < count; ++w) {
                if (w) title += ' ';
                title += words[gen() % 10];
            }
            title += " " + std::to_string(i);
            title.resize(std::min<size_t>(title.size(), 31));
            uint32_t crc = static_cast<uint32_t>(i) * 2654435761u + 1u;
            std::string patch = "\n";
            if (i % 8 == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "|%X=%02X%02X,%X=EA\n",
                              static_cast<unsigned>(gen() % 0x3FFFFF), static_cast<unsigned>(gen() % 256),
                              static_cast<unsigned>(gen() % 256), static_cast<unsigned>(gen() % 0x3FFFFF));
                patch = text;
            }
            std::fprintf(out, "%08X|%s|%X|%X|%X|%X|%X|%X%s", crc, title.c_str(),
                         static_cast<unsigned>(gen() % 8), 0u, static_cast<unsigned>(gen() % 0x20000), 0u,
                         100u, static_cast<unsigned>(i % 5 == 0 ? -8 : 0), patch.c_str());
        }
        std::fclose(out);
        return p;
    }();
    return file;
}

// The same lines as a save writes them: in title order.
const std::string& databaseFile() {
    static const std::string file = [] {
        // A save merges into the file it writes, so the lines are put in place first and then
        // loaded and saved there, as a build saves the database it loaded.
        std::string p = path("bench.dat");
        std::filesystem::copy_file(generatedLines(), p, std::filesystem::copy_options::overwrite_existing);
        SettingsDatabase database;
        database.Load(p);
        database.Save(p);
        return p;
    }();
    return file;
}

void databaseLoad(benchmark::State& state) {
    const std::string& file = databaseFile();
    size_t records = 0;
    for (auto _ : state) {
        auto database = std::make_unique<SettingsDatabase>();
        database->Load(file);
        records = database->size();
        benchmark::DoNotOptimize(records);
        // The program never frees its database; tearing it down is not part of a load.
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    if (records != kLines) {
        std::string why =
            "the database loaded " + std::to_string(records) + " of " + std::to_string(kLines) + " lines";
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(databaseLoad)->Name("database/load")->Unit(benchmark::kMillisecond);

// A save as a build makes it: one game's settings changed since the database was read from the
// file it saves to.
void databaseSave(benchmark::State& state) {
    const std::string out = path("bench-saved.dat");
    std::filesystem::copy_file(databaseFile(), out, std::filesystem::copy_options::overwrite_existing);
    SettingsDatabase database;
    database.Load(out);
    GameSettings changed = *database.Find(database.blocks().begin()->first);
    bool saved = true;
    int round = 0;
    for (auto _ : state) {
        changed.setTitle(++round % 2 ? "Changed Title" : "Other Title");
        database.Store(changed);
        saved = database.Save(out) && saved;
    }
    if (!saved || database.size() != kLines) state.SkipWithError("the database was not saved");
}
BENCHMARK(databaseSave)->Name("database/save")->Unit(benchmark::kMillisecond);

// Not a target: two programs saving the same file in turn, so that each save finds the other's
// change in the file and merges it (per save).
void databaseSaveMerged(benchmark::State& state) {
    const std::string out = path("bench-merged.dat");
    std::filesystem::copy_file(databaseFile(), out, std::filesystem::copy_options::overwrite_existing);
    SettingsDatabase first, second;
    first.Load(out);
    second.Load(out);
    GameSettings changed = *first.Find(first.blocks().begin()->first);
    bool saved = true;
    int round = 0;
    for (auto _ : state) {
        SettingsDatabase& database = ++round % 2 ? first : second;
        changed.setTitle("Title " + std::to_string(round));
        database.Store(changed);
        saved = database.Save(out) && saved;
    }
    SettingsDatabase check;
    check.Load(out);
    if (!saved || check.size() != kLines) state.SkipWithError("the database was not saved");
}
BENCHMARK(databaseSaveMerged)->Name("database/save_merged")->Unit(benchmark::kMillisecond);

// The anchor: the same file read and written line by line, nothing parsed.
void lineCopy(benchmark::State& state) {
    const std::string& file = databaseFile();
    const std::string out = path("bench-copied.dat");
    int lines = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "r");
        std::FILE* copy = std::fopen(out.c_str(), "w");
        char line[16384];
        lines = 0;
        while (std::fgets(line, sizeof line, in)) {
            std::fputs(line, copy);
            ++lines;
        }
        std::fclose(copy);
        std::fclose(in);
    }
    if (lines != kLines) state.SkipWithError("the copy did not see every line");
}
BENCHMARK(lineCopy)->Name("database/line_copy")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace faldrane::bench
