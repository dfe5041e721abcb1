#include "support/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace telvor::tool {
namespace {

struct Escaped {
  const char* name;
  std::string text;
  std::string shown;
};

TEST(TerminalText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  const Escaped cases[] = {
      {"plain", "Main archive", "Main archive"},
      {"printable ascii edges", " !}~", " !}~"},
      {"del among printables", "ab\x7f" "c", "ab\\x7fc"},
      {"unit separator", "a\x1f", "a\\x1f"},
      {"osc title", "a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},
      {"csi", "\x1b[2J", "\\x1b[2J"},
      {"nul", std::string("a\0b", 3), "a\\x00b"},
      {"tab newline del", "\t\n\x7f", "\\x09\\x0a\\x7f"},
      {"c1 control", "a\xc2\x9b" "b", "a\\u009bb"},
      {"bidi override", "abc\xe2\x80\xae", "abc\\u202e"},
      {"line separator", "a\xe2\x80\xa8", "a\\u2028"},
      {"lone continuation", "a\x80z", "a\\x80z"},
      {"cut sequence", "a\xc3", "a\\xc3"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond unicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"printable unicode", "Kardiologie Zürich 東京 e\xcc\x81", "Kardiologie Zürich 東京 e\xcc\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(escapeForTerminal(c.text), c.shown) << c.name;
}

struct Cell {
  const char* name;
  std::string text;
  std::size_t maxWidth;
  std::string cell;
  std::size_t width;  // displayWidth of the cell
};

TEST(TerminalText, CellsAreCutToTheirDisplayWidth) {
  const Cell cases[] = {
      {"fits", "Main archive", 12, "Main archive", 12},
      {"cut", "Main archive", 8, "Main ar…", 8},
      {"wide characters count two", "東京大学病院", 7, "東京大…", 7},
      {"a wide character never straddles the edge", "東京大学", 6, "東京…", 5},
      {"combining marks count none", "e\xcc\x81" "e\xcc\x81" "e\xcc\x81", 3, "e\xcc\x81" "e\xcc\x81" "e\xcc\x81", 3},
      {"escapes count as shown", "\x1b[2J", 5, "\\x1b…", 5},
      {"width one", "ab", 1, "…", 1},
      {"width zero", "ab", 0, "", 0},
      {"empty", "", 4, "", 0},
  };
  for (const auto& c : cases) {
    const auto cell = terminalCell(c.text, c.maxWidth);
    EXPECT_EQ(cell, c.cell) << c.name;
    EXPECT_EQ(displayWidth(cell), c.width) << c.name;
  }
}

TEST(TerminalText, MasksOnlyThePasswordOfEmbeddedCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:secret@wado.example.org/wado", "https://user:***@wado.example.org/wado"},
      {"http://u:p@ss@host:8080/a?b=c", "http://u:***@host:8080/a?b=c"},
      {"https://user@host/wado", "https://user@host/wado"},
      {"https://host:443/wado/user:x@y", "https://host:443/wado/user:x@y"},
      {"https://host/wado", "https://host/wado"},
      {"user:secret@host", "user:secret@host"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(maskUrlPassword(url), shown) << url;
}

}  // namespace
}  // namespace telvor::tool
