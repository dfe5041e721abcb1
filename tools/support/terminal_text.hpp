// Showing text from a catalogue on a terminal: never raw control sequences, never unbounded.
//
// Names, AE titles, addresses and URLs come from files anyone may have written. Printed raw,
// ESC/OSC sequences retitle or repaint the terminal and NUL or invalid UTF-8 garble it; one
// huge name would pad every row of a table to its width.
//
//   escapeForTerminal("evil\x1b]0;x\x07")   // "evil\x1b]0;x\x07" as visible backslash escapes
//   displayWidth("東京")                     // 4
//   terminalCell("Main archive", 8)         // "Main ar…"
//   maskUrlPassword("https://u:pw@h/wado")   // "https://u:***@h/wado"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telvor::tool {

// `text` with everything a terminal would act on shown as a visible escape: ASCII control
// characters and DEL as "\xHH" (NUL as "\x00"), each byte of invalid UTF-8 as "\xHH", and
// C1 controls, line and paragraph separators and bidirectional formatting characters as
// "\uHHHH". Everything else, printable Unicode included, is kept as it is.
std::string escapeForTerminal(std::string_view text);

// The columns a terminal gives escapeForTerminal(text) (for escaped text, the text itself):
// wide characters count two, combining marks none (utf8proc's widths), an escape its length.
std::size_t displayWidth(std::string_view text);

// `text` escaped as escapeForTerminal does and cut to at most `maxWidth` columns, ending in
// "…" when it was cut. Reads only as much of `text` as it shows, so a huge text costs
// nothing more than a short one. `maxWidth` 0 gives "".
std::string terminalCell(std::string_view text, std::size_t maxWidth);

// `url` with the password of embedded credentials replaced by "***"
// ("https://user:***@host/path"); anything else unchanged.
std::string maskUrlPassword(std::string_view url);

}  // namespace telvor::tool
