#include "batch/layout_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/level_set.h"
#include "levels/layout_file.h"
#include "levels/row_codec.h"
#include "levels/set_files.h"
#include "levels/shown_text.h"

namespace batch {

using levels::RawRowText;
using levels::RowRecord;
using levels::RowText;
using levels::Words;

namespace {

constexpr int RecordSize = levels::LayoutRowSize;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A whole number from 1 to 9999 written without a sign or leading zeros; 0 otherwise.
long LevelNumberOf(std::string_view word) {
    if (word.empty() || word.size() > 4 || word[0] == '0') return 0;
    long n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

SectionText LayoutSectionText(const std::string& bytes, bool raw) {
    SectionText section;
    const long records = static_cast<long>(bytes.size() / RecordSize);
    const long levels = records / levels::RowsPerLevel;
    const long pieces = records + (bytes.size() % RecordSize != 0 ? 1 : 0);
    for (long r = 0; r < pieces; ++r) {
        if (r < levels * levels::RowsPerLevel && r % levels::RowsPerLevel == 0)
            section.text += "level " + std::to_string(r / levels::RowsPerLevel + 1) + "\n";
        if (r == levels * levels::RowsPerLevel) section.text += "after\n";
        const std::string piece = bytes.substr(static_cast<std::size_t>(r) * RecordSize, RecordSize);
        const std::string row = RowText(piece);
        // A row of a level that does not decode is damaged; anything else is kept as it is.
        bool damaged = false;
        if (row.empty() && !raw && r < levels * levels::RowsPerLevel) {
            levels::LayoutRow stored;
            std::memcpy(&stored, piece.data(), RecordSize);
            damaged = !DecodeRow(stored).Ok();
        }
        if (damaged)
            section.damaged.push_back(r);
        else
            section.text += (row.empty() ? RawRowText(piece) : row) + "\n";
    }
    return section;
}

std::string SetLayoutText(const std::string& startText, const std::string& endText) {
    return std::string(LayoutTextFirstLine) + "\nstart\n" + startText + "end\n" + endText;
}

bool LineReader::Next(std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t stop = text.find('\n', at);
    if (stop == std::string_view::npos) stop = text.size();
    line = text.substr(at, stop - at);
    at = stop + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    return true;
}

namespace {

// One section of an import's text, start or end, as far as it was read.
struct Section {
    bool seen = false;
    long levels = 0;        // level lines so far
    int rowsInLevel = 0;    // rows since the last level line
    bool after = false;     // past the `after` line
    bool partial = false;   // a short raw row came: nothing may follow it
    long headerLine = 0;
    long levelLine = 0;
    std::string bytes;
};

// What ParseLayoutText knows between two lines.
struct ParseState {
    ParsedLayouts parsed;
    Section start, end;
    Section* section = nullptr;  // the one the lines go to; none before a header or after a second one
    long lineNumber = 0;
    std::vector<std::pair<long, std::string>> errors;
    long moreErrors = 0;

    // The first ones are told; a text of nothing but bad lines costs no more than a few of them.
    void Fail(long line, const std::string& what) {
        if (errors.size() < MostErrorsTold)
            errors.emplace_back(line, what);
        else
            ++moreErrors;
    }
    void Fail(const std::string& what) { Fail(lineNumber, what); }
};

// The result, its errors in the order of the lines whatever order they were found in.
ParsedLayouts Finish(ParseState& state, const std::string& name) {
    ParsedLayouts& parsed = state.parsed;
    const std::string shownName = levels::ShownText(name);
    std::stable_sort(state.errors.begin(), state.errors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, what] : state.errors)
        parsed.errors.push_back(shownName + ":" + std::to_string(line) + ": " + what);
    if (state.moreErrors > 0)
        parsed.errors.push_back(shownName + ": " + std::to_string(state.moreErrors) + " more bad lines not told");
    if (parsed.errors.empty()) {
        parsed.start = std::move(state.start.bytes);
        parsed.end = std::move(state.end.bytes);
    }
    return parsed;
}

// A level must be whole before the next header line and at the end.
void CloseLevel(ParseState& state) {
    const Section* section = state.section;
    if (section != nullptr && !section->after && section->levels > 0 && section->rowsInLevel != levels::RowsPerLevel)
        state.Fail(section->levelLine, "level " + std::to_string(section->levels) + " has " +
                                           std::to_string(section->rowsInLevel) + " rows, not 7");
}

// "start" or "end": the lines that follow go to that section.
void HeaderLine(ParseState& state, std::string_view word) {
    CloseLevel(state);
    Section& next = word == "start" ? state.start : state.end;
    if (next.seen) {
        state.Fail("a second \"" + std::string(word) + "\" section (the first is at line " +
                   std::to_string(next.headerLine) + ")");
        state.section = nullptr;
        return;
    }
    if (&next == &state.start && state.end.seen) state.Fail("the \"start\" section must come before \"end\"");
    next.seen = true;
    next.headerLine = state.lineNumber;
    state.section = &next;
}

// "level N": the next level of the section begins.
void LevelLine(ParseState& state, std::string_view line, const std::vector<std::string_view>& words) {
    CloseLevel(state);
    Section& section = *state.section;
    const long expected = section.levels + 1;
    if (section.after)
        state.Fail("a level after the \"after\" line");
    else if (words.size() != 2 || LevelNumberOf(words[1]) != expected)
        state.Fail("\"" + levels::ShownText(line) + "\": level " + std::to_string(expected) + " expected here");
    section.levels = expected;
    section.levelLine = state.lineNumber;
    if (expected == levels::ScoreboardLevels + 1 && state.parsed.firstLevelPastLast == 0)
        state.parsed.firstLevelPastLast = state.lineNumber;
    section.rowsInLevel = 0;
}

// "after": the whole or partial rows past the section's last level follow.
void AfterLine(ParseState& state) {
    CloseLevel(state);
    if (state.section->after) state.Fail("a second \"after\" line");
    state.section->after = true;
}

// The bytes of a "raw" row; empty after a fault, which is told.
std::string RawRecord(ParseState& state, const std::vector<std::string_view>& words) {
    Section& section = *state.section;
    std::string record;
    const std::string_view hex = words.size() == 2 ? words[1] : std::string_view();
    bool ok = words.size() == 2 && !hex.empty() && hex.size() % 2 == 0 && hex.size() <= 2 * RecordSize;
    for (std::size_t i = 0; ok && i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        ok = high >= 0 && low >= 0;
        record += static_cast<char>(high * 16 + low);
    }
    if (!ok) {
        state.Fail("a raw row is \"raw\" and up to 30 hex digits");
        return "";
    }
    if (record.size() < RecordSize) {
        if (!section.after) {
            state.Fail("a raw row of " + std::to_string(record.size()) + " bytes inside a level");
            return "";
        }
        section.partial = true;
    }
    return record;
}

// A row, typed or raw, of the section's current level or after its last.
void RowLine(ParseState& state, std::string_view line, const std::vector<std::string_view>& words) {
    Section& section = *state.section;
    if (section.partial) {
        state.Fail("a row after a short raw row, which must be the file's last");
        return;
    }
    if (!section.after && section.levels == 0) {
        state.Fail("a row before the first \"level\" line");
        return;
    }
    if (!section.after && section.rowsInLevel == levels::RowsPerLevel) {
        state.Fail("an eighth row in level " + std::to_string(section.levels));
        return;
    }
    std::string record;
    if (words[0] == "raw") {
        record = RawRecord(state, words);
    } else {
        std::string why;
        record = RowRecord(line, why);
        if (record.empty()) state.Fail(why);
    }
    // A bad row still counts as a row of its level, so that one fault is told once.
    section.bytes += record;
    if (!section.after) ++section.rowsInLevel;
}

// One line after the first; false when the text is no set's export and reading stops.
bool ReadLine(ParseState& state, std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#') return true;
    if (words.size() == 1 && (words[0] == "start" || words[0] == "end")) {
        HeaderLine(state, words[0]);
        return true;
    }
    if (words.size() == 1 && words[0] == "layout") {
        state.Fail("the export of a single layout file: import needs a set's export, with start and end");
        return false;
    }
    if (state.section == nullptr)
        state.Fail("a \"start\" or \"end\" line must come first");
    else if (words[0] == "level")
        LevelLine(state, line, words);
    else if (words.size() == 1 && words[0] == "after")
        AfterLine(state);
    else
        RowLine(state, line, words);
    return true;
}

// The end of the text: the last level must be whole, and both sections there.
void EndOfText(ParseState& state) {
    CloseLevel(state);
    state.parsed.startLevels = state.start.levels;
    state.parsed.endLevels = state.end.levels;
    state.parsed.lastLine = state.lineNumber;
    if (!state.start.seen) state.Fail("no \"start\" section");
    if (!state.end.seen) state.Fail("no \"end\" section");
}

}  // namespace

ParsedLayouts ParseLayoutText(std::string_view text, const std::string& name) {
    ParseState state;
    LineReader lines{text};
    std::string_view line;
    if (!lines.Next(line)) {
        state.Fail(1, "not a kbm export: the file is empty");
        return Finish(state, name);
    }
    state.lineNumber = lines.number;
    if (line != LayoutTextFirstLine) {
        state.Fail("not a kbm export: the first line must be \"" + std::string(LayoutTextFirstLine) + "\"");
        return Finish(state, name);
    }
    while (lines.Next(line)) {
        state.lineNumber = lines.number;
        if (!ReadLine(state, line)) return Finish(state, name);
    }
    EndOfText(state);
    return Finish(state, name);
}

}  // namespace batch
