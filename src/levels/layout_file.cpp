/*
 * Reads and writes layout files as rows on top of RecordFile, and builds the rows themselves.
 * OpenLayoutFile comes first; GoToLevel or GoToEnd then sets the position for the row calls that
 * follow. Levels count from 1, rows from 0.
 */
#include "levels/layout_file.h"

#include <cstring>
#include <string>

namespace levels {

void OpenLayoutFile(LayoutFile& file, std::string_view name) {
    const EntryMatch match = FindEntry(name);
    if (match.found) {
        // A file that is there but cannot be written is an error, never a reason to replace it.
        const int error = OpenRecordFile(file, match.name, LayoutRowSize);
        if (error != 0) FileError(-error, "open", match.name);
        return;
    }
    const std::string typed(name);
    const int error = CreateRecordFile(file, typed, LayoutRowSize);
    if (error != 0) FileError(-error, "create", typed);
}

long LevelCount(LayoutFile& file) { return RecordCount(file) / RowsPerLevel; }

// Level 1 starts at row 0, level 3 at 7 * 3 - 7 = 14.
void GoToLevel(LayoutFile& file, long level) { SeekRecord(file, RowsPerLevel * level - RowsPerLevel); }

void GoToEnd(LayoutFile& file) { SeekRecord(file, RecordCount(file)); }

void ReadRow(LayoutFile& file, LayoutRow& row) { ReadRecord(file, &row); }

void WriteRow(LayoutFile& file, const LayoutRow& row) { WriteRecord(file, &row); }

void RewriteRow(LayoutFile& file, const LayoutRow& row) {
    SeekRecord(file, file.position - 1);
    WriteRecord(file, &row);
}

void CloseLayoutFile(LayoutFile& file) { CloseRecordFile(file); }

LayoutRow MakeLayoutRow(std::string_view text) {
    LayoutRow row;
    // Cutting to 14 characters keeps the copy below within the row; a shorter text leaves blanks
    // behind it.
    if (text.size() > sizeof row.text) text = text.substr(0, sizeof row.text);
    row.length = static_cast<uint8_t>(text.size());
    std::memset(row.text, ' ', sizeof row.text);
    std::memcpy(row.text, text.data(), text.size());
    return row;
}

}  // namespace levels
