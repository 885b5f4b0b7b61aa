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
constexpr int TextSize = RecordSize - 1;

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

ParsedLayouts ParseLayoutText(std::string_view text, const std::string& name) {
    ParsedLayouts parsed;
    struct Section {
        bool seen = false;
        long levels = 0;        // level lines so far
        int rowsInLevel = 0;    // rows since the last level line
        bool after = false;     // past the `after` line
        bool partial = false;   // a short raw row came: nothing may follow it
        long headerLine = 0;
        long levelLine = 0;
        std::string* bytes = nullptr;
    } start, end;
    start.bytes = &parsed.start;
    end.bytes = &parsed.end;
    Section* section = nullptr;
    long lineNumber = 0;
    bool first = true;

    std::vector<std::pair<long, std::string>> errors;
    long moreErrors = 0;
    // The first ones are told; a text of nothing but bad lines costs no more than a few of them.
    auto fail = [&](long line, const std::string& what) {
        if (errors.size() < MostErrorsTold)
            errors.emplace_back(line, what);
        else
            ++moreErrors;
    };
    const std::string shownName = levels::ShownText(name);
    // In the order of the lines, whatever order they were found in.
    auto finish = [&]() {
        std::stable_sort(errors.begin(), errors.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [line, what] : errors)
            parsed.errors.push_back(shownName + ":" + std::to_string(line) + ": " + what);
        if (moreErrors > 0)
            parsed.errors.push_back(shownName + ": " + std::to_string(moreErrors) + " more bad lines not told");
        if (!parsed.errors.empty()) parsed.start.clear(), parsed.end.clear();
        return parsed;
    };
    // A level must be whole before the next header line and at the end.
    auto closeLevel = [&]() {
        if (section != nullptr && !section->after && section->levels > 0 && section->rowsInLevel != levels::RowsPerLevel)
            fail(section->levelLine, "level " + std::to_string(section->levels) + " has " + std::to_string(section->rowsInLevel) +
                           " rows, not 7");
    };

    LineReader lines{text};
    std::string_view line;
    while (lines.Next(line)) {
        lineNumber = lines.number;
        const std::vector<std::string_view> words = Words(line);
        if (first) {
            first = false;
            if (line != LayoutTextFirstLine) {
                fail(lineNumber, "not a kbm export: the first line must be \"" + std::string(LayoutTextFirstLine) + "\"");
                return finish();
            }
            continue;
        }
        if (words.empty() || words[0][0] == '#') continue;

        if (words.size() == 1 && (words[0] == "start" || words[0] == "end")) {
            closeLevel();
            Section& next = words[0] == "start" ? start : end;
            if (next.seen) {
                fail(lineNumber, "a second \"" + std::string(words[0]) + "\" section (the first is at line " +
                                     std::to_string(next.headerLine) + ")");
                section = nullptr;
                continue;
            }
            if (&next == &start && end.seen) fail(lineNumber, "the \"start\" section must come before \"end\"");
            next.seen = true;
            next.headerLine = lineNumber;
            section = &next;
            continue;
        }
        if (words.size() == 1 && words[0] == "layout") {
            fail(lineNumber, "the export of a single layout file: import needs a set's export, with start and end");
            return finish();
        }
        if (section == nullptr) {
            fail(lineNumber, "a \"start\" or \"end\" line must come first");
            continue;
        }
        if (words[0] == "level") {
            closeLevel();
            const long expected = section->levels + 1;
            if (section->after) {
                fail(lineNumber, "a level after the \"after\" line");
            } else if (words.size() != 2 || LevelNumberOf(words[1]) != expected) {
                fail(lineNumber, "\"" + levels::ShownText(line) + "\": level " + std::to_string(expected) + " expected here");
            }
            section->levels = expected;
            section->levelLine = lineNumber;
            if (expected == levels::ScoreboardLevels + 1 && parsed.firstLevelPastLast == 0)
                parsed.firstLevelPastLast = lineNumber;
            section->rowsInLevel = 0;
            continue;
        }
        if (words.size() == 1 && words[0] == "after") {
            closeLevel();
            if (section->after) fail(lineNumber, "a second \"after\" line");
            section->after = true;
            continue;
        }

        // A row: typed or raw.
        if (section->partial) {
            fail(lineNumber, "a row after a short raw row, which must be the file's last");
            continue;
        }
        if (!section->after) {
            if (section->levels == 0) {
                fail(lineNumber, "a row before the first \"level\" line");
                continue;
            }
            if (section->rowsInLevel == levels::RowsPerLevel) {
                fail(lineNumber, "an eighth row in level " + std::to_string(section->levels));
                continue;
            }
        }
        std::string record;
        if (words[0] == "raw") {
            const std::string_view hex = words.size() == 2 ? words[1] : std::string_view();
            bool ok = words.size() == 2 && !hex.empty() && hex.size() % 2 == 0 && hex.size() <= 2 * RecordSize;
            for (std::size_t i = 0; ok && i < hex.size(); i += 2) {
                const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
                ok = high >= 0 && low >= 0;
                record += static_cast<char>(high * 16 + low);
            }
            if (!ok) {
                fail(lineNumber, "a raw row is \"raw\" and up to 30 hex digits");
                record.clear();
            } else if (record.size() < RecordSize) {
                if (!section->after) {
                    fail(lineNumber, "a raw row of " + std::to_string(record.size()) + " bytes inside a level");
                    record.clear();
                } else {
                    section->partial = true;
                }
            }
        } else {
            std::string why;
            record = RowRecord(line, why);
            if (record.empty()) fail(lineNumber, why);
        }
        // A bad row still counts as a row of its level, so that one fault is told once.
        *section->bytes += record;
        if (!section->after) ++section->rowsInLevel;
    }
    if (first) {
        fail(1, "not a kbm export: the file is empty");
        return finish();
    }
    closeLevel();
    parsed.startLevels = start.levels;
    parsed.endLevels = end.levels;
    parsed.lastLine = lineNumber;
    if (!start.seen) fail(lineNumber, "no \"start\" section");
    if (!end.seen) fail(lineNumber, "no \"end\" section");
    return finish();
}

}  // namespace batch
