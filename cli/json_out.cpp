/*
 * Turns flags, settings and title bytes into JSON values and prints documents, whole or as a
 * stream. Text goes through jsonText first, because the JSON library throws when it dumps a string
 * that is not UTF-8. JsonArrayStream writes the same layout as jsonDocument in pieces: the
 * constructor opens the object and the array, add writes one item, and finish must come last to
 * close both.
 */
#include "json_out.h"

namespace faldrane::cli {

namespace {

bool isUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the sequence's length; 0 marks a byte that can't start
        // one, such as the continuation byte 0x80.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        // Keeps the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and 0x07
        // for 4.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by length: 0xC0 0x80 decodes to 0, below the 0x80 a two-byte form must
        // reach, and is refused.
        if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

} // namespace

Json jsonText(std::string_view bytes) {
    if (isUtf8(bytes)) return std::string(bytes);
    std::string text;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            text += c;
        } else {
            // Latin-1 0xE9 becomes the two bytes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (u >> 6));
            text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return text;
}

Json jsonFlags(uint32_t flags) {
    return Json{{"word", flags},
                {"mode21", (flags & FLAG_MODE21) != 0},
                {"pal", (flags & FLAG_PAL) != 0},
                {"sram", (flags & FLAG_SRAM) != 0},
                {"difference", (flags & FLAG_DIFFERENCE) != 0},
                {"sixteenBit", (flags & FLAG_16BIT) != 0},
                {"moreSettings", moreSettings(flags)}};
}

Json jsonSettings(const GameSettings& s) {
    return Json{{"crc", s.crc},
                {"title", jsonText(s.titleText())},
                {"flags", jsonFlags(s.flags)},
                {"extraSettings", s.extraSettings},
                {"scrollAddress", s.scrollAddress},
                {"scrollAddress2", s.scrollAddress2},
                {"scrollScale", s.scrollScale},
                {"scrollOffset", s.scrollOffset},
                {"patched", s.patchText != nullptr}};
}

std::string jsonDocument(const Json& document) {
    return document.dump(2) + "\n";
}

namespace {

// A value's dump as it stands at a depth of `indent` spaces: every line after its first indented.
std::string dumpAt(const Json& value, std::string_view indent) {
    std::string text = value.dump(2);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        // A line break inside a string is dumped as an escape, so a raw one here is always layout.
        if (c == '\n') out += indent;
    }
    return out;
}

} // namespace

JsonArrayStream::JsonArrayStream(const Json& head, std::string_view key,
                                 std::function<void(std::string_view)> write)
    : m_write(std::move(write)) {
    std::string text = "{\n";
    for (const auto& [name, value] : head.items())
        text += "  " + Json(name).dump() + ": " + dumpAt(value, "  ") + ",\n";
    text += "  " + Json(std::string(key)).dump() + ": [";
    m_write(text);
}

void JsonArrayStream::add(const Json& item) {
    // The comma goes before each item but the first, so no item needs to know whether another
    // follows.
    m_write((m_items++ == 0 ? "\n    " : ",\n    ") + dumpAt(item, "    "));
}

void JsonArrayStream::finish() {
    // An empty array closes on its own line as "[]", as dump writes it.
    m_write(m_items == 0 ? "]\n}\n" : "\n  ]\n}\n");
}

} // namespace faldrane::cli
