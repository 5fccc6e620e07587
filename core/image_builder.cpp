#include "core/image_builder.h"

#include "core/atomic_file.h"
#include "core/file_info.h"
#include "core/le_bytes.h"
#include "core/patch_text.h"
#include "core/path_text.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"
#include "core/system_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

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
InternalBlock blockInFile(const InputFile& file, uint64_t offset, uint64_t raw, uint32_t at) {
    InternalBlock block{};
    if (at < raw) file.readAt(offset + at, block.data(), static_cast<size_t>(std::min<uint64_t>(block.size(), raw - at)));
    return block;
}

constexpr size_t kWriteChunk = size_t{1} << 20; // progress is reported per chunk

// The scratch buffer starts on a page: reading a file into a buffer 16 bytes off a page made the
// kernel's copy several times slower on the machine measured.
constexpr std::align_val_t kScratchAlignment{4096};
struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kScratchAlignment); }
};

} // namespace

// One run of an ImageWriter: the output, the scratch buffer and the counts.
class ImageWriter::Run {
  public:
    Run(const std::string& outputPath, const ImageJob& job) : m_out(outputPath), m_job(job) {}

    bool begin(uint64_t gamesEstimate, uint64_t gamesBytes);
    bool addGame(const GameEntry& entry, std::span<const uint8_t> data);
    ImageResult finish();

    bool failed() const { return m_result.status != ImageStatus::Ok; }
    const ImageResult& result() const { return m_result; }
    ImageResult fail(ImageStatus status, std::string path) {
        m_result.status = status;
        m_result.failure.path = std::move(path);
        m_result.bytesWritten = m_out.written();
        if (status == ImageStatus::CannotOpenOutput || status == ImageStatus::WriteFailed)
            m_result.failure.reason =
                m_seekError != 0
                    ? "a device that cannot go back to write the game count (" + errorText(m_seekError) + ")"
                    : m_out.errorText();
        m_scratch.reset();
        return m_result;
    }

  private:
    // Reads the file's bytes from offset to its present end into the scratch buffer and zeroes
    // the fill bytes up to a multiple of 4; body is then the padded length.
    ImageStatus readBody(const InputFile& file, uint64_t offset, uint64_t& body);
    // The same for a ROM inside an archive, from its unpacked bytes; absent when the archive is
    // not there to be read.
    ImageStatus readMember(const GameEntry& entry, uint64_t& body, bool& absent);
    // Writes raw bytes of the file from offset behind the game's header, then zero fill bytes to
    // a multiple of 4.
    ImageStatus copyData(const InputFile& file, uint64_t offset, uint64_t raw);
    bool grow(uint64_t size);
    // Every byte of the image goes out through here, into a staging buffer of kWriteChunk
    // bytes, so that the small parts of many games (a header, a few KiB of data, fill bytes)
    // reach the file in few writes; a part as large as the buffer goes straight on.
    bool put(std::initializer_list<std::span<const uint8_t>> parts);
    bool put(const void* data, uint64_t size) { return put({{static_cast<const uint8_t*>(data), size}}); }
    bool putLe32(uint32_t value);
    bool flush();
    // The image's bytes so far, those staged included.
    uint64_t position() const { return m_out.written() + m_staged; }
    void reportProgress() {
        if (m_job.progress) m_job.progress(position(), std::max(m_total, position()));
    }

    AtomicFile m_out;
    const ImageJob m_job;
    ImageResult m_result;
    std::unique_ptr<uint8_t[], AlignedDelete> m_scratch;
    uint64_t m_scratchSize = 0;
    uint64_t m_total = 0; // the bytes expected, adjusted as pieces and games turn out
    int m_seekError = 0;  // the output could not go back to the game count
    uint64_t m_countOffset = 0;
    std::unique_ptr<uint8_t[]> m_staging;
    size_t m_staged = 0;
    size_t m_games = 0; // the games given so far, those left out included
};

bool ImageWriter::Run::grow(uint64_t size) {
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

ImageStatus ImageWriter::Run::readMember(const GameEntry& entry, uint64_t& body, bool& absent) {
    const MemberPlace place = memberPlaceOf(entry);
    // An archive that is gone (or no reader to open it) leaves the game out, as a missing file does.
    absent = !m_job.archives || lookUpFile(place.archivePath).kind != FileKind::Regular;
    if (absent) return ImageStatus::Ok;
    FileError error;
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

ImageStatus ImageWriter::Run::readBody(const InputFile& file, uint64_t offset, uint64_t& body) {
    std::optional<uint64_t> length = file.currentSize();
    if (!length) return ImageStatus::ReadFailed;
    const uint64_t raw = *length > offset ? *length - offset : 0;
    if (padTo4(raw) > UINT32_MAX) return ImageStatus::ReadFailed; // the format's sizes are 32-bit
    if (!grow(padTo4(raw))) return ImageStatus::OutOfMemory;
    size_t got = 0;
    if (raw != 0) {
        std::optional<size_t> read = file.readAt(offset, m_scratch.get(), static_cast<size_t>(raw));
        if (!read) return ImageStatus::ReadFailed;
        got = *read;
    }
    // A file that shrank since it was measured gives the bytes it still holds.
    body = padTo4(got);
    if (body != got) std::memset(m_scratch.get() + got, 0, static_cast<size_t>(body - got));
    return ImageStatus::Ok;
}

ImageStatus ImageWriter::Run::copyData(const InputFile& file, uint64_t offset, uint64_t raw) {
    if (!flush()) return ImageStatus::WriteFailed;
    switch (raw == 0 ? AtomicFile::Copy::Done : m_out.copyFrom(file, offset, raw)) {
    case AtomicFile::Copy::Done: {
        reportProgress();
        const uint8_t fill[3] = {};
        return put(fill, padTo4(raw) - raw) ? ImageStatus::Ok : ImageStatus::WriteFailed;
    }
    case AtomicFile::Copy::NotHere: {
        uint64_t body = 0;
        if (ImageStatus read = readBody(file, offset, body); read != ImageStatus::Ok) return read;
        if (body != padTo4(raw)) return ImageStatus::ReadFailed; // the file changed meanwhile
        return put(m_scratch.get(), body) ? ImageStatus::Ok : ImageStatus::WriteFailed;
    }
    case AtomicFile::Copy::ReadFailed:
        return ImageStatus::ReadFailed;
    case AtomicFile::Copy::WriteFailed:
        return ImageStatus::WriteFailed;
    }
    return ImageStatus::WriteFailed;
}

bool ImageWriter::Run::flush() {
    if (m_staged == 0) return true;
    const size_t staged = std::exchange(m_staged, 0);
    return m_out.write(m_staging.get(), staged);
}

bool ImageWriter::Run::put(std::initializer_list<std::span<const uint8_t>> parts) {
    if (!m_staging) m_staging = std::make_unique<uint8_t[]>(kWriteChunk);
    for (std::span<const uint8_t> part : parts) {
        if (part.size() >= kWriteChunk) {
            if (!flush()) return false;
            for (size_t at = 0; at < part.size(); at += kWriteChunk) {
                if (!m_out.write(part.data() + at, std::min(part.size() - at, kWriteChunk))) return false;
                reportProgress();
            }
            continue;
        }
        if (m_staged + part.size() > kWriteChunk && !flush()) return false;
        std::copy(part.begin(), part.end(), m_staging.get() + m_staged);
        m_staged += part.size();
    }
    reportProgress();
    return true;
}

bool ImageWriter::Run::putLe32(uint32_t value) {
    uint8_t bytes[4];
    faldrane::putLe32(bytes, value);
    return put(bytes, 4);
}

bool ImageWriter::Run::begin(uint64_t gamesEstimate, uint64_t gamesBytes) {
    const std::string& outputPath = m_out.targetPath();

    // The pieces as they will be written, an override file in place of a built-in piece: they
    // count towards the size limit as the games do.
    std::array<InputFile, kPieces.size()> overrides;
    uint64_t estimate = gamesEstimate;
    for (size_t i = 0; i < kPieces.size(); ++i) {
        overrides[i] = InputFile(joinPath(m_job.startDir, overrideFileName(kPieces[i])));
        estimate += overrides[i] ? padTo4(overrides[i].size()) : m_job.pieces.bytes(kPieces[i]).size();
    }
    if (!fitsSizeLimit(estimate)) {
        m_result.estimate = estimate;
        fail(ImageStatus::TooLarge, outputPath);
        return false;
    }

    if (!m_out.open()) return fail(ImageStatus::CannotOpenOutput, outputPath), false;

    for (Piece piece : kPieces)
        m_total += m_job.pieces.bytes(piece).size() + (hasLengthField(piece) ? 4 : 0);
    m_total += 4 + gamesBytes;

    for (size_t i = 0; i < kPieces.size(); ++i) {
        const Piece piece = kPieces[i];
        std::span<const uint8_t> builtin = m_job.pieces.bytes(piece);
        const uint64_t lengthField = hasLengthField(piece) ? 4 : 0;
        std::span<const uint8_t> bytes = builtin;
        if (const InputFile& file = overrides[i]) {
            uint64_t body = 0;
            if (ImageStatus read = readBody(file, 0, body); read != ImageStatus::Ok)
                return fail(read, joinPath(m_job.startDir, overrideFileName(piece))), false;
            bytes = {m_scratch.get(), static_cast<size_t>(body)};
        } else if (builtin.empty()) {
            m_total -= lengthField;
            m_result.missing.push_back(piece);
            continue;
        }
        m_total = m_total - builtin.size() + bytes.size();
        if (lengthField && !putLe32(static_cast<uint32_t>(bytes.size())))
            return fail(ImageStatus::WriteFailed, outputPath), false;
        if (!put(bytes.data(), bytes.size())) return fail(ImageStatus::WriteFailed, outputPath), false;
    }

    // The count is written as 0 here and set to the games written once they are known.
    m_countOffset = position();
    if (!putLe32(0)) return fail(ImageStatus::WriteFailed, outputPath), false;
    return true;
}

bool ImageWriter::Run::addGame(const GameEntry& entry, std::span<const uint8_t> data) {
    const std::string& outputPath = m_out.targetPath();
    const GameSettings& settings = entry.settings;
    const size_t index = m_games++;
    uint32_t saveSize = 0;
    m_total -= kGameHeaderSize + settings.romSize;
    const std::string path = entry.path();
    InputFile file;
    uint64_t body = 0;
    if (!data.empty()) {
        // Read already: copied to the scratch buffer only where a patch changes it.
        const std::span<const uint8_t> raw = data.subspan(std::min<size_t>(data.size(), entry.headerSkip));
        body = padTo4(raw.size());
        if (!settings.patchText) {
            saveSize = saveSizeOf(settings.flags, [&](uint32_t at) { return blockIn(raw, at); });
            const uint8_t fill[3] = {};
            const GameHeaderBytes header = makeGameHeader(settings, static_cast<uint32_t>(body));
            if (!put({std::span<const uint8_t>(header), raw,
                      std::span<const uint8_t>(fill, static_cast<size_t>(body - raw.size()))}))
                return fail(ImageStatus::WriteFailed, outputPath), false;
            m_total += kGameHeaderSize + body;
            ++m_result.gamesWritten;
            if (saveSize) m_result.savingGames.push_back({index, saveSize});
            return true;
        }
        if (!grow(body)) return fail(ImageStatus::OutOfMemory, path), false;
        std::copy(raw.begin(), raw.end(), m_scratch.get());
        std::fill(m_scratch.get() + raw.size(), m_scratch.get() + body, uint8_t{0});
    } else if (!entry.member.empty()) {
        bool absent = false;
        if (ImageStatus read = readMember(entry, body, absent); read != ImageStatus::Ok)
            return fail(read, path), false;
        if (absent) return true;
    } else {
        file = InputFile(path);
        if (!file) return true; // left out, as though it were not in the list
        if (settings.patchText) {
            if (ImageStatus read = readBody(file, entry.headerSkip, body); read != ImageStatus::Ok)
                return fail(read, path), false;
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
        const std::span<const uint8_t> held(m_scratch.get(), static_cast<size_t>(body));
        saveSize = saveSizeOf(settings.flags, [&](uint32_t at) { return blockIn(held, at); });
        const GameHeaderBytes header = makeGameHeader(settings, static_cast<uint32_t>(body));
        if (!put({std::span<const uint8_t>(header), held})) return fail(ImageStatus::WriteFailed, outputPath), false;
        m_total += kGameHeaderSize + body;
    } else {
        // Without a patch the data need not pass through memory at all.
        const uint64_t raw = file.size() > entry.headerSkip ? file.size() - entry.headerSkip : 0;
        if (padTo4(raw) > UINT32_MAX) return fail(ImageStatus::ReadFailed, path), false;
        saveSize = saveSizeOf(settings.flags,
                              [&](uint32_t at) { return blockInFile(file, entry.headerSkip, raw, at); });
        const GameHeaderBytes header = makeGameHeader(settings, static_cast<uint32_t>(padTo4(raw)));
        if (!put(header.data(), header.size())) return fail(ImageStatus::WriteFailed, outputPath), false;
        if (ImageStatus copied = copyData(file, entry.headerSkip, raw); copied != ImageStatus::Ok)
            return fail(copied, copied == ImageStatus::WriteFailed ? outputPath : path), false;
        m_total += kGameHeaderSize + padTo4(raw);
    }
    ++m_result.gamesWritten;
    if (saveSize) m_result.savingGames.push_back({index, saveSize});
    return true;
}

ImageResult ImageWriter::Run::finish() {
    const std::string& outputPath = m_out.targetPath();
    // Peak memory is the largest body; nothing of it is needed past this point.
    m_scratch.reset();
    m_scratchSize = 0;

    if (m_result.gamesWritten == 0) return fail(ImageStatus::NoGameReadable, outputPath);

    if (!flush()) return fail(ImageStatus::WriteFailed, outputPath);
    uint8_t count[4];
    faldrane::putLe32(count, static_cast<uint32_t>(m_result.gamesWritten));
    // A device or a pipe written in place takes the bytes but cannot go back to the count.
    if (!m_out.writeAt(m_countOffset, count, sizeof count)) {
        m_seekError = m_out.error();
        return fail(ImageStatus::WriteFailed, outputPath);
    }
    if (!m_out.commit(true)) return fail(ImageStatus::WriteFailed, outputPath);
    m_result.bytesWritten = m_out.written();
    return m_result;
}

ImageWriter::ImageWriter(const std::string& outputPath, const ImageJob& job)
    : m_run(std::make_unique<Run>(outputPath, job)) {}

ImageWriter::~ImageWriter() = default;

bool ImageWriter::begin(uint64_t gamesEstimate, uint64_t gamesBytes) {
    return !m_run->failed() && m_run->begin(gamesEstimate, gamesBytes);
}

bool ImageWriter::addGame(const GameEntry& entry, std::span<const uint8_t> data) {
    return !m_run->failed() && m_run->addGame(entry, data);
}

void ImageWriter::stop(ImageStatus status, std::string path) {
    if (!m_run->failed()) m_run->fail(status, std::move(path));
}

ImageResult ImageWriter::finish() {
    if (m_run->failed()) return m_run->result();
    return m_run->finish();
}

ImageResult writeImage(const std::string& outputPath, const ImageJob& job,
                       const std::vector<const GameEntry*>& entries) {
    uint64_t estimate = 0, bytes = 0;
    for (const GameEntry* entry : entries) {
        estimate += gameEstimate(*entry);
        bytes += kGameHeaderSize + entry->settings.romSize;
    }
    ImageWriter writer(outputPath, job);
    if (writer.begin(estimate, bytes))
        for (const GameEntry* entry : entries)
            if (!writer.addGame(*entry)) break;
    return writer.finish();
}

} // namespace faldrane
