// The one rule for every file a command writes (an image, a picture, menu blocks, a database):
// it writes over none of the command's inputs, none of the program's own files and no ROM.
#pragma once

#include "core/file_info.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

// What the output would have overwritten, and the file it is, as the caller named it.
struct OutputConflict {
    enum class Kind {
        Input,   // a file the command reads
        OwnFile, // one of the program's own files
        Rom,     // a SNES ROM or zip archive, by its name
    };
    Kind kind;
    std::string path;
};

// The program's own files in a start-up folder: "faldrane.dat" and "faldrane.ini" with their lock
// files, and the five override pieces; leaving out those the command is there to write (bare
// names: "background.bin").
std::vector<std::string> ownFiles(const std::string& startDir,
                                  std::initializer_list<std::string_view> except = {});

// A file a command reads, as the output check is given it: its path, and its identity where it
// was looked up already (which spares looking it up again).
struct ReadFile {
    std::string path;
    FileId id;
};

// Why output may not be written, or nothing. It is the same file as an input or an own file
// (through any path, link or hard link where both exist; else the same path once made absolute,
// links followed as the writer follows them, and normalised), or an existing file whose name
// says SNES ROM or zip archive.
std::optional<OutputConflict> outputConflict(const std::string& output, const std::vector<ReadFile>& inputs,
                                             const std::vector<std::string>& own);
// The same for inputs known by their paths alone.
std::optional<OutputConflict> outputConflict(const std::string& output, const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& own);

} // namespace faldrane
