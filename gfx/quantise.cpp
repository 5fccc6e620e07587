/*
 * Reduces a picture to a small palette of BGR555 colours and an index per pixel. Pixels are first
 * counted in a histogram of BGR555 colours, so the palette search works on distinct colours with
 * counts instead of on single pixels. medianCut derives a starting palette by splitting that list
 * into boxes, and refine then moves the palette entries toward the colours nearest to them. Last,
 * each pixel gets an index through nearest, either directly with a cache per colour or with the
 * rounding error spread to its neighbours.
 */
#include "gfx/quantise.h"

#include "gfx/menu_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace faldrane::gfx {
namespace {

struct Entry {
    std::array<int, 3> rgb; // expanded 8-bit channels of a BGR555 colour
    uint32_t count;
};

struct Box {
    // Half-open: `end` is one past the last entry. The boxes together cover the entry list without
    // overlap, and splitting one sorts just its own range.
    size_t begin, end; // range of entries
};

// The round trip drops the precision BGR555 cannot hold, so the palette is compared in the colours
// that can really be stored.
Rgba reduce(Rgba c) {
    return fromBgr555(toBgr555(c));
}

// An empty box would give 0 - 255 = -255; medianCut skips boxes of fewer than two entries before
// asking.
int channelSpan(const std::vector<Entry>& entries, const Box& box, int axis) {
    int low = 255, high = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        low = std::min(low, entries[i].rgb[axis]);
        high = std::max(high, entries[i].rgb[axis]);
    }
    return high - low;
}

// Weighted by pixel count: a channel value of 0 seen 3 times and 80 seen once average to 20, not
// 40. The box must hold at least one entry, or the division is by zero.
std::array<double, 3> meanOf(const std::vector<Entry>& entries, const Box& box) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int a = 0; a < 3; ++a)
            sum[a] += double(entries[i].rgb[a]) * entries[i].count;
        weight += entries[i].count;
    }
    for (double& s : sum)
        s /= weight;
    return sum;
}

Rgba toColour(const std::array<double, 3>& c) {
    auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return reduce({clamp(c[0]), clamp(c[1]), clamp(c[2]), 255});
}

// The result is a squared, weighted distance, good for comparing but not a length. Its largest
// value, 9 x 255 x 255 = 585,225, fits an int easily.
int distance2(const std::array<int, 3>& a, const Rgba& b) {
    const int dr = a[0] - b.r, dg = a[1] - b.g, db = a[2] - b.b;
    // Weights close to the eye's sensitivity to red, green and blue.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

size_t nearest(const std::array<int, 3>& c, const std::vector<Rgba>& palette) {
    size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const int d = distance2(c, palette[i]);
        // The strict comparison gives ties to the lowest index, so of two equal palette entries
        // the later one is not chosen.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::vector<Rgba> medianCut(std::vector<Entry>& entries, size_t colours) {
    std::vector<Box> boxes{{0, entries.size()}};
    while (boxes.size() < colours) {
        // Split the box whose widest channel, weighted by its population, is largest.
        size_t pick = boxes.size();
        // Starting at 0 with a strict comparison means a box without any spread is not picked;
        // when no box qualifies, the loop ends with fewer colours than asked for.
        double pickScore = 0;
        int pickAxis = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            uint64_t population = 0;
            for (size_t i = boxes[b].begin; i < boxes[b].end; ++i)
                population += entries[i].count;
            for (int axis = 0; axis < 3; ++axis) {
                // The square root softens the pull of large populations: a span of 100 over 4
                // pixels scores 200, a span of 60 over 16 pixels scores 240 and is split first.
                const double score = channelSpan(entries, boxes[b], axis) * std::sqrt(double(population));
                if (score > pickScore) {
                    pickScore = score;
                    pick = b;
                    pickAxis = axis;
                }
            }
        }
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [&](const Entry& a, const Entry& b) { return a.rgb[pickAxis] < b.rgb[pickAxis]; });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += entries[i].count;
        uint64_t running = 0;
        size_t split = box.begin + 1;
        // Cuts where half of the pixels, not half of the entries, lie on the left. Counts 5, 1, 1,
        // 1 split after the first entry, as 5 x 2 >= 8. Stopping one short of the end keeps the
        // right side filled: counts 1, 1, 1, 5 split after the third.
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            running += entries[i].count;
            split = i + 1;
            if (running * 2 >= total) break;
        }
        boxes[pick] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    std::vector<Rgba> palette;
    for (const Box& box : boxes)
        palette.push_back(toColour(meanOf(entries, box)));
    return palette;
}

void refine(const std::vector<Entry>& entries, std::vector<Rgba>& palette, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        // One k-means round: all entries are assigned to the palette as it stands, and only then
        // are the colours moved, so the order of entries does not affect the assignment.
        std::vector<std::array<double, 3>> sums(palette.size(), {0, 0, 0});
        std::vector<double> weights(palette.size(), 0);
        for (const Entry& e : entries) {
            const size_t k = nearest(e.rgb, palette);
            for (int a = 0; a < 3; ++a)
                sums[k][a] += double(e.rgb[a]) * e.count;
            weights[k] += e.count;
        }
        for (size_t k = 0; k < palette.size(); ++k) {
            // An entry that attracted no colour keeps its old value, which also avoids dividing by
            // zero.
            if (weights[k] == 0) continue;
            for (double& s : sums[k])
                s /= weights[k];
            palette[k] = toColour(sums[k]);
        }
    }
}

} // namespace

// Indexes are stored as bytes, so `colours` must not exceed 256.
QuantisedPicture quantisePicture(std::span<const Rgba> pixels, uint32_t width, uint32_t height,
                                 size_t colours, bool dither) {
    // One counter for each of the 2^15 = 32,768 BGR555 values.
    std::vector<uint32_t> histogram(32768, 0);
    for (const Rgba& p : pixels)
        ++histogram[toBgr555(p)];
    std::vector<Entry> entries;
    for (uint32_t c = 0; c < histogram.size(); ++c) {
        if (histogram[c] == 0) continue;
        const Rgba e = fromBgr555(static_cast<uint16_t>(c));
        entries.push_back({{e.r, e.g, e.b}, histogram[c]});
    }
    QuantisedPicture out;
    out.palette = medianCut(entries, colours);
    refine(entries, out.palette, 4);
    // Refinement can make two entries equal; that is harmless, only wasteful.

    out.indexes.resize(pixels.size());
    if (!dither) {
        // Equal BGR555 colours share one search; -1 marks a colour not looked up yet.
        std::vector<int16_t> cache(32768, -1);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint16_t key = toBgr555(pixels[i]);
            if (cache[key] < 0) {
                const Rgba e = fromBgr555(key);
                cache[key] = static_cast<int16_t>(nearest({e.r, e.g, e.b}, out.palette));
            }
            out.indexes[i] = static_cast<uint8_t>(cache[key]);
        }
        return out;
    }
    // Floyd-Steinberg, left to right on every row, the error carried in two row buffers.
    std::vector<std::array<float, 3>> current(width + 2, {0, 0, 0}), next(width + 2, {0, 0, 0});
    for (uint32_t y = 0; y < height; ++y) {
        // After the swap `next` holds the finished row's errors, which must be cleared before new
        // ones are added.
        std::fill(next.begin(), next.end(), std::array<float, 3>{0, 0, 0});
        for (uint32_t x = 0; x < width; ++x) {
            const Rgba& p = pixels[size_t{y} * width + x];
            std::array<int, 3> wanted;
            const int source[3] = {p.r, p.g, p.b};
            for (int a = 0; a < 3; ++a) {
                // Cell x + 1 belongs to pixel x; the extra cell at either end takes the error
                // pushed past the edges, so no border tests are needed. Clamping keeps the carried
                // error from building up without limit: 250 plus a carried 12 is searched as 255.
                wanted[a] = std::clamp(static_cast<int>(std::lround(source[a] + current[x + 1][a])), 0, 255);
            }
            const size_t k = nearest(wanted, out.palette);
            out.indexes[size_t{y} * width + x] = static_cast<uint8_t>(k);
            const int got[3] = {out.palette[k].r, out.palette[k].g, out.palette[k].b};
            for (int a = 0; a < 3; ++a) {
                const float error = static_cast<float>(wanted[a] - got[a]);
                // An error of 16 sends 7 to the right, 3 below left, 5 straight below and 1 below
                // right, which adds up to the full 16.
                current[x + 2][a] += error * 7 / 16;
                next[x][a] += error * 3 / 16;
                next[x + 1][a] += error * 5 / 16;
                next[x + 2][a] += error * 1 / 16;
            }
        }
        std::swap(current, next);
    }
    return out;
}

} // namespace faldrane::gfx
