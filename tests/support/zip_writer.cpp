/*
 * Writes the members one after another through minizip into a newly created archive, and throws
 * when the archive or a member cannot be opened or the final close fails.
 */
#include "support/zip_writer.h"

#include "support/test_files.h"

#include <zip.h>

#include <stdexcept>

namespace faldrane::test {

void writeZip(const std::string& path, const std::vector<ZipMemberData>& members) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create " + path);
    for (const ZipMemberData& m : members) {
        zip_fileinfo info{};
        // The CRC is worked out before the data are written because zip's password encryption
        // needs it when the member is opened; without a password 0 is passed.
        uLong crc = referenceCrc(m.bytes);
        int level = m.method == Z_DEFLATED ? Z_DEFAULT_COMPRESSION : 0;
        // Negative window bits ask zlib for raw deflate data, the form zip members hold.
        int opened = zipOpenNewFileInZip4_64(zip, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                             m.method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                             Z_DEFAULT_STRATEGY, m.password, m.password ? crc : 0, 0, 0, 0);
        if (opened != ZIP_OK) throw std::runtime_error("cannot add " + m.name);
        if (!m.bytes.empty()) zipWriteInFileInZip(zip, m.bytes.data(), static_cast<unsigned>(m.bytes.size()));
        zipCloseFileInZip(zip);
    }
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot write " + path);
}

} // namespace faldrane::test
