// Titles for new games made from file names as collections name them: "Big Quest (U) [!].sfc".
#pragma once

#include <string>
#include <string_view>

namespace faldrane {

// How a game that the database does not know gets its title from its file name.
enum class TitleRule {
    FileName, // titleFromFileName: the name as it is
    Clean,    // cleanTitleFromFileName
};

// The file name without its dump tags (groups in parentheses or brackets, with the separators
// around them) and with the letters the handheld's font cannot show turned into plain ASCII
// (UTF-8 or Latin-1 "é" -> "e", "Ü" -> "U", "ß" -> "ss"; other such characters dropped), then
// made a title by titleFromFileName. A name that cleaning would empty keeps the plain rule.
std::string cleanTitleFromFileName(std::string_view fileName);

// The title the rule gives.
std::string titleForNewGame(std::string_view fileName, TitleRule rule);

// What a title sorts by: the letters a reader sees. Every character that has a plain ASCII
// spelling (UTF-8 or Latin-1 "É" -> "e", "ß" -> "ss") takes it, A-Z are folded to a-z, and
// characters without one (Japanese, symbols) keep their bytes, which sort after every letter.
// A title in plain ASCII is its own key, folded.
std::string readerSortKey(std::string_view title);

} // namespace faldrane
