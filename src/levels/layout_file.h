// Layout files: a level set's starting or finishing positions, seven 15-byte rows per level.
#pragma once
#include <cstdint>
#include <string_view>

#include "levels/record_file.h"

namespace levels {

// The length of the row text, then the text; this program fills the rest with blanks.
struct LayoutRow {
    uint8_t length;
    char text[14];
};
static_assert(sizeof(LayoutRow) == 15, "a layout row is 15 bytes on disk");

using LayoutFile = RecordFile;

constexpr int LayoutRowSize = 15;
constexpr int RowsPerLevel = 7;

// Opens the entry that `name` finds (any case, an exact match first) for reading and writing;
// creates a new empty file of that name only when no entry of that name exists. Never truncates.
void OpenLayoutFile(LayoutFile& file, std::string_view name);
long LevelCount(LayoutFile& file);
void GoToLevel(LayoutFile& file, long level);
void GoToEnd(LayoutFile& file);
void ReadRow(LayoutFile& file, LayoutRow& row);
void WriteRow(LayoutFile& file, const LayoutRow& row);
// Writes over the row read last.
void RewriteRow(LayoutFile& file, const LayoutRow& row);
void CloseLayoutFile(LayoutFile& file);

// The stored form of a row text: its length, the text, blanks after it.
LayoutRow MakeLayoutRow(std::string_view text);

}  // namespace levels
