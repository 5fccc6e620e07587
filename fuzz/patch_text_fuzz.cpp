// Patch texts of any bytes applied to ROM data of any length.
//
// Input: two bytes of data length (0 to 4,096), then the patch text. Every write must stay in
// the data (the buffer is exactly that long, so ASan sees any other), and what is written must
// not depend on the data: applying the text to zeros and to 0xFF bytes gives the same bytes
// wherever either changed, and applying it a second time changes nothing.
#include "fuzz_support.h"

#include "core/patch_text.h"

#include <cstring>
#include <memory>
#include <string>

using namespace faldrane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t length = (size_t{data[0]} | size_t{data[1]} << 8) % 4097;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] & 0x80) upperCaseInPlace(text);

    std::unique_ptr<uint8_t[]> zeros(new uint8_t[length]);
    std::unique_ptr<uint8_t[]> ones(new uint8_t[length]);
    std::memset(zeros.get(), 0x00, length);
    std::memset(ones.get(), 0xFF, length);
    applyPatchText(std::span<uint8_t>(zeros.get(), length), text);
    applyPatchText(std::span<uint8_t>(ones.get(), length), text);
    for (size_t i = 0; i < length; ++i) {
        bool untouched = zeros[i] == 0x00 && ones[i] == 0xFF;
        fuzz::check(untouched || zeros[i] == ones[i], "a patched byte depends on the data");
    }
    std::unique_ptr<uint8_t[]> again(new uint8_t[length]);
    std::memcpy(again.get(), zeros.get(), length);
    applyPatchText(std::span<uint8_t>(again.get(), length), text);
    fuzz::check(std::memcmp(again.get(), zeros.get(), length) == 0, "a second application changed the data");

    // hexPairValue on the first two characters, against its definition.
    if (text.size() >= 2) {
        auto digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
        std::optional<uint8_t> v = hexPairValue(text[0], text[1]);
        fuzz::check(v.has_value() == (digit(text[0]) && digit(text[1])), "hexPairValue accepts a non-digit");
    }
    return 0;
}
