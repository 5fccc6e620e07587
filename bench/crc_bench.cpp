// CRC-32 throughput on a 32 MiB buffer: ours beside zlib's crc32 and libdeflate_crc32. Every
// benchmark checks its value against the others'.
#include "bench_files.h"

#include "core/rom_probe.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>

namespace faldrane::bench {
namespace {

// Times four CRC-32 routines over one shared buffer. Each benchmark function wraps its routine in
// a lambda and hands it to runCrc, which runs the timed loop, compares the last value with
// expected() and reports the bytes processed. The buffer and the expected value are function-local
// statics, built on first use and then shared by the benchmarks.
constexpr size_t kBufferSize = size_t{32} << 20;

const std::vector<uint8_t>& buffer() {
    static const std::vector<uint8_t> bytes = randomBytes(kBufferSize, 1);
    return bytes;
}

// The value every implementation must give for the buffer (libdeflate's, as the outside one).
uint32_t expected() {
    static const uint32_t crc = libdeflate_crc32(0, buffer().data(), buffer().size());
    return crc;
}

// A plain byte-at-a-time table loop, the usual textbook CRC.
uint32_t byteTableCrc(uint32_t crc, const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            // Eight shifts, one per bit of the index: 0x80 reaches 1 after seven, and the eighth
            // gives table[0x80] = 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[b] = c;
        }
        return t;
    }();
    // Inverting here undoes the inversion on return, so a returned CRC can be passed back in to
    // continue; with n = 0 the CRC comes back unchanged.
    uint32_t c = ~crc;
    while (n-- > 0)
        c = table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

template <typename Crc> void runCrc(benchmark::State& state, Crc crc) {
    // Fetched before the loop so that filling the buffer on first use isn't timed.
    const std::vector<uint8_t>& data = buffer();
    uint32_t value = 0;
    for (auto _ : state) {
        value = crc(data);
        benchmark::DoNotOptimize(value);
    }
    if (value != expected()) state.SkipWithError("CRC differs from libdeflate_crc32");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void crcFaldrane(benchmark::State& state) {
    runCrc(state, [](const std::vector<uint8_t>& d) { return crc32Update(0, d); });
}

void crcZlib(benchmark::State& state) {
    runCrc(state, [](const std::vector<uint8_t>& d) {
        // zlib takes the length as uInt; 32 MiB (33,554,432) fits, but a buffer of 4 GiB or more
        // would be cut short.
        return static_cast<uint32_t>(::crc32(0, d.data(), static_cast<uInt>(d.size())));
    });
}

void crcLibdeflate(benchmark::State& state) {
    runCrc(state, [](const std::vector<uint8_t>& d) { return libdeflate_crc32(0, d.data(), d.size()); });
}

void crcByteTable(benchmark::State& state) {
    runCrc(state, [](const std::vector<uint8_t>& d) { return byteTableCrc(0, d.data(), d.size()); });
}

BENCHMARK(crcFaldrane)->Name("crc32/faldrane")->Unit(benchmark::kMillisecond);
BENCHMARK(crcZlib)->Name("crc32/zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(crcLibdeflate)->Name("crc32/libdeflate")->Unit(benchmark::kMillisecond);
BENCHMARK(crcByteTable)->Name("crc32/byte_table")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace faldrane::bench
