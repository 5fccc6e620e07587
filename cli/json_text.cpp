/*
 * Builds indented JSON in one string through chained calls. Brackets, keys and values all pass
 * through beforeValue, which sets the comma and line break that the innermost open bracket needs.
 * The caller must pair each begin with its matching end and follow each key with one value, since
 * nothing here checks it.
 */
#include "json_text.h"

#include <cstdio>

namespace faldrane::cli {

std::string JsonText::quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else if (u < 0x80) {
                out += c;
            } else { // Latin-1 code point as UTF-8
                // Two bytes are enough, as u is at most 0xFF.
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
    }
    out += '"';
    return out;
}

void JsonText::newline() {
    m_text += '\n';
    // Two spaces for each bracket still open.
    m_text.append(m_hasItems.size() * 2, ' ');
}

void JsonText::beforeValue() {
    // A value after its key stays on the key's line; the key itself has already written the comma
    // and counted as the item.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back()) m_text += ',';
        m_hasItems.back() = true;
        newline();
    }
}

void JsonText::open(char bracket) {
    beforeValue();
    m_text += bracket;
    // Pushed after beforeValue, so that the bracket counts as an item of its parent and stands at
    // the parent's indent.
    m_hasItems.push_back(false);
}

void JsonText::close(char bracket) {
    bool hadItems = !m_hasItems.empty() && m_hasItems.back();
    // Popped before the line break, so that the closing bracket lines up with the line that opened
    // it. Without items there is no break, which gives "{}" or "[]".
    if (!m_hasItems.empty()) m_hasItems.pop_back();
    if (hadItems) newline();
    m_text += bracket;
    if (m_hasItems.empty()) m_text += '\n';
}

JsonText& JsonText::beginObject() {
    open('{');
    return *this;
}
JsonText& JsonText::endObject() {
    close('}');
    return *this;
}
JsonText& JsonText::beginArray() {
    open('[');
    return *this;
}
JsonText& JsonText::endArray() {
    close(']');
    return *this;
}

JsonText& JsonText::key(std::string_view name) {
    beforeValue();
    m_text += quote(name);
    m_text += ": ";
    m_afterKey = true;
    return *this;
}

JsonText& JsonText::value(std::string_view text) {
    beforeValue();
    m_text += quote(text);
    return *this;
}

JsonText& JsonText::value(uint64_t number) {
    beforeValue();
    m_text += std::to_string(number);
    return *this;
}

JsonText& JsonText::value(int64_t number) {
    beforeValue();
    m_text += std::to_string(number);
    return *this;
}

JsonText& JsonText::value(bool flag) {
    beforeValue();
    m_text += flag ? "true" : "false";
    return *this;
}

JsonText& JsonText::null() {
    beforeValue();
    m_text += "null";
    return *this;
}

} // namespace faldrane::cli
