// The text form of a set's two layout files, for `kbm export` and `kbm import`: one line per row,
// the colours and shapes as they are typed at the row prompts, so that a set kept in version
// control shows its changes as a readable diff.
//
//   kbm layouts 1          the form's name and version, the first line
//   start                  the starting positions follow (end: the finishing positions)
//   level 1                seven rows follow
//   BKBLGRCY SRRR          colour codes, a blank, one shape letter per code (S square, R rectangle)
//   raw 0e3030...          a row kept byte for byte as 30 hex digits (export --raw)
//   after                  whole or partial rows after the last complete level follow
//
// Blank lines and lines starting with '#' are ignored by import; export writes none.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "levels/row_codec.h"

namespace batch {

inline constexpr char LayoutTextFirstLine[] = "kbm layouts 1";

// A row's typed form and back (RowText, RowRecord, RawRowText) are the row codec's.
using levels::RawRowText;
using levels::RowRecord;
using levels::RowText;

// One layout file's bytes as the lines of a section, after its `start`, `end` or `layout` line.
// A row of a level that does not decode is written raw when `raw` is set; otherwise it is reported
// in `damaged` (its record number from 0) and the text is not usable. Other bytes that no typed row
// gives back (filler that is not blanks, records after the last level) are always written raw.
struct SectionText {
    std::string text;
    std::vector<long> damaged;  // record numbers of rows that need --raw
};
SectionText LayoutSectionText(const std::string& bytes, bool raw);

// The text of a whole set: the first line, then the starting and the finishing positions.
std::string SetLayoutText(const std::string& startText, const std::string& endText);

// The lines of a text one at a time, without their line ends ("\n" or "\r\n"); a last line needs
// none. `number` counts them from 1.
struct LineReader {
    std::string_view text;
    std::size_t at = 0;
    long number = 0;
    bool Next(std::string_view& line);
};

// How many bad lines import tells, at most, before it only counts them.
constexpr std::size_t MostErrorsTold = 50;

// What import reads back: the two files' bytes, or the bad lines as "NAME:LINE: text".
struct ParsedLayouts {
    std::string start, end;
    std::vector<std::string> errors;
    long startLevels = 0, endLevels = 0;
    long firstLevelPastLast = 0;  // the line of the first "level 100", 0 when there is none
    long lastLine = 0;
};
ParsedLayouts ParseLayoutText(std::string_view text, const std::string& name);

}  // namespace batch
