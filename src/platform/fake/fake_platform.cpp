/*
 * Plays keyboard, clock, speaker and display for the unit tests from memory, without real waiting.
 * Push and Type queue steps in Script; KeyWaiting and ReadKey take them from the front, and idle
 * steps and Delay move the simulated clock Now. What the program does to the outside is stored in
 * variables a test can inspect. A script that runs dry and the end of the program are both thrown
 * as exceptions, so control returns to the test. Reset also resets the fake files and comes before
 * a test's own settings.
 */
#include "platform/fake/fake_platform.h"

#include <deque>

#include "platform/fake/fake_files.h"
#include "platform/ground/cp437.h"
#include "platform/platform.h"

namespace fake {

std::vector<Tone> Tones;
std::vector<bool> DisplaySwitches;
bool DisplayOn = true;
uint8_t CursorStart = 6, CursorEnd = 7;
std::vector<std::string> ReportedLines;
char Adapter = 'C';
int KeysRead = 0;
int BlockingWaits = 0;
std::vector<bool> SignalHolds;
bool SignalsHeld = false;

namespace {

std::deque<Step> Script;
long long Now = 0;            // milliseconds since midnight
bool ExtendedPending = false;  // the 0 of an extended key was read, its code not yet
uint8_t Shift = 0;
int ToneHertz = 0;            // 0: silent
const uint8_t* Screen = nullptr;

// Four bytes hold the longest UTF-8 form; the string takes just the length EncodeUtf8 returns.
std::string Glyph(uint8_t c) {
    char utf8[4];
    return std::string(utf8, platform::ground::EncodeUtf8(platform::ground::Cp437Glyph[c], utf8));
}

[[noreturn]] void RunOut(const char* where) {
    throw ScriptExhausted(std::string("the key script ran out at ") + where + "; the screen:\n" + ScreenPicture());
}

// Idle steps at the front pass time; at most `budget` ms of it. Returns the ms passed.
long long PassIdle(long long budget) {
    // An idle step may be used up in parts: with 2000 ms at the front and a budget of 500, 1500
    // stay for the next call and Now moves by 500. A key at the front stops the loop early.
    long long passed = 0;
    while (!Script.empty() && Script.front().kind == Step::Kind::Idle && passed < budget) {
        Step& idle = Script.front();
        long long left = static_cast<long long>(idle.value);  // value counts milliseconds once pushed
        long long take = left < budget - passed ? left : budget - passed;
        idle.value -= static_cast<int>(take);
        passed += take;
        if (idle.value == 0) Script.pop_front();
    }
    Now += passed;
    return passed;
}

}  // namespace

void Reset() {
    Script.clear();
    Tones.clear();
    DisplaySwitches.clear();
    ReportedLines.clear();
    DisplayOn = true;
    CursorStart = 6;
    CursorEnd = 7;
    Adapter = 'C';
    KeysRead = 0;
    BlockingWaits = 0;
    SignalHolds.clear();
    SignalsHeld = false;
    // Each test starts at noon.
    Now = 12LL * 3600 * 1000;
    ExtendedPending = false;
    Shift = 0;
    ToneHertz = 0;
    ResetFiles();
}

void Push(std::initializer_list<Step> steps) { Push(std::vector<Step>(steps)); }

void Push(const std::vector<Step>& steps) {
    for (Step s : steps) {
        // Idle steps are given in seconds and kept in milliseconds; the loop works on a copy, so
        // the caller's steps stay unchanged.
        if (s.kind == Step::Kind::Idle) s.value *= 1000;
        Script.push_back(s);
    }
}

void Type(std::string_view text) {
    // The cast keeps character codes above 127 positive.
    for (char c : text) Script.push_back(Key(static_cast<uint8_t>(c)));
}

std::size_t StepsLeft() { return Script.size(); }

void SetClock(int hour, int minute, int second) { Now = ((hour * 60LL + minute) * 60 + second) * 1000; }
long long ClockMilliseconds() { return Now; }

std::string ScreenPicture() {
    if (Screen == nullptr) return "(no screen attached)\n";
    std::string picture;
    for (int row = 0; row < 25; ++row) {
        // A cell is two bytes with the character first, so a row takes 160: row 1, column 3 is
        // read at 166.
        for (int col = 0; col < 80; ++col) picture += Glyph(Screen[row * 160 + col * 2]);
        picture += '\n';
    }
    return picture;
}

}  // namespace fake

namespace platform {

using namespace fake;

// Only the pointer is kept, so a picture shows the cells as they are when it is taken, and they
// must outlive its use.
void AttachScreen(const uint8_t* cells) { fake::Screen = cells; }

bool KeyWaiting(int timeoutMs) {
    if (ExtendedPending) return true;
    if (!Script.empty() && Script.front().kind != Step::Kind::Idle) return true;
    if (timeoutMs <= 0) return false;
    ++BlockingWaits;
    // An empty script would leave the program waiting for ever, so the wait ends the test with the
    // screen shown. A poll with no timeout just returns false.
    if (Script.empty()) RunOut("a wait for a key");
    // With 200 ms idle before a key and a timeout of 500, only 200 pass and the key is reported.
    PassIdle(timeoutMs);
    return !Script.empty() && Script.front().kind != Step::Kind::Idle;
}

uint8_t ReadKey() {
    if (ExtendedPending) {
        ExtendedPending = false;
        uint8_t code = static_cast<uint8_t>(Script.front().value);
        Script.pop_front();
        ++KeysRead;
        return code;
    }
    // The budget, 2^40 ms, is far more than one step's int can hold, so the read waits out the
    // idle steps before the key.
    PassIdle(1LL << 40);
    if (Script.empty()) RunOut("a key read");
    Step s = Script.front();
    Shift = s.shift;
    ++KeysRead;
    if (s.kind == Step::Kind::Extended) {
        // The step stays in the script: this call gives 0, the next one its code, and KeysRead
        // rises by two for the one key.
        ExtendedPending = true;
        return 0;
    }
    Script.pop_front();
    return static_cast<uint8_t>(s.value);
}

uint8_t ShiftFlags() { return Shift; }

TimeOfDay ReadClock() {
    // Now itself runs on past midnight; the remainder brings 23:59:59 plus two seconds to
    // 00:00:01.
    long long seconds = (Now / 1000) % 86400;
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

void ToneOn(int hertz) { ToneHertz = hertz; }
void ToneOff() { ToneHertz = 0; }

void Delay(int milliseconds) {
    // A tone is recorded here, with its length, and not in ToneOn; one switched off without a
    // delay leaves no trace.
    if (ToneHertz != 0) Tones.push_back({ToneHertz, milliseconds});
    Now += milliseconds;
}

void SetDisplay(bool on) {
    DisplayOn = on;
    DisplaySwitches.push_back(on);
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
    CursorStart = startLine;
    CursorEnd = endLine;
}

char AdapterKind() { return Adapter; }

void HoldSignals(bool hold) {
    SignalsHeld = hold;
    SignalHolds.push_back(hold);
}

void ReportAfterEnd(const char* line) { ReportedLines.emplace_back(line); }

void EndProgram(int status) { throw ProgramEnded{status}; }

}  // namespace platform
