// The in-memory platform of the unit tests: scripted keys, recorded tones, a settable clock.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fake {

constexpr uint8_t RightShift = 1, LeftShift = 2, Ctrl = 4, Alt = 8;

// One step of a key script: a plain key, an extended key (0 then its code), or idle seconds.
struct Step {
    enum class Kind { Plain, Extended, Idle };
    Kind kind;
    int value;
    uint8_t shift;
};
inline Step Key(uint8_t code, uint8_t shift = 0) { return {Step::Kind::Plain, code, shift}; }
inline Step Ext(uint8_t code, uint8_t shift = 0) { return {Step::Kind::Extended, code, shift}; }
inline Step Idle(int seconds) { return {Step::Kind::Idle, seconds, 0}; }
inline const Step Enter = Key(13), Esc = Key(27), CtrlEnter = Key(13, Ctrl), Tab = Key(9), Backspace = Key(8);
inline const Step Up = Ext(72), Down = Ext(80), Left = Ext(75), Right = Ext(77), Home = Ext(71), End = Ext(79),
                  Ins = Ext(82), Del = Ext(83), CtrlLeft = Ext(115), CtrlRight = Ext(116);

// A sound heard: frequency and how long it lasted.
struct Tone {
    int hertz;
    int milliseconds;
    bool operator==(const Tone& o) const { return hertz == o.hertz && milliseconds == o.milliseconds; }
};

// Thrown by EndProgram: a test catches the program's end and its status.
struct ProgramEnded {
    int status;
};

// Thrown when the program waits for a key the script does not have; carries the screen.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empties the script and the records; the clock goes to 12:00:00.000.
void Reset();
void Push(std::initializer_list<Step> steps);
void Push(const std::vector<Step>& steps);
void Type(std::string_view text);  // each character as a plain key
std::size_t StepsLeft();

void SetClock(int hour, int minute, int second);
long long ClockMilliseconds();  // since midnight; delays and idle steps advance it

extern std::vector<Tone> Tones;
extern std::vector<bool> DisplaySwitches;  // every SetDisplay call, in order
extern bool DisplayOn;
extern uint8_t CursorStart, CursorEnd;
extern std::vector<std::string> ReportedLines;  // lines kept for after the end
extern char Adapter;                            // what AdapterKind answers; 'C' after Reset
extern int KeysRead;                            // ReadKey calls that returned
extern int BlockingWaits;                       // KeyWaiting calls that may block: the program's wake-ups
extern std::vector<bool> SignalHolds;           // every HoldSignals call, in order
extern bool SignalsHeld;

// The attached screen as 25 lines of code page 437 glyphs (UTF-8).
std::string ScreenPicture();

}  // namespace fake
