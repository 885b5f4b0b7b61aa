// The one row codec of the layout files: what a stored row holds (and why it does not decode), the
// shapes Modify offers, the row in the typed form of export text and back, and the stored text of a
// row's shapes. (Row entry builds the row the user types by its own steps, into EncodedRow.)
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "levels/layout_file.h"

namespace levels {

// Why a stored row does not decode, the first fault from the left.
enum class RowFault : uint8_t {
    None,
    Length,          // the length byte is not an even number from 8 to 14
    NotColour,       // a pair that is no colour code: not two digits reading 00-15 or 21-35
    BlackRectangle,  // the pair 20
    Cells,           // the shapes fill fewer or more than 7 cells
};

struct Shape {
    uint8_t colour = 0;  // 0-15
    uint8_t cells = 1;   // 1 a square, 2 a rectangle
};

struct DecodedRow {
    RowFault fault = RowFault::None;
    int length = 0;      // the length byte
    int pair = 0;        // NotColour, BlackRectangle: the pair's place, from 1
    std::string text;    // the row text as stored (at most 14 bytes; the length byte's worth where it is sane)
    int cells = 0;       // Cells: how many the shapes fill
    // The shapes before the first pair that is no shape, within the length byte (at most 14 bytes),
    // also where the length byte is wrong.
    std::vector<Shape> shapes;

    bool Ok() const { return fault == RowFault::None; }
};
DecodedRow DecodeRow(const LayoutRow& row);

// A stored row in the user's terms, as Modify offers it: two capitals per shape and one shape letter
// each, for the shapes that can be read, until they fill 7 cells; so a damaged row gives what could
// be read and never more than one record.
struct OfferedRow {
    std::string codes;   // at most 14 characters
    std::string shapes;  // at most 7
};
OfferedRow OfferedShapes(const LayoutRow& row);

// Stored bytes as a message shows them: printable ASCII as it is; quotes, backslashes and the rest
// as \xHH.
std::string Printable(std::string_view bytes);
// One line for the user: why the row does not decode ("" for a row that does).
std::string DescribeFault(const DecodedRow& row);

// The two-letter code of a PC colour ("BK" ... "WH").
const char* ColourCode(int colour);
// The stored text of a row of shapes: "00212223".
std::string EncodeShapes(const std::vector<Shape>& shapes);

// A board row as seven cells: each cell's colour and whether it starts its shape.
struct BoardCell {
    uint8_t colour = 0;
    bool first = true;   // false for the right half of a rectangle
};
struct BoardRow {
    BoardCell cells[7];
};
BoardRow CellsOf(const DecodedRow& row);  // only for a row that decodes

// The typed form of export text. A stored row as typed ("BKBLGRCY SRRR"); empty when the bytes are
// not exactly what typing it would store, which then only a raw line can carry.
std::string RowText(std::string_view record);
// The 15 stored bytes of a typed row; empty, with the reason in `why`, when it is no valid row.
std::string RowRecord(std::string_view text, std::string& why);
// "raw " and the bytes in hex.
std::string RawRowText(std::string_view bytes);
// The first three words of a line (no line of export text has more).
std::vector<std::string_view> Words(std::string_view line);

}  // namespace levels
