// The --json output of the reading commands, in the one schema docs/json.md describes.
#pragma once

#include "core/game_entry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace faldrane::cli {

// Objects keep their keys in the order they were added, so the output reads as documented.
using Json = nlohmann::ordered_json;

// A text of the system's 8-bit code page (titles, paths) as a JSON string: kept as it is when
// it is valid UTF-8, otherwise each byte read as Latin-1, so that every byte survives.
Json jsonText(std::string_view bytes);

// The flag word: "word" and each meaning by name.
Json jsonFlags(uint32_t flags);

// A settings block as the database holds it: crc, title, flags, setting words, autoscroll
// (scale in percent) and whether it carries a patch text.
Json jsonSettings(const GameSettings& settings);

// The document as printed: two-space indents, ending with a newline.
std::string jsonDocument(const Json& document);

// The document jsonDocument gives for the object `head` with the array `key` added as its last
// field, handed to write piece by piece as the array's items are added, so that a document of
// any length takes the memory of one item.
class JsonArrayStream {
  public:
    JsonArrayStream(const Json& head, std::string_view key, std::function<void(std::string_view)> write);
    void add(const Json& item);
    void finish(); // closes the array and the document
    JsonArrayStream(const JsonArrayStream&) = delete;
    JsonArrayStream& operator=(const JsonArrayStream&) = delete;

  private:
    std::function<void(std::string_view)> m_write;
    size_t m_items = 0;
};

} // namespace faldrane::cli
