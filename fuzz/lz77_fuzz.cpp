// LZ77 streams of any bytes unpacked; what unpacks packs again, VRAM-safe, and unpacks to the
// same bytes.
#include "fuzz_support.h"

#include "gfx/lz77.h"

using namespace faldrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> stream(data, size);
    (void)gfx::lz77FindUnsafeReference(stream);
    gfx::GfxResult<std::vector<uint8_t>> unpacked = gfx::lz77Decompress(stream, "fuzz");
    std::optional<size_t> announced = gfx::lz77UnpackedSize(stream);
    if (!unpacked) return 0;
    fuzz::check(announced && *announced == unpacked->size(), "unpacked to another size than the header says");
    if (unpacked->size() > 65536) return 0; // packing is slower than unpacking: keep runs quick

    gfx::GfxResult<std::vector<uint8_t>> packed = gfx::lz77Compress(*unpacked, "fuzz");
    fuzz::check(bool(packed), "data that unpacked does not pack");
    fuzz::check(packed->size() % 4 == 0, "a packed stream not padded to 4 bytes");
    fuzz::check(!gfx::lz77FindUnsafeReference(*packed), "a packed stream with a distance-1 reference");
    gfx::GfxResult<std::vector<uint8_t>> again = gfx::lz77Decompress(*packed, "fuzz");
    fuzz::check(again && *again == *unpacked, "a packed stream does not unpack to its data");
    return 0;
}
