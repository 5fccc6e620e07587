// Hardware CRC-32 paths, chosen at run time by CPU features: carry-less-multiply folding on
// x86-64 (PCLMULQDQ), the CRC32 instructions on ARMv8. Each path is compiled for its own
// instruction set by a target attribute, so the rest of the program stays baseline.
#include "core/crc32_paths.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_acle.h>
#if defined(__linux__)
#include <sys/auxv.h>
#ifndef HWCAP_CRC32
#define HWCAP_CRC32 (1 << 7)
#endif
#endif
#endif

namespace faldrane {

namespace {

#if defined(__x86_64__)

// Folding works on the message as a polynomial over GF(2), in the reflected bit order of this
// CRC: a 128-bit block A that stands D bits ahead of the block B is replaced by the product of
// its two 64-bit halves with x^(D+32) mod P and x^(D-32) mod P, XORed into B. Either product
// is at most 96 bits wide, so the message keeps its residue and gets 16 bytes shorter.
//
// The constant is x^n mod P, bit-reflected, shifted left by one: the reflected 64 x 33-bit
// carry-less product then lands exactly on B's bit positions.
constexpr uint64_t foldConstant(unsigned n) {
    uint32_t v = 0x80000000u; // x^0, reflected
    for (unsigned i = 0; i < n; ++i)
        v = (v >> 1) ^ ((v & 1) ? 0xEDB88320u : 0);
    return uint64_t{v} << 1;
}
static_assert(foldConstant(4 * 128 + 32) == 0x154442BD4u, "x^544 mod P");
static_assert(foldConstant(128 - 32) == 0x0CCAA009Eu, "x^96 mod P");

constexpr size_t kLanes = 8;                  // independent 16-byte accumulators
constexpr size_t kStride = kLanes * 16;       // bytes folded per loop step
constexpr size_t kClmulMinimum = 2 * kStride; // shorter inputs go to the table path

#define FALDRANE_CLMUL __attribute__((target("pclmul,sse4.1")))

FALDRANE_CLMUL inline __m128i foldBlock(__m128i block, __m128i constants, __m128i next) {
    __m128i high = _mm_clmulepi64_si128(block, constants, 0x00);
    __m128i low = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

FALDRANE_CLMUL inline __m128i load128(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

FALDRANE_CLMUL uint32_t crc32UpdateClmul(uint32_t crc, std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    size_t n = data.size();
    if (n < kClmulMinimum) return crc32UpdatePortable(crc, data);

    const __m128i acrossStride = _mm_set_epi64x(static_cast<long long>(foldConstant(kStride * 8 - 32)),
                                                static_cast<long long>(foldConstant(kStride * 8 + 32)));
    const __m128i acrossBlock =
        _mm_set_epi64x(static_cast<long long>(foldConstant(96)), static_cast<long long>(foldConstant(160)));

    // The running register goes into the first four message bytes; from there on the CRC is
    // the plain residue of the message.
    __m128i a0 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
    __m128i a1 = load128(p + 16), a2 = load128(p + 32), a3 = load128(p + 48);
    __m128i a4 = load128(p + 64), a5 = load128(p + 80), a6 = load128(p + 96), a7 = load128(p + 112);
    p += kStride;
    n -= kStride;
    while (n >= kStride) {
        a0 = foldBlock(a0, acrossStride, load128(p));
        a1 = foldBlock(a1, acrossStride, load128(p + 16));
        a2 = foldBlock(a2, acrossStride, load128(p + 32));
        a3 = foldBlock(a3, acrossStride, load128(p + 48));
        a4 = foldBlock(a4, acrossStride, load128(p + 64));
        a5 = foldBlock(a5, acrossStride, load128(p + 80));
        a6 = foldBlock(a6, acrossStride, load128(p + 96));
        a7 = foldBlock(a7, acrossStride, load128(p + 112));
        p += kStride;
        n -= kStride;
    }
    // Eight accumulators into one, then the remaining whole blocks.
    __m128i acc = foldBlock(a0, acrossBlock, a1);
    acc = foldBlock(acc, acrossBlock, a2);
    acc = foldBlock(acc, acrossBlock, a3);
    acc = foldBlock(acc, acrossBlock, a4);
    acc = foldBlock(acc, acrossBlock, a5);
    acc = foldBlock(acc, acrossBlock, a6);
    acc = foldBlock(acc, acrossBlock, a7);
    while (n >= 16) {
        acc = foldBlock(acc, acrossBlock, load128(p));
        p += 16;
        n -= 16;
    }
    // The last 16 to 31 bytes have the residue of the whole message: run them through the
    // tables from a zero register (the preset went in with the first bytes).
    alignas(16) uint8_t rest[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), acc);
    std::memcpy(rest + 16, p, n);
    return crc32UpdatePortable(0xFFFFFFFFu, std::span<const uint8_t>(rest, 16 + n));
}

#undef FALDRANE_CLMUL

#if !defined(_WIN32)
// The same folding on 256-bit registers (VPCLMULQDQ): every register carries two blocks, both
// folded by one instruction pair. Not on Windows, where GCC cannot align the stack slots of
// spilled 256-bit registers.
#define FALDRANE_VCLMUL __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

constexpr size_t kWideLanes = 8;                // 256-bit accumulators
constexpr size_t kWideStride = kWideLanes * 32; // bytes folded per loop step
constexpr size_t kWideMinimum = 2 * kWideStride;

FALDRANE_VCLMUL inline __m256i foldWide(__m256i block, __m256i constants, __m256i next) {
    __m256i high = _mm256_clmulepi64_epi128(block, constants, 0x00);
    __m256i low = _mm256_clmulepi64_epi128(block, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

FALDRANE_VCLMUL inline __m256i load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

FALDRANE_VCLMUL uint32_t crc32UpdateVclmul(uint32_t crc, std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    size_t n = data.size();
    if (n < kWideMinimum) return crc32UpdateClmul(crc, data);

    const __m256i acrossStride =
        _mm256_set_epi64x(static_cast<long long>(foldConstant(kWideStride * 8 - 32)),
                          static_cast<long long>(foldConstant(kWideStride * 8 + 32)),
                          static_cast<long long>(foldConstant(kWideStride * 8 - 32)),
                          static_cast<long long>(foldConstant(kWideStride * 8 + 32)));
    const __m128i acrossBlock =
        _mm_set_epi64x(static_cast<long long>(foldConstant(96)), static_cast<long long>(foldConstant(160)));

    __m256i a[kWideLanes];
    for (size_t i = 0; i < kWideLanes; ++i)
        a[i] = load256(p + 32 * i);
    a[0] = _mm256_xor_si256(a[0], _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    p += kWideStride;
    n -= kWideStride;
    while (n >= kWideStride) {
#pragma GCC unroll 8
        for (size_t i = 0; i < kWideLanes; ++i)
            a[i] = foldWide(a[i], acrossStride, load256(p + 32 * i));
        p += kWideStride;
        n -= kWideStride;
    }
    // Sixteen blocks, in message order, into one.
    __m128i acc = _mm256_castsi256_si128(a[0]);
    acc = foldBlock(acc, acrossBlock, _mm256_extracti128_si256(a[0], 1));
    for (size_t i = 1; i < kWideLanes; ++i) {
        acc = foldBlock(acc, acrossBlock, _mm256_castsi256_si128(a[i]));
        acc = foldBlock(acc, acrossBlock, _mm256_extracti128_si256(a[i], 1));
    }
    while (n >= 16) {
        acc = foldBlock(acc, acrossBlock, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        n -= 16;
    }
    alignas(16) uint8_t rest[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), acc);
    std::memcpy(rest + 16, p, n);
    return crc32UpdatePortable(0xFFFFFFFFu, std::span<const uint8_t>(rest, 16 + n));
}

#undef FALDRANE_VCLMUL

bool cpuHasWideClmul() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("pclmul");
}
#endif

bool cpuHasClmul() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#elif defined(__aarch64__)

#if defined(__clang__)
#define FALDRANE_ARM_CRC __attribute__((target("crc")))
#else
#define FALDRANE_ARM_CRC __attribute__((target("+crc")))
#endif

// The CRC32X/CRC32B instructions compute this very CRC (reflected 0x04C11DB7) on the register
// without the preset and final complement.
FALDRANE_ARM_CRC uint32_t crc32UpdateArm(uint32_t crc, std::span<const uint8_t> data) {
    const uint8_t* p = data.data();
    size_t n = data.size();
    uint32_t c = ~crc;
    for (; n >= 32; p += 32, n -= 32) {
        uint64_t w[4];
        std::memcpy(w, p, sizeof w);
        c = __crc32d(c, w[0]);
        c = __crc32d(c, w[1]);
        c = __crc32d(c, w[2]);
        c = __crc32d(c, w[3]);
    }
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        c = __crc32d(c, w);
    }
    for (; n > 0; ++p, --n)
        c = __crc32b(c, *p);
    return ~c;
}

#undef FALDRANE_ARM_CRC

bool cpuHasArmCrc() {
#if defined(__ARM_FEATURE_CRC32) || defined(__APPLE__)
    return true;
#elif defined(__linux__)
    return (getauxval(AT_HWCAP) & HWCAP_CRC32) != 0;
#else
    return false;
#endif
}

#endif

} // namespace

std::vector<Crc32Path> crc32AvailablePaths() {
    std::vector<Crc32Path> paths;
#if defined(__x86_64__)
#if !defined(_WIN32)
    if (cpuHasWideClmul()) paths.push_back({"vpclmulqdq", crc32UpdateVclmul});
#endif
    if (cpuHasClmul()) paths.push_back({"pclmul", crc32UpdateClmul});
#elif defined(__aarch64__)
    if (cpuHasArmCrc()) paths.push_back({"armv8-crc", crc32UpdateArm});
#endif
    paths.push_back({"portable", crc32UpdatePortable});
    return paths;
}

} // namespace faldrane
