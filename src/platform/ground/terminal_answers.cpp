// The answers a terminal sends to kbm's queries, told apart from keys whenever they come.
#include "platform/ground/terminal_answers.h"

#include <cstring>
#include <string>

namespace platform::ground {

namespace {

// Longer than any answer to our questions: what goes on further is typing, not an answer.
constexpr std::size_t LongestAnswer = 256;

// CSI answers: the private marker (0: none), what ends them, the fewest parameters they have.
struct CsiRow {
    char marker;
    const char* tail;
    int minParams;
    Answer kind;
};
constexpr CsiRow CsiAnswers[] = {
    // marker tail   params kind
    {'?',     "c",   1,     Answer::DeviceAttributes},
    {'?',     "u",   1,     Answer::KittyFlags},
    {'?',     "R",   2,     Answer::Report},  // DECXCPR
    {'?',     "$y",  2,     Answer::Report},  // DECRPM of a private mode
    {'>',     "c",   1,     Answer::Report},  // DA2
    {0,       "$y",  2,     Answer::Report},  // DECRPM of an ANSI mode
    {0,       "t",   1,     Answer::Report},  // window reports: CSI 8;rows;cols t
    {0,       "R",   2,     Answer::Report},  // cursor position, unless it reads as a modified F3
};

// DCS answers by what follows ESC P; they end with ST.
struct DcsRow {
    const char* introducer;
    Answer kind;
};
constexpr DcsRow DcsAnswers[] = {
    // introducer kind
    {"1$r",       Answer::Setting},  // DECRQSS, the setting
    {"0$r",       Answer::Setting},  // DECRQSS refused
    {">|",        Answer::Version},  // XTVERSION
    {"1+r",       Answer::Report},   // XTGETTCAP
    {"0+r",       Answer::Report},
    {"!|",        Answer::Report},   // DA3
};

char32_t At(const InputEvent* ev, std::size_t i) { return ev[i].ch; }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

Answer More(bool final) { return final ? Answer::None : Answer::Partial; }

Answer Csi(const InputEvent* ev, std::size_t count, bool final, std::size_t& used) {
    std::size_t i = 2;
    if (i == count) return More(final);
    char marker = 0;
    if (At(ev, i) == U'?' || At(ev, i) == U'>') marker = static_cast<char>(At(ev, i++));
    long params[2] = {-1, -1};
    int fields = 0;
    bool inField = false;
    for (; i < count && (IsDigit(At(ev, i)) || At(ev, i) == U';') && i < LongestAnswer; ++i) {
        if (At(ev, i) == U';') {
            inField = false;
            continue;
        }
        if (!inField) {
            inField = true;
            ++fields;
        }
        if (fields > 2) continue;
        long& p = params[fields - 1];
        if (p < 100000) p = (p < 0 ? 0 : p) * 10 + (At(ev, i) - U'0');
    }
    if (i == count) return More(final);
    bool maybe = false;
    for (const CsiRow& r : CsiAnswers) {
        if (r.marker != marker || fields < r.minParams) continue;
        std::size_t k = 0;
        while (r.tail[k] != '\0' && i + k < count && At(ev, i + k) == static_cast<char32_t>(r.tail[k])) ++k;
        if (r.tail[k] != '\0') {
            if (i + k == count) maybe = true;
            continue;
        }
        // CSI 1;mod R is F3 with modifiers (xterm's old form): a key, whatever a cursor report at row 1 would say.
        if (marker == 0 && r.tail[0] == 'R' && params[0] <= 1 && params[1] <= 16) continue;
        used = i + k;
        return r.kind;
    }
    return maybe ? More(final) : Answer::None;
}

// DECRQSS of the attributes: the probe's background as 48;2;[colour space;]170;85;0, colons or semicolons.
bool ProbeColourBack(std::string body) {
    if (body.empty() || body.back() != 'm') return false;
    for (char& c : body)
        if (c == ':') c = ';';
    const std::size_t rgb = body.find("48;2;");
    if (rgb == std::string::npos) return false;
    const std::size_t value = body.find("170;85;0", rgb);
    if (value == std::string::npos || value - rgb > 8) return false;
    const char after = value + 8 < body.size() ? body[value + 8] : 'm';
    return after == ';' || after == 'm';
}

// Where a control string from `from` ends (after ST, or BEL where allowed): 0 while more is
// needed, or with `broken` when what came cannot be one (a control character, an overlong text).
std::size_t StringEnd(const InputEvent* ev, std::size_t count, std::size_t from, bool bel, bool& broken) {
    broken = false;
    for (std::size_t i = from; i < count; ++i) {
        const char32_t c = At(ev, i);
        if (bel && c == 7) return i + 1;
        if (c == 27 && i + 1 == count) return 0;
        if (c == 27 && At(ev, i + 1) == U'\\') return i + 2;
        if (c < 0x20 || c == 0x7F || i >= LongestAnswer) {
            broken = true;
            return 0;
        }
    }
    return 0;
}

Answer Dcs(const InputEvent* ev, std::size_t count, bool final, std::size_t& used) {
    for (const DcsRow& r : DcsAnswers) {
        const std::size_t n = std::strlen(r.introducer);
        std::size_t k = 0;
        while (k < n && 2 + k < count && At(ev, 2 + k) == static_cast<char32_t>(r.introducer[k])) ++k;
        if (k < n) {
            if (2 + k == count) return More(final);
            continue;
        }
        bool broken = false;
        const std::size_t end = StringEnd(ev, count, 2 + n, false, broken);
        if (end == 0) return broken ? Answer::None : More(final);
        used = end;
        if (r.kind != Answer::Setting || r.introducer[0] != '1') return r.kind;
        std::string body;
        for (std::size_t i = 2 + n; i + 2 < end; ++i) body += static_cast<char>(At(ev, i));
        return ProbeColourBack(body) ? Answer::DirectColour : Answer::Setting;
    }
    return Answer::None;
}

Answer Osc(const InputEvent* ev, std::size_t count, bool final, std::size_t& used) {
    std::size_t i = 2;
    long number = 0;
    for (; i < count && IsDigit(At(ev, i)) && i < 8; ++i) number = number * 10 + (At(ev, i) - U'0');
    if (i == count) return More(final);
    if (i == 2 || At(ev, i) != U';') return Answer::None;
    bool broken = false;
    const std::size_t end = StringEnd(ev, count, i + 1, true, broken);
    if (end == 0) return broken ? Answer::None : More(final);
    used = end;
    return number == 4 || (number >= 10 && number <= 19) ? Answer::ColourReport : Answer::Report;
}

}  // namespace

Answer DecodeAnswer(const InputEvent* events, std::size_t count, bool final, std::size_t& used) {
    used = 0;
    if (count == 0 || At(events, 0) != 27) return Answer::None;
    if (count == 1) return Answer::None;  // a lone Esc at the end of a read is the Esc key
    switch (At(events, 1)) {
        case U'[': return Csi(events, count, final, used);
        case U'P': return Dcs(events, count, final, used);
        case U']': return Osc(events, count, final, used);
        default: return Answer::None;
    }
}

std::size_t DecodeInput(const InputEvent* events, std::size_t count, bool final, bool answersDue, KeyFamily family,
                        uint8_t heldMods, Answer& answer, PcKey& key) {
    std::size_t used = 0;
    answer = Answer::None;
    // Escs ending what came: the last may begin an answer cut there.
    std::size_t escs = 0;
    while (escs < count && At(events, escs) == 27) ++escs;
    if (answersDue && !final && escs == count) return 0;
    // An Esc typed just before an answer (or Escs, as Alt+Esc) is the Esc key alone: an answer is no
    // part of an Alt key.
    if (escs >= 2) {
        const Answer next = DecodeAnswer(events + escs - 1, count - escs + 1, final, used);
        if (next == Answer::Partial) return 0;
        if (next != Answer::None) return DecodeKey(events, 1, true, family, heldMods, key);
    }
    answer = DecodeAnswer(events, count, final, used);
    if (answer == Answer::Partial) {
        answer = Answer::None;
        return 0;
    }
    if (answer != Answer::None) return used;
    return DecodeKey(events, count, final, family, heldMods, key);
}

}  // namespace platform::ground
