// Why an operation on a file failed: the file, as the caller named it, and the reason in words.
// The archive readers and the graphics converter report their failures in this one shape.
#pragma once

#include <string>

namespace faldrane {

struct FileError {
    std::string path;   // may be empty where no file is concerned
    std::string reason; // "not a zip archive, or a damaged one", "Game.smc: too large (N bytes)"
    // "PATH: REASON", or the reason alone without a path.
    std::string message() const { return path.empty() ? reason : path + ": " + reason; }
};

} // namespace faldrane
