// The one row codec: a stored row decoded (with the reason it does not decode), as Modify offers it,
// as kbm check tells it, in the typed form of export text and back, and encoded from its shapes.
#include "levels/row_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "levels/row_entry.h"
#include "levels/shown_text.h"

namespace levels {

namespace {

constexpr int RecordSize = LayoutRowSize;
// The record less its length byte: 14 characters, room for seven two-digit pairs.
constexpr int TextSize = RecordSize - 1;

// Stops before entry 16 of ColourCodes, the blank pair, which is no colour here. The match is
// exact, so the letters must already be capitals.
int CodeNumber(char first, char second) {
    for (int colour = 0; colour < 16; ++colour)
        if (ColourCodes[colour][0] == first && ColourCodes[colour][1] == second) return colour;
    return -1;
}

// The bytes are taken as unsigned char, since a negative char from 0x80 up would index before the
// digits.
std::string Hex(std::string_view bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += Digits[c >> 4];
        text += Digits[c & 15];
    }
    return text;
}

}  // namespace

// The first three words of a line: no line of the form has more, and a line of a million words
// costs no more than one of three.
std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the line and last no longer than its storage. Three are enough for
    // a caller that wants two to notice a surplus.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size() && words.size() < 3) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t from = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of the line leave an empty stretch, which is no word.
        if (i > from) words.push_back(line.substr(from, i - from));
    }
    return words;
}

// The mask keeps the index within the sixteen colours.
const char* ColourCode(int colour) { return ColourCodes[colour & 15]; }

// Reads pairs from the left up to the first bad one, then judges the row as a whole. For
// "00212223" the shapes are a black square and three rectangles, 1 + 2 + 2 + 2 = 7 cells.
DecodedRow DecodeRow(const LayoutRow& row) {
    DecodedRow d;
    d.length = row.length;
    // A length byte beyond the text, say 200, must not lead the reading past its 14 bytes.
    const int shown = std::min<int>(row.length, sizeof row.text);
    d.text.assign(row.text, static_cast<std::size_t>(shown));
    // Seven cells take at least four shapes (three rectangles and a square) and at most seven,
    // hence 8 to 14 characters.
    const bool lengthOk = row.length >= 8 && row.length <= 14 && row.length % 2 == 0;
    // The shapes as far as they can be read, whatever the length byte says: Modify offers them.
    for (int i = 0; i < shown / 2; ++i) {
        const char a = row.text[2 * i], b = row.text[2 * i + 1];
        const bool digits = std::isdigit(static_cast<unsigned char>(a)) && std::isdigit(static_cast<unsigned char>(b));
        // Anything but two digits becomes -1, which falls outside both colour ranges below.
        const int v = digits ? (a - '0') * 10 + (b - '0') : -1;
        if (v == 20 || (!(v >= 0 && v <= 15) && !(v >= 21 && v <= 35))) {
            d.fault = v == 20 ? RowFault::BlackRectangle : RowFault::NotColour;
            d.pair = i + 1;
            break;
        }
        // Rectangles are stored as colour plus 20: 23 is a cyan rectangle, 3 a cyan square.
        const Shape s = v <= 15 ? Shape{static_cast<uint8_t>(v), 1} : Shape{static_cast<uint8_t>(v - 20), 2};
        d.shapes.push_back(s);
        d.cells += s.cells;
    }
    // A wrong length outranks a bad pair found above, so the pair and cell count are cleared; the
    // shapes stay for Modify.
    if (!lengthOk) {
        d.fault = RowFault::Length;
        d.pair = 0;
        d.cells = 0;
    } else if (d.fault == RowFault::None && d.cells != 7) {
        d.fault = RowFault::Cells;
    }
    return d;
}

OfferedRow OfferedShapes(const LayoutRow& row) {
    OfferedRow offered;
    int cells = 0;
    for (const Shape& s : DecodeRow(row).shapes) {
        // Tested before a shape is added, so the last one may overshoot: four rectangles count 2,
        // 4, 6, 8 and all are offered. As each shape fills at least one cell, no more than seven
        // get through.
        if (cells >= 7) break;
        offered.codes += ColourCodes[s.colour];
        offered.shapes += s.cells == 2 ? 'R' : 'S';
        cells += s.cells;
    }
    return offered;
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // Quotes and backslashes are escaped too, so that the quoted text in a message has a clear
        // end and \x can only mean an escape.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string DescribeFault(const DecodedRow& row) {
    switch (row.fault) {
        case RowFault::None: return "";
        case RowFault::Length:
            return "length byte " + std::to_string(row.length) + " is not an even number from 8 to 14";
        case RowFault::NotColour:
            // Pairs count from 1, so pair 3 starts at character 4 of the text.
            return "pair " + std::to_string(row.pair) + " \"" + Printable(row.text.substr(2 * (row.pair - 1), 2)) +
                   "\" is no colour code";
        case RowFault::BlackRectangle:
            return "pair " + std::to_string(row.pair) + " \"20\" is a black rectangle; black is always a square";
        case RowFault::Cells:
            return "the shapes \"" + Printable(row.text) + "\" fill " + std::to_string(row.cells) + " cells, not 7";
    }
    return "";
}

// The reverse of the reading in DecodeRow. Colours must be 0 to 15 to give two digits, and a black
// rectangle would become "20", which DecodeRow refuses.
std::string EncodeShapes(const std::vector<Shape>& shapes) {
    std::string text;
    for (const Shape& s : shapes) {
        const int v = s.cells == 2 ? s.colour + 20 : s.colour;
        text += static_cast<char>('0' + v / 10);
        text += static_cast<char>('0' + v % 10);
    }
    return text;
}

BoardRow CellsOf(const DecodedRow& row) {
    BoardRow board;
    int at = 0;
    for (const Shape& s : row.shapes)
        for (int c = 0; c < s.cells && at < 7; ++c, ++at) board.cells[at] = {s.colour, c == 0};
    return board;
}

std::string RowText(std::string_view record) {
    // The size is checked before the copy, which reads a full record.
    if (record.size() != RecordSize) return "";
    LayoutRow row;
    std::memcpy(&row, record.data(), RecordSize);
    const DecodedRow decoded = DecodeRow(row);
    if (!decoded.Ok()) return "";
    // Typed again, the row must come back as these very bytes (blanks after the text).
    const LayoutRow again = MakeLayoutRow(EncodeShapes(decoded.shapes));
    // The digits come back the same from a row that decoded, so a difference lies in the bytes
    // after the text.
    if (std::memcmp(&again, &row, RecordSize) != 0) return "";
    std::string codes, shapes;
    for (const Shape& shape : decoded.shapes) {
        codes += ColourCode(shape.colour);
        shapes += shape.cells == 2 ? 'R' : 'S';
    }
    return codes + " " + shapes;
}

// The checks run from the form of the line to its single shapes to their sum, and the first
// failure sets the reason. On success the reason is left untouched.
std::string RowRecord(std::string_view text, std::string& why) {
    const std::vector<std::string_view> words = Words(text);
    if (words.size() != 2) {
        why = "a row is its colour codes, a blank and its shapes, as BKBLGRCY SRRR";
        return "";
    }
    // Capitals are made in copies of equal length, so the messages can quote the same places of
    // the words as the user typed them.
    std::string codes(words[0]), shapes(words[1]);
    for (char& c : codes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : shapes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (codes.size() % 2 != 0 || codes.size() < 8 || codes.size() > TextSize) {
        why = "\"" + ShownText(words[0]) + "\" is not 4 to 7 colour codes of two letters";
        return "";
    }
    // One shape per code; the loop below relies on it to index both words.
    if (shapes.size() != codes.size() / 2) {
        why = std::to_string(codes.size() / 2) + " colours but " + std::to_string(shapes.size()) + " shapes";
        return "";
    }
    std::string stored;
    int cells = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const int colour = CodeNumber(codes[2 * i], codes[2 * i + 1]);
        if (colour < 0) {
            why = "\"" + ShownText(words[0].substr(2 * i, 2)) + "\" is not a colour code";
            return "";
        }
        if (shapes[i] != 'S' && shapes[i] != 'R') {
            why = "\"" + ShownText(words[1].substr(i, 1)) + "\" is not a shape: S for a square, R for a rectangle";
            return "";
        }
        const bool rectangle = shapes[i] == 'R';
        // Refused here because it would be stored as 20, the one pair below 36 that stands for no
        // shape.
        if (rectangle && colour == 0) {
            why = "black (BK) must be a square";
            return "";
        }
        cells += rectangle ? 2 : 1;
        char pair[3];
        // The leading zero keeps every shape two characters wide: cyan gives "03" as a square and
        // "23" as a rectangle. The highest value is 35, which fits the buffer.
        std::snprintf(pair, sizeof pair, "%02d", colour + (rectangle ? 20 : 0));
        stored += pair;
    }
    if (cells != 7) {
        why = "the shapes fill " + std::to_string(cells) + " cells, not 7";
        return "";
    }
    const LayoutRow row = MakeLayoutRow(stored);
    // The length is given so that the whole record is copied as bytes, whatever their values.
    return std::string(reinterpret_cast<const char*>(&row), RecordSize);
}

// Takes bytes of any number and value without decoding them; a 15-byte record gives "raw " and 30
// digits.
std::string RawRowText(std::string_view bytes) { return "raw " + Hex(bytes); }

}  // namespace levels
