// What a correct swap of two levels leaves in a level set's files, worked out from the files before
// it: for the unit, end-to-end and fuzz tests alike.
#pragma once
#include <map>
#include <string>

namespace support {

using SetFiles = std::map<std::string, std::string>;  // name -> bytes

constexpr long LayoutLevelBytes = 7 * 15;      // seven 15-byte rows
constexpr long ScoreEntryBytes = 25;
constexpr long ScoreLevelBytes = 10 * ScoreEntryBytes;  // a level's ten entries in one block

inline void ExchangeBytes(std::string& bytes, long a, long b, long length) {
    const std::string first = bytes.substr(a, length);
    bytes.replace(a, length, bytes.substr(b, length));
    bytes.replace(b, length, first);
}

// The level field a moved entry gets: the level's two digits in block 1, the first two of level + 99
// in block 2.
inline std::string ScoreboardLevelField(int level, int block) {
    return block == 1 ? (level < 10 ? "0" : "") + std::to_string(level) : std::to_string(level + 99).substr(0, 2);
}

struct SwapNames {
    std::string start = "KBSTART.DAT", end = "KBEND.DAT", scoreboard = "KBSCR.DAT", best = "KBBEST.DAT";
    std::string fromMoves, toMoves;  // the two levels' move files as the levels were typed; empty: none
};

// Both layout files' rows, the scoreboard's entries in both blocks (each with its new level field,
// length byte 2) and the best scores exchanged; of the two move files, both exchange their bytes, or
// the one there takes the other's name.
inline SetFiles Swapped(SetFiles set, int from, int to, const SwapNames& names = {}) {
    for (const std::string& name : {names.start, names.end})
        ExchangeBytes(set[name], (from - 1) * LayoutLevelBytes, (to - 1) * LayoutLevelBytes, LayoutLevelBytes);
    std::string& scores = set[names.scoreboard];
    for (int block = 1; block <= 2; ++block) {
        const long a = (from - 1 + 99L * (block - 1)) * ScoreLevelBytes, b = (to - 1 + 99L * (block - 1)) * ScoreLevelBytes;
        ExchangeBytes(scores, a, b, ScoreLevelBytes);
        for (int e = 0; e < 10; ++e) {
            scores[a + ScoreEntryBytes * e] = 2;
            scores.replace(a + ScoreEntryBytes * e + 1, 2, ScoreboardLevelField(from, block));
            scores[b + ScoreEntryBytes * e] = 2;
            scores.replace(b + ScoreEntryBytes * e + 1, 2, ScoreboardLevelField(to, block));
        }
    }
    ExchangeBytes(set[names.best], 2 * (from - 1), 2 * (to - 1), 2);
    const std::string& f = names.fromMoves;
    const std::string& t = names.toMoves;
    if (f.empty() || t.empty() || f == t) return set;
    const bool fThere = set.count(f) > 0, tThere = set.count(t) > 0;
    if (fThere && tThere) {
        std::swap(set[f], set[t]);
    } else if (fThere != tThere) {
        const std::string& there = fThere ? f : t;
        set[fThere ? t : f] = set[there];
        set.erase(there);
    }
    return set;
}

}  // namespace support
