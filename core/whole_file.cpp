/*
 * Turns a path into a WholeFile: the opened file's size is held against maxSize before memory is
 * taken for it, then reads at rising offsets fill one buffer until one falls short. Errors and
 * exhausted memory leave through failed(), whose result has no bytes. Callers therefore get no
 * half-read data.
 */
#include "core/whole_file.h"

#include "core/file_info.h"
#include "core/system_error.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace faldrane {

namespace {

WholeFile failed(WholeFile::Status status, std::string reason) {
    WholeFile result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

} // namespace

WholeFile readWholeFile(const std::string& path, uint64_t maxSize) {
    const InputFile file(path);
    if (!file)
        return failed(file.info().kind == FileKind::Missing ? WholeFile::Status::Missing
                                                            : WholeFile::Status::Unreadable,
                      file.reason());
    const uint64_t length = file.size();
    if (length > maxSize)
        return failed(WholeFile::Status::Unreadable, "is too large (" + std::to_string(length) + " bytes)");

    WholeFile result;
    result.status = WholeFile::Status::Read;
    try {
        // The length read at the start, then on in steps until a read finds the end: the file
        // may have grown meanwhile.
        size_t size = 0;
        // One spare byte lets an unchanged file end in one pass: 100 bytes read into 101 leave
        // size below the buffer's.
        result.bytes.resize(static_cast<size_t>(length) + 1);
        for (;;) {
            // A full buffer may mean more data: 101 bytes grow to 101 + 50 + 65536 = 65687.
            if (size == result.bytes.size()) result.bytes.resize(size + size / 2 + 65536);
            std::optional<size_t> got = file.readAt(size, result.bytes.data() + size, result.bytes.size() - size);
            if (!got) return failed(WholeFile::Status::Unreadable, errorText(errno != 0 ? errno : EIO));
            size += *got;
            // Checked again, as the file may have outgrown the limit since it was opened.
            if (size > maxSize)
                return failed(WholeFile::Status::Unreadable,
                              "is too large (" + std::to_string(size) + " bytes or more)");
            if (size < result.bytes.size()) break; // the read stopped at the end
        }
        result.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return failed(WholeFile::Status::Unreadable, "out of memory");
    } catch (const std::length_error&) {
        return failed(WholeFile::Status::Unreadable, "out of memory");
    }
    return result;
}

} // namespace faldrane
