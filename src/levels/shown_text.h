// Names, descriptions and lines that kbm repeats to a terminal come from files anyone may have
// written: shown as text, never as the terminal's commands.
#pragma once
#include <string>
#include <string_view>

namespace levels {

// Control characters escaped C-style (\0 \b \t \n \r \e, others \xHH, DEL \x7F), C1 controls as
// \xHH when raw and \u00HH when written in UTF-8, bytes that are no UTF-8 as \xHH, a backslash
// doubled; other text as it is. Longer than 80 characters after escaping, it is cut with "..." and
// its whole length said.
std::string ShownText(std::string_view text);
// The same escaping, never cut.
std::string EscapedText(std::string_view text);
// A JSON string, quotes included: control characters and every byte that is no UTF-8 as \u00XX.
std::string JsonString(std::string_view text);

}  // namespace levels
