// The one reader of whole files: the settings database, the configuration file, cartridge
// images and pictures are all read with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

struct WholeFile {
    enum class Status {
        Read,       // bytes holds the file
        Missing,    // there is no file of that name
        Unreadable, // a file is there but could not be read whole; reason says why
    };
    Status status = Status::Missing;
    std::vector<uint8_t> bytes;
    // Why the file is missing or unreadable: the system's text ("Permission denied",
    // "Input/output error"), "is a folder", "is not a regular file", "out of memory" or
    // "is too large (N bytes)".
    std::string reason;

    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// Reads the regular file at path to its end (a file that grows meanwhile is read as far as it
// has grown). A folder, a device, a FIFO or a socket is unreadable, and is never waited on; so is
// a file longer than maxSize bytes.
WholeFile readWholeFile(const std::string& path, uint64_t maxSize = UINT64_MAX);

} // namespace faldrane
