#include "core/image_builder.h"

#include "core/file_io.h"
#include "core/le_bytes.h"
#include "core/patch_text.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__linux__)
#include <cerrno>
#include <sys/sendfile.h>
#endif

namespace faldrane {

uint64_t builtinEstimate(const BuiltinPieces& pieces) {
    uint64_t sum = 0;
    for (Piece piece : kPieces)
        sum += pieces.bytes(piece).size();
    return sum;
}

namespace {

using InternalBlock = std::array<uint8_t, INTERNAL_BLOCK_SIZE>;

// The save memory a game asks for, from its ROM data as the image holds it: `read(at)` gives
// the internal header's block at `at`, zeros past the data's end.
template <class ReadBlock> uint32_t saveSizeOf(uint32_t flags, ReadBlock read) {
    if (!(flags & FLAG_SRAM)) return 0;
    const InternalBlock exHiRom = read(INTERNAL_BLOCK_EXHIROM);
    const GameMapping mapping = game_mapping(flags, exHiRom.data());
    const InternalBlock block = mapping == MAPPING_EXHIROM ? exHiRom : read(game_internal_block(mapping));
    return save_size(flags, block.data());
}

// The block from bytes held in memory.
InternalBlock blockIn(std::span<const uint8_t> data, uint32_t at) {
    InternalBlock block;
    internal_block_read(data.data(), static_cast<uint32_t>(data.size()), at, block.data());
    return block;
}

// The block from the `raw` bytes of the file from `offset`.
InternalBlock blockInFile(std::FILE* file, uint64_t offset, uint64_t raw, uint32_t at) {
    InternalBlock block{};
    if (at < raw && seekTo(file, offset + at)) {
        size_t got = std::fread(block.data(), 1,
                                static_cast<size_t>(std::min<uint64_t>(block.size(), raw - at)), file);
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), uint8_t{0});
    }
    std::clearerr(file);
    return block;
}

constexpr size_t kWriteChunk = size_t{1} << 20; // progress is reported per chunk

// The scratch buffer starts on a page: reading a file into a buffer 16 bytes off a page made the
// kernel's copy several times slower on the machine measured.
constexpr std::align_val_t kScratchAlignment{4096};
struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kScratchAlignment); }
};

// One run of writeImage: the output, the scratch buffer and the counts.
class ImageRun {
  public:
    ImageRun(const std::string& outputPath, const ImageJob& job) : m_out(outputPath), m_job(job) {}

    ImageResult run();

  private:
    // Reads the file's bytes from offset to its present end into the scratch buffer and zeroes
    // the fill bytes up to a multiple of 4; body is then the padded length.
    ImageStatus readBody(std::FILE* file, uint64_t offset, uint64_t& body);
    // The same for a ROM inside an archive, from its unpacked bytes; absent when the archive is
    // not there to be read.
    ImageStatus readMember(const GameEntry& entry, uint64_t& body, bool& absent);
    // Writes raw bytes of the file from offset, then zero fill bytes to a multiple of 4.
    ImageStatus copyData(std::FILE* file, uint64_t offset, uint64_t raw);
    enum class Copied { All, NotHere, ReadFailed, WriteFailed };
    // Copies raw bytes of the file from offset straight to the output inside the kernel, as one
    // copy between page-cache pages; NotHere (nothing written) where the system cannot.
    Copied copyInKernel(std::FILE* file, uint64_t offset, uint64_t raw);
    bool grow(uint64_t size);
    bool put(const void* data, uint64_t size);
    bool putLe32(uint32_t value);

    ImageResult fail(ImageStatus status, std::string path) {
        m_result.status = status;
        m_result.path = std::move(path);
        if (status == ImageStatus::CannotOpenOutput || status == ImageStatus::WriteFailed)
            m_result.reason = m_out.error() != 0 ? m_out.errorText()
                              : m_copyError != 0 ? std::string(std::strerror(m_copyError))
                              : m_seekError != 0 ? "a device that cannot go back to write the game count (" +
                                                       std::string(std::strerror(m_seekError)) + ")"
                                                 : std::string();
        return m_result;
    }
    // A write to the output that went past m_out: its errno for the result's reason.
    Copied copyFailed() {
        m_copyError = errno;
        return Copied::WriteFailed;
    }

    AtomicFile m_out;
    const ImageJob& m_job;
    ImageResult m_result;
    std::unique_ptr<uint8_t[], AlignedDelete> m_scratch;
    uint64_t m_scratchSize = 0;
    uint64_t m_total = 0; // the bytes expected, adjusted as pieces and games turn out
    int m_copyError = 0;
    int m_seekError = 0; // the output could not seek back to the game count
};

bool ImageRun::grow(uint64_t size) {
    if (size <= m_scratchSize) return true;
    if (size > std::numeric_limits<size_t>::max()) return false;
    // Exactly the size needed; nothing of the old content is needed again.
    m_scratch.reset();
    m_scratchSize = 0;
    m_scratch.reset(
        static_cast<uint8_t*>(::operator new[](static_cast<size_t>(size), kScratchAlignment, std::nothrow)));
    if (!m_scratch) return false;
    m_scratchSize = size;
    return true;
}

ImageStatus ImageRun::readMember(const GameEntry& entry, uint64_t& body, bool& absent) {
    const MemberPlace place = memberPlaceOf(entry);
    // An archive that is gone (or no reader to open it) leaves the game out, as a missing file does.
    absent = !m_job.archives || !openRegularFile(place.archivePath);
    if (absent) return ImageStatus::Ok;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes =
        m_job.archives->read(place.archivePath, place.member, kMaxMemberSize, error);
    if (!bytes) return ImageStatus::ReadFailed;
    const uint64_t raw = bytes->size() > entry.headerSkip ? bytes->size() - entry.headerSkip : 0;
    if (!grow(padTo4(raw))) return ImageStatus::OutOfMemory;
    if (raw != 0) std::memcpy(m_scratch.get(), bytes->data() + entry.headerSkip, static_cast<size_t>(raw));
    body = padTo4(raw);
    if (body != raw) std::memset(m_scratch.get() + raw, 0, static_cast<size_t>(body - raw));
    return ImageStatus::Ok;
}

ImageStatus ImageRun::readBody(std::FILE* file, uint64_t offset, uint64_t& body) {
    std::optional<uint64_t> length = fileLength(file);
    if (!length) return ImageStatus::ReadFailed;
    uint64_t raw = *length > offset ? *length - offset : 0;
    if (padTo4(raw) > UINT32_MAX) return ImageStatus::ReadFailed; // the format's sizes are 32-bit
    if (!grow(padTo4(raw))) return ImageStatus::OutOfMemory;
    size_t got = 0;
    if (raw != 0) {
        if (!seekTo(file, offset)) return ImageStatus::ReadFailed;
        got = std::fread(m_scratch.get(), 1, static_cast<size_t>(raw), file);
        if (std::ferror(file)) return ImageStatus::ReadFailed;
    }
    // A file that shrank since it was measured gives the bytes it still holds.
    body = padTo4(got);
    if (body != got) std::memset(m_scratch.get() + got, 0, static_cast<size_t>(body - got));
    return ImageStatus::Ok;
}

ImageRun::Copied ImageRun::copyInKernel([[maybe_unused]] std::FILE* file, [[maybe_unused]] uint64_t offset,
                                        [[maybe_unused]] uint64_t raw) {
#if defined(__linux__)
    if (std::fflush(m_out.stream()) != 0) return copyFailed();
    off_t from = static_cast<off_t>(offset);
    for (uint64_t left = raw; left != 0;) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kWriteChunk));
        ssize_t n = ::sendfile(fileno(m_out.stream()), fileno(file), &from, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && left == raw && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return Copied::NotHere;
        if (n < 0)
            return errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? copyFailed() : Copied::ReadFailed;
        if (n == 0) return Copied::ReadFailed; // the file shrank while it was copied
        left -= static_cast<uint64_t>(n);
        m_result.bytesWritten += static_cast<uint64_t>(n);
        if (m_job.progress) m_job.progress(m_result.bytesWritten, std::max(m_total, m_result.bytesWritten));
    }
    // The stream's idea of its position must follow the bytes written past it.
    errno = 0;
    if (seekTo(m_out.stream(), m_result.bytesWritten)) return Copied::All;
    m_seekError = errno != 0 ? errno : ESPIPE;
    return Copied::WriteFailed;
#else
    return Copied::NotHere;
#endif
}

ImageStatus ImageRun::copyData(std::FILE* file, uint64_t offset, uint64_t raw) {
    switch (raw == 0 ? Copied::All : copyInKernel(file, offset, raw)) {
    case Copied::All: {
        const uint8_t fill[3] = {};
        return put(fill, padTo4(raw) - raw) ? ImageStatus::Ok : ImageStatus::WriteFailed;
    }
    case Copied::NotHere: {
        uint64_t body = 0;
        if (ImageStatus read = readBody(file, offset, body); read != ImageStatus::Ok) return read;
        if (body != padTo4(raw)) return ImageStatus::ReadFailed; // the file changed meanwhile
        return put(m_scratch.get(), body) ? ImageStatus::Ok : ImageStatus::WriteFailed;
    }
    case Copied::ReadFailed:
        return ImageStatus::ReadFailed;
    case Copied::WriteFailed:
        return ImageStatus::WriteFailed;
    }
    return ImageStatus::WriteFailed;
}

bool ImageRun::put(const void* data, uint64_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size != 0) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, kWriteChunk));
        if (!m_out.write(bytes, chunk)) return false;
        bytes += chunk;
        size -= chunk;
        m_result.bytesWritten += chunk;
        if (m_job.progress) m_job.progress(m_result.bytesWritten, std::max(m_total, m_result.bytesWritten));
    }
    return true;
}

bool ImageRun::putLe32(uint32_t value) {
    uint8_t bytes[4];
    faldrane::putLe32(bytes, value);
    return put(bytes, 4);
}

ImageResult ImageRun::run() {
    const std::string& outputPath = m_out.targetPath();

    // The pieces as they will be written, an override file in place of a built-in piece: they
    // count towards the size limit as the games do.
    std::array<FilePtr, kPieces.size()> overrides;
    uint64_t estimate = 0;
    for (size_t i = 0; i < kPieces.size(); ++i) {
        overrides[i] = openRegularFile(joinPath(m_job.startDir, overrideFileName(kPieces[i])));
        std::optional<uint64_t> length = overrides[i] ? fileLength(overrides[i].get()) : std::nullopt;
        estimate += length ? padTo4(*length) : m_job.pieces.bytes(kPieces[i]).size();
    }
    for (const GameEntry* entry : m_job.entries)
        estimate += gameEstimate(*entry);
    if (estimate >= kSizeLimit) {
        m_result.estimate = estimate;
        return fail(ImageStatus::TooLarge, outputPath);
    }

    if (!m_out.open()) return fail(ImageStatus::CannotOpenOutput, outputPath);

    for (Piece piece : kPieces)
        m_total += m_job.pieces.bytes(piece).size() + (hasLengthField(piece) ? 4 : 0);
    m_total += 4;
    for (const GameEntry* entry : m_job.entries)
        m_total += kGameHeaderSize + entry->settings.romSize;

    for (size_t i = 0; i < kPieces.size(); ++i) {
        const Piece piece = kPieces[i];
        std::span<const uint8_t> builtin = m_job.pieces.bytes(piece);
        const uint64_t lengthField = hasLengthField(piece) ? 4 : 0;
        std::span<const uint8_t> bytes = builtin;
        if (const FilePtr& file = overrides[i]) {
            uint64_t body = 0;
            if (ImageStatus read = readBody(file.get(), 0, body); read != ImageStatus::Ok)
                return fail(read, joinPath(m_job.startDir, overrideFileName(piece)));
            bytes = {m_scratch.get(), static_cast<size_t>(body)};
        } else if (builtin.empty()) {
            m_total -= lengthField;
            m_result.missing.push_back(piece);
            continue;
        }
        m_total = m_total - builtin.size() + bytes.size();
        if (lengthField && !putLe32(static_cast<uint32_t>(bytes.size())))
            return fail(ImageStatus::WriteFailed, outputPath);
        if (!put(bytes.data(), bytes.size())) return fail(ImageStatus::WriteFailed, outputPath);
    }

    // The count is written as 0 here and set to the games written once they are known.
    const uint64_t countOffset = m_result.bytesWritten;
    if (!putLe32(0)) return fail(ImageStatus::WriteFailed, outputPath);

    for (size_t index = 0; index < m_job.entries.size(); ++index) {
        const GameEntry* entry = m_job.entries[index];
        const GameSettings& settings = entry->settings;
        uint32_t saveSize = 0;
        m_total -= kGameHeaderSize + settings.romSize;
        std::string path = entry->path();
        FilePtr file;
        uint64_t body = 0;
        if (!entry->member.empty()) {
            bool absent = false;
            if (ImageStatus read = readMember(*entry, body, absent); read != ImageStatus::Ok)
                return fail(read, path);
            if (absent) continue;
        } else {
            file = openRegularFile(path);
            if (!file) continue; // left out, as though it were not in the list
            if (settings.patchText) {
                if (ImageStatus read = readBody(file.get(), entry->headerSkip, body); read != ImageStatus::Ok)
                    return fail(read, path);
            }
        }
        // The header takes the length written, which differs from romSize if the file changed.
        if (!file || settings.patchText) {
            if (settings.patchText) {
                // Applied as if written in upper case; the text itself, which the entry shares with
                // the database, stays as it was read.
                std::string patch = *settings.patchText;
                upperCaseInPlace(patch);
                applyPatchText(std::span<uint8_t>(m_scratch.get(), static_cast<size_t>(body)), patch);
            }
            std::span<const uint8_t> data(m_scratch.get(), static_cast<size_t>(body));
            saveSize = saveSizeOf(settings.flags, [&](uint32_t at) { return blockIn(data, at); });
            GameHeaderBytes header = makeGameHeader(settings, static_cast<uint32_t>(body));
            if (!put(header.data(), header.size()) || !put(m_scratch.get(), body))
                return fail(ImageStatus::WriteFailed, outputPath);
            m_total += kGameHeaderSize + body;
        } else {
            // Without a patch the data need not pass through memory at all.
            std::optional<uint64_t> length = fileLength(file.get());
            uint64_t raw = length && *length > entry->headerSkip ? *length - entry->headerSkip : 0;
            if (!length || padTo4(raw) > UINT32_MAX) return fail(ImageStatus::ReadFailed, path);
            saveSize = saveSizeOf(settings.flags, [&](uint32_t at) {
                return blockInFile(file.get(), entry->headerSkip, raw, at);
            });
            GameHeaderBytes header = makeGameHeader(settings, static_cast<uint32_t>(padTo4(raw)));
            if (!put(header.data(), header.size())) return fail(ImageStatus::WriteFailed, outputPath);
            if (ImageStatus copied = copyData(file.get(), entry->headerSkip, raw); copied != ImageStatus::Ok)
                return fail(copied, copied == ImageStatus::WriteFailed ? outputPath : path);
            m_total += kGameHeaderSize + padTo4(raw);
        }
        ++m_result.gamesWritten;
        if (saveSize) m_result.savingGames.push_back({index, saveSize});
    }
    // Peak memory is the largest body; nothing of it is needed past this point.
    m_scratch.reset();
    m_scratchSize = 0;

    if (m_result.gamesWritten == 0) return fail(ImageStatus::NoGameReadable, outputPath);

    uint8_t count[4];
    faldrane::putLe32(count, static_cast<uint32_t>(m_result.gamesWritten));
    errno = 0;
    if (!seekTo(m_out.stream(), countOffset)) {
        // A device or a pipe written in place takes the bytes but cannot go back to the count.
        m_seekError = errno != 0 ? errno : ESPIPE;
        return fail(ImageStatus::WriteFailed, outputPath);
    }
    if (!m_out.write(count, sizeof count)) return fail(ImageStatus::WriteFailed, outputPath);
    if (!m_out.commit(true)) return fail(ImageStatus::WriteFailed, outputPath);
    return m_result;
}

} // namespace

ImageResult writeImage(const std::string& outputPath, const ImageJob& job) {
    ImageRun run(outputPath, job);
    return run.run();
}

} // namespace faldrane
