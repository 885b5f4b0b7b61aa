// The screen library's program-wide state, declared here with a line each, and the reset that puts
// the whole library back to its start values. The types are those of the parts that use them.
#pragma once
#include <cstdint>

#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/text.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen {

// The cell buffer and the display (video.cpp)
extern uint8_t ScreenBuffer[ScreenBytes];  // character then attribute for each cell, row by row
extern WindowSpec CurrentWindow;           // the window direct writes and the console are relative to
extern char AdapterKind;                   // 'M' monochrome, 'C' colour
extern int16_t BlankDelay;                 // seconds without a key before the display goes dark

// Windows (windows.cpp)
extern WindowSlot WindowSlots[WindowSlotCount + 1];  // the defined windows, slots 1 to 20; 0 unused
extern WindowSaveNode* SaveStack;                    // what each open window covers, the latest first

// The console (console.cpp)
extern ConsoleState Console;               // its output area, attribute and cursor

// The field editor's settings, alive for the whole run (field_settings.cpp)
extern bool KeyClick;                      // a click with every key taken
extern bool InsertMode;                    // insert rather than overwrite
extern CharSet CustomFieldChars;           // what a kind "M" field accepts
extern CharSet StoreKeys;                  // exit keys that keep the edited value
extern uint8_t ByteFieldMin, ByteFieldMax; // the range of a byte field
extern int16_t IntFieldMin, IntFieldMax;   // the range of an integer field
extern double RealFieldMin, RealFieldMax;  // the range of a real field
// The keyboard's shift state as sampled after the last key was read.
extern bool RightShiftDown, LeftShiftDown, AltDown, CtrlDown;

// All of the above back to their start values, the console set up again.
void ResetState();

}  // namespace screen
