// Code page 437 as Unicode: how every cell character is shown, and how typed characters come back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::ground {

// The glyph of every code 0-255; the control codes 0x01-0x1F and 0x7F are their PC pictures.
extern const char32_t Cp437Glyph[256];

// The code page 437 code of a typed character from 128 up, or -1 when the code page has none.
int Cp437CodeOf(char32_t ch);

// Writes the UTF-8 form of ch into out (at least 4 bytes); returns the number of bytes.
std::size_t EncodeUtf8(char32_t ch, char* out);

// The character a cell's code is sent as. The Linux console takes U+2642 and U+2640 as zero-width
// and drops them (measured on kernel 6.18), which shifts the rest of the row too; there these two
// go through its direct-to-font range (U+F000 + code), which shows the font's own glyph at the code.
char32_t CellGlyph(uint8_t code, bool linuxConsole);

}  // namespace platform::ground
