#include "core/image_builder.h"

#include "core/file_io.h"
#include "core/le_bytes.h"
#include "core/patch_text.h"
#include "core/rom_probe.h"
#include "core/rom_scanner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__linux__)
#include <cerrno>
#include <sys/sendfile.h>
#endif

namespace faldrane {

std::string_view overrideFileName(Piece piece) {
    switch (piece) {
    case Piece::Emulator:
        return "faldrane_debug.bin";
    case Piece::BackgroundBin:
        return "background.bin";
    case Piece::BackgroundPal:
        return "background.pal";
    case Piece::FontBin:
        return "font.bin";
    case Piece::FontPal:
        return "font.pal";
    }
    return {};
}

std::span<const uint8_t> BuiltinPieces::bytes(Piece piece) const {
    switch (piece) {
    case Piece::Emulator:
        return emulator;
    case Piece::BackgroundBin:
        return backgroundBin;
    case Piece::BackgroundPal:
        return backgroundPal;
    case Piece::FontBin:
        return fontBin;
    case Piece::FontPal:
        return fontPal;
    }
    return {};
}

uint64_t builtinEstimate(const BuiltinPieces& pieces) {
    uint64_t sum = 0;
    for (Piece piece : kPieces)
        sum += pieces.bytes(piece).size();
    return sum;
}

int32_t convertScale(int32_t percent) {
    if (percent < 0) return 0;
    int64_t scaled = int64_t{percent} * 256 / 100;
    return static_cast<int32_t>(std::min<int64_t>(scaled, std::numeric_limits<int32_t>::max()));
}

std::array<uint8_t, kGameHeaderSize> makeGameHeader(const GameSettings& settings, uint32_t romSize) {
    std::array<uint8_t, kGameHeaderSize> header{};
    std::string_view title = settings.titleText(); // at most 31 characters: byte 31 stays 0
    for (size_t i = 0; i < title.size(); ++i) {
        char c = title[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        header[i] = static_cast<uint8_t>(c);
    }
    const uint32_t fields[kHeaderWordCount] = {romSize,
                                               settings.crc,
                                               settings.flags,
                                               settings.extraSettings,
                                               settings.scrollAddress,
                                               settings.scrollAddress2,
                                               static_cast<uint32_t>(convertScale(settings.scrollScale)),
                                               static_cast<uint32_t>(settings.scrollOffset)};
    for (size_t i = 0; i < kHeaderWordCount; ++i)
        putLe32(header.data() + headerWordOffset(static_cast<HeaderWord>(i)), fields[i]);
    return header;
}

namespace {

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
    // Reads the file's bytes from offset to its present end into the scratch buffer, fill
    // bytes zeroed; the padded length read, or none when the read failed.
    std::optional<uint64_t> readBody(std::FILE* file, uint64_t offset);
    // Patches the body in the scratch buffer as settings say (upper-casing the patch text).
    void patchBody(const GameSettings& settings, uint64_t body);
    // Patches the body in the scratch buffer as settings say and writes header and body.
    bool putGame(const GameSettings& settings, uint64_t body);
    // Makes the settings of the entries from index m_unmade on through m_job.database from
    // their scans, as makeGameEntry does (see ImageJob::database).
    void makeRemaining();
    bool grow(uint64_t size);
    bool put(const void* data, uint64_t size);
    enum class Copied { All, NotHere, ReadFailed, WriteFailed };
    // Copies raw bytes of the file from offset straight into the output inside the kernel, as
    // one copy between page-cache pages instead of a read into the scratch buffer and a write.
    // NotHere when these files cannot be copied so (nothing was written then).
    Copied copyInKernel(std::FILE* file, uint64_t offset, uint64_t raw);
    // Copies raw bytes of the file from offset to the output, then the fill bytes to a multiple
    // of 4: Ok, ReadFailed (the file changed length meanwhile too) or WriteFailed.
    ImageStatus copyData(std::FILE* file, uint64_t offset, uint64_t raw);
    // Writes bytes over earlier output at offset, leaving the position at the end.
    bool overwrite(uint64_t offset, const void* data, uint64_t size);
    bool putLe32(uint32_t value);
    void writeProfile(const char* key, const char* value);

    ImageResult fail(ImageStatus status, std::string path) {
        makeRemaining();
        m_result.status = status;
        m_result.path = std::move(path);
        return m_result;
    }

    AtomicFile m_out;
    const ImageJob& m_job;
    ImageResult m_result;
    std::unique_ptr<uint8_t[], AlignedDelete> m_scratch;
    uint64_t m_scratchSize = 0;
    uint64_t m_total = 0; // the bytes expected, adjusted as pieces and games turn out
    size_t m_unmade = 0;  // with m_job.database: the first entry whose settings are not yet made
    std::unique_ptr<RomScanner> m_scanner; // with m_job.database: reads the entries' files ahead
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

std::optional<uint64_t> ImageRun::readBody(std::FILE* file, uint64_t offset) {
    std::optional<uint64_t> length = fileLength(file);
    if (!length) return std::nullopt;
    uint64_t raw = *length > offset ? *length - offset : 0;
    uint64_t padded = padTo4(raw);
    if (!grow(padded)) return std::nullopt;
    size_t got = 0;
    if (raw != 0) {
        if (!seekTo(file, offset)) return std::nullopt;
        got = std::fread(m_scratch.get(), 1, static_cast<size_t>(raw), file);
        if (std::ferror(file)) return std::nullopt;
    }
    // A file that shrank since it was measured gives the bytes it still holds.
    uint64_t body = padTo4(got);
    if (body != got) std::memset(m_scratch.get() + got, 0, static_cast<size_t>(body - got));
    return body;
}

void ImageRun::patchBody(const GameSettings& settings, uint64_t body) {
    if (const PatchText& patch = settings.patchText) {
        upperCaseInPlace(*patch);
        applyPatchText(std::span<uint8_t>(m_scratch.get(), static_cast<size_t>(body)), *patch);
    }
}

bool ImageRun::putGame(const GameSettings& settings, uint64_t body) {
    patchBody(settings, body);
    std::array<uint8_t, kGameHeaderSize> header = makeGameHeader(settings, static_cast<uint32_t>(body));
    return put(header.data(), header.size()) && put(m_scratch.get(), body);
}

void ImageRun::makeRemaining() {
    if (!m_scanner) return;
    for (; m_unmade < m_job.entries.size(); ++m_unmade)
        if (m_job.entries[m_unmade])
            if (std::optional<RomScan> scan = m_scanner->take(m_unmade))
                entryFromScan(std::move(*scan), *m_job.database, m_job.titleRule);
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

ImageRun::Copied ImageRun::copyInKernel([[maybe_unused]] std::FILE* file, [[maybe_unused]] uint64_t offset,
                                        [[maybe_unused]] uint64_t raw) {
#if defined(__linux__)
    if (std::fflush(m_out.stream()) != 0) return Copied::WriteFailed;
    off_t from = static_cast<off_t>(offset);
    uint64_t left = raw;
    while (left != 0) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kWriteChunk));
        ssize_t n = ::sendfile(fileno(m_out.stream()), fileno(file), &from, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && left == raw && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return Copied::NotHere;
        if (n < 0) return (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) ? Copied::WriteFailed : Copied::ReadFailed;
        if (n == 0) return Copied::ReadFailed; // the file shrank while it was copied
        left -= static_cast<uint64_t>(n);
        m_result.bytesWritten += static_cast<uint64_t>(n);
        if (m_job.progress) m_job.progress(m_result.bytesWritten, std::max(m_total, m_result.bytesWritten));
    }
    // The stream's idea of its position must follow the bytes written past it.
    return seekTo(m_out.stream(), m_result.bytesWritten) ? Copied::All : Copied::WriteFailed;
#else
    return Copied::NotHere;
#endif
}

ImageStatus ImageRun::copyData(std::FILE* file, uint64_t offset, uint64_t raw) {
    const uint64_t padded = padTo4(raw);
    Copied copied = raw == 0 ? Copied::All : copyInKernel(file, offset, raw);
    if (copied == Copied::NotHere) {
        std::optional<uint64_t> body = readBody(file, offset);
        if (!body || *body != padded) return ImageStatus::ReadFailed;
        return put(m_scratch.get(), padded) ? ImageStatus::Ok : ImageStatus::WriteFailed;
    }
    if (copied == Copied::ReadFailed) return ImageStatus::ReadFailed;
    if (copied == Copied::WriteFailed) return ImageStatus::WriteFailed;
    const uint8_t fill[3] = {};
    return put(fill, padded - raw) ? ImageStatus::Ok : ImageStatus::WriteFailed;
}

bool ImageRun::overwrite(uint64_t offset, const void* data, uint64_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!seekTo(m_out.stream(), offset)) return false;
    for (uint64_t left = size; left != 0;) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, kWriteChunk));
        if (!m_out.write(bytes, chunk)) return false;
        bytes += chunk;
        left -= chunk;
    }
    return seekTo(m_out.stream(), m_result.bytesWritten);
}

bool ImageRun::putLe32(uint32_t value) {
    uint8_t bytes[4];
    faldrane::putLe32(bytes, value);
    return put(bytes, 4);
}

void ImageRun::writeProfile(const char* key, const char* value) {
    if (m_job.writeProfileString) m_job.writeProfileString("romlist", key, value, m_job.configPath.c_str());
}

ImageResult ImageRun::run() {
    if (m_job.database) {
        std::vector<RomFileName> files;
        for (const GameEntry* entry : m_job.entries)
            files.push_back(entry ? RomFileName{entry->folder, entry->fileName} : RomFileName{});
        m_scanner = std::make_unique<RomScanner>(std::move(files));
    }
    const std::string& outputPath = m_out.targetPath();
    if (!m_out.open()) return fail(ImageStatus::CannotOpenOutput, outputPath);

    for (Piece piece : kPieces)
        m_total += m_job.pieces.bytes(piece).size() + (hasLengthField(piece) ? 4 : 0);
    m_total += 4;
    for (const GameEntry* entry : m_job.entries)
        if (entry) m_total += kGameHeaderSize + entry->settings.romSize;

    for (Piece piece : kPieces) {
        std::span<const uint8_t> builtin = m_job.pieces.bytes(piece);
        uint64_t planned = builtin.size() + (hasLengthField(piece) ? 4 : 0);
        std::string path = joinPath(m_job.startDir, overrideFileName(piece));
        if (FilePtr file = openRegularFile(path)) {
            std::optional<uint64_t> length = readBody(file.get(), 0);
            file.reset();
            if (!length || (hasLengthField(piece) && *length > UINT32_MAX))
                return fail(ImageStatus::ReadFailed, path);
            m_total = m_total - planned + *length + (hasLengthField(piece) ? 4 : 0);
            if (hasLengthField(piece) && !putLe32(static_cast<uint32_t>(*length)))
                return fail(ImageStatus::WriteFailed, outputPath);
            if (!put(m_scratch.get(), *length)) return fail(ImageStatus::WriteFailed, outputPath);
        } else if (!builtin.empty()) {
            if (hasLengthField(piece) && !putLe32(static_cast<uint32_t>(builtin.size())))
                return fail(ImageStatus::WriteFailed, outputPath);
            if (!put(builtin.data(), builtin.size())) return fail(ImageStatus::WriteFailed, outputPath);
        } else {
            m_total -= planned;
            if (m_job.warn) m_job.warn("Required file missing.", "Warning");
        }
    }

    // The count is written as 0 here and set to the games written once they are known.
    const uint64_t countOffset = m_result.bytesWritten;
    if (!putLe32(0)) return fail(ImageStatus::WriteFailed, outputPath);

    const bool remember = m_job.remember && m_job.writeProfileString;
    bool countKeyWritten = false;
    for (size_t i = 0; i < m_job.entries.size(); ++i) {
        const GameEntry* entry = m_job.entries[i];
        if (!entry) continue;
        std::string path = entry->path();
        FilePtr file = openRegularFile(path);
        if (!file) {
            m_total -= kGameHeaderSize + entry->settings.romSize;
            m_unmade = i + 1;
            continue; // left out, as though it were not in the list
        }
        if (remember) {
            // "count" goes out with the first game, so that a build that writes nothing
            // leaves the remembered list as it was.
            if (!countKeyWritten) {
                writeProfile("count", std::to_string(m_job.entries.size()).c_str());
                countKeyWritten = true;
            }
            writeProfile(std::to_string(i).c_str(), path.c_str());
        }
        if (!m_scanner && entry->settings.patchText) {
            std::optional<uint64_t> body = readBody(file.get(), entry->headerSkip);
            file.reset();
            if (!body || *body > UINT32_MAX) return fail(ImageStatus::ReadFailed, path);
            m_total = m_total - entry->settings.romSize + *body;
            if (!putGame(entry->settings, *body)) return fail(ImageStatus::WriteFailed, outputPath);
            ++m_result.gamesWritten;
            continue;
        }
        // The data go from the file to the image without the scratch buffer where the system
        // can. With a database the header is written after them, once the scanner's threads
        // have read the file for its settings meanwhile; the settings are made here, in list
        // order.
        std::optional<uint64_t> length = fileLength(file.get());
        uint64_t raw = length && *length > entry->headerSkip ? *length - entry->headerSkip : 0;
        uint64_t padded = padTo4(raw);
        if (!length || padded > UINT32_MAX) return fail(ImageStatus::ReadFailed, path);
        const uint64_t headerAt = m_result.bytesWritten;
        std::array<uint8_t, kGameHeaderSize> header{};
        if (!m_scanner) header = makeGameHeader(entry->settings, static_cast<uint32_t>(padded));
        if (!put(header.data(), header.size())) return fail(ImageStatus::WriteFailed, outputPath);
        if (ImageStatus copied = copyData(file.get(), entry->headerSkip, raw); copied != ImageStatus::Ok)
            return fail(copied, copied == ImageStatus::ReadFailed ? path : outputPath);
        if (m_scanner) {
            std::optional<RomScan> scan = m_scanner->take(i);
            m_unmade = i + 1;
            if (!scan) return fail(ImageStatus::ReadFailed, path);
            GameSettings settings = settingsForRom(scan->crc, scan->probeFlags, entry->fileName, *m_job.database,
                                                     m_job.titleRule);
            if (settings.patchText) {
                // The patch goes over the data just written: read once more, patched, rewritten.
                std::optional<uint64_t> body = readBody(file.get(), entry->headerSkip);
                if (!body || *body != padded) return fail(ImageStatus::ReadFailed, path);
                patchBody(settings, padded);
                if (!overwrite(headerAt + kGameHeaderSize, m_scratch.get(), padded))
                    return fail(ImageStatus::WriteFailed, outputPath);
            }
            header = makeGameHeader(settings, static_cast<uint32_t>(padded));
            if (!overwrite(headerAt, header.data(), header.size())) return fail(ImageStatus::WriteFailed, outputPath);
        }
        m_total = m_total - entry->settings.romSize + padded;
        ++m_result.gamesWritten;
    }
    // Peak memory is the largest body; nothing of it is needed past this point.
    m_scratch.reset();
    m_scratchSize = 0;

    if (m_result.gamesWritten == 0) return fail(ImageStatus::NoGameReadable, outputPath);

    uint8_t count[4];
    faldrane::putLe32(count, static_cast<uint32_t>(m_result.gamesWritten));
    if (!seekTo(m_out.stream(), countOffset) || !m_out.write(count, sizeof count))
        return fail(ImageStatus::WriteFailed, outputPath);
    if (!m_out.commit(true)) return fail(ImageStatus::WriteFailed, outputPath);
    return m_result;
}

} // namespace

ImageResult writeImage(const std::string& outputPath, const ImageJob& job) {
    ImageRun run(outputPath, job);
    return run.run();
}

} // namespace faldrane
