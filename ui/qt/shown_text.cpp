/*
 * Turns bytes into displayable text and an edited text back into bytes. showBytes builds the text
 * together with a map from each UTF-16 unit to its source offset. editedBytes repeats that step
 * for the original, finds the unchanged front and back, copies their bytes through the map and
 * encodes just the middle. The comparison therefore needs an edit field that was filled from
 * showBytes of the same original bytes.
 */
#include "shown_text.h"

#include <algorithm>

namespace faldrane::ui::qt {

namespace {

// The length of the valid UTF-8 sequence at bytes[at], or 0.
size_t utf8Length(std::string_view bytes, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                                                   : 0;
    // A byte below 0x80 would also give 0 here; showBytes handles those before it calls.
    if (length == 0 || at + length > bytes.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and values past Unicode.
    unsigned char second = byte(at + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

// Pieces of bytes, each one character, in order.
using Pieces = std::vector<std::string>;

void addShownPieces(const ShownText& shown, std::string_view bytes, qsizetype from, qsizetype to,
                    Pieces& out) {
    for (qsizetype i = from; i < to; ++i) {
        size_t start = shown.byteAt[static_cast<size_t>(i)];
        if (i > from && start == shown.byteAt[static_cast<size_t>(i - 1)]) continue; // a pair's second half
        size_t end = start;
        // Units of one surrogate pair share an offset, so the end is the next differing entry. The
        // closing entry of byteAt serves the last character.
        for (qsizetype j = i + 1; j <= shown.text.size(); ++j)
            if ((end = shown.byteAt[static_cast<size_t>(j)]) != start) break;
        out.emplace_back(bytes.substr(start, end - start));
    }
}

} // namespace

ShownText showBytes(std::string_view bytes) {
    ShownText shown;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : utf8Length(bytes, at);
        QString piece = length == 0 ? QString(QChar(static_cast<unsigned char>(bytes[at])))
                                    : QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
        for (qsizetype i = 0; i < piece.size(); ++i)
            shown.byteAt.push_back(at);
        shown.text += piece;
        at += length == 0 ? 1 : length;
    }
    shown.byteAt.push_back(bytes.size());
    return shown;
}

std::string editedBytes(std::string_view original, const QString& edited, size_t maxBytes) {
    ShownText shown = showBytes(original);
    const QString& before = shown.text;
    if (edited == before) return std::string(original);
    // The unchanged characters in front and behind; never half a surrogate pair.
    qsizetype front = 0;
    qsizetype most = std::min(before.size(), edited.size());
    while (front < most && before[front] == edited[front])
        ++front;
    while (front > 0 && before[front].isLowSurrogate())
        --front;
    qsizetype back = 0;
    // The limit most - front keeps the two parts from overlapping: "aa" edited to "aaa" gives
    // front 2, back 0 and one typed "a".
    while (back < most - front && before[before.size() - 1 - back] == edited[edited.size() - 1 - back])
        ++back;
    while (back > 0 && before[before.size() - back].isLowSurrogate())
        --back;

    Pieces pieces;
    addShownPieces(shown, original, 0, front, pieces);
    QString typed = edited.mid(front, edited.size() - front - back);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // A surrogate pair is converted as one piece, since half of it has no UTF-8 form.
        qsizetype n = typed[i].isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
        pieces.push_back(typed.mid(i, n).toUtf8().toStdString());
        i += n - 1;
    }
    addShownPieces(shown, original, before.size() - back, before.size(), pieces);

    std::string bytes;
    for (const std::string& piece : pieces) {
        // The first piece that does not fit ends the result, even if a later one would: with
        // maxBytes 4, "abc" and a two-byte character leave "abc".
        if (bytes.size() + piece.size() > maxBytes) break;
        bytes += piece;
    }
    return bytes;
}

} // namespace faldrane::ui::qt
