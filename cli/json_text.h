// A small writer of indented JSON text, enough for the commands' --json output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::cli {

class JsonText {
  public:
    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    JsonText& key(std::string_view name); // the next value belongs to this key

    JsonText& value(std::string_view text);
    JsonText& value(const char* text) { return value(std::string_view(text)); }
    JsonText& value(uint64_t number);
    JsonText& value(uint32_t number) { return value(uint64_t{number}); }
    JsonText& value(int64_t number);
    JsonText& value(int32_t number) { return value(int64_t{number}); }
    JsonText& value(bool flag);
    JsonText& null();

    // The text so far, ending with a newline once the outermost value is closed.
    const std::string& text() const { return m_text; }

    // A JSON string literal. The 8-bit text is read as Latin-1, so every byte survives as a
    // code point; control characters are escaped.
    static std::string quote(std::string_view text);

  private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void newline();

    std::string m_text;
    std::vector<bool> m_hasItems; // per open bracket: whether it holds an item yet
    bool m_afterKey = false;
};

} // namespace faldrane::cli
