// Texts of the dialog logic are bytes; Qt's widgets show characters. These keep the bytes that
// nobody edits exactly as they were.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace faldrane::ui::qt {

// The characters that show bytes: valid UTF-8 as its characters, every other byte as the
// Latin-1 character of that value, so that nothing is lost from sight. byteAt[i] is the offset
// of the bytes that text[i] shows (both halves of a surrogate pair share one), byteAt[size] the
// length of the bytes.
struct ShownText {
    QString text;
    std::vector<size_t> byteAt;
};
ShownText showBytes(std::string_view bytes);

// The bytes of an edit that showed `original` and now holds `edited`: the characters in front
// of and behind the typed part keep their bytes, the typed part becomes UTF-8. The result holds
// at most maxBytes bytes, cut only between characters.
std::string editedBytes(std::string_view original, const QString& edited, size_t maxBytes);

} // namespace faldrane::ui::qt
