// The one way an unchecked file or heap failure ends the program.
#pragma once

namespace screen {

// Writes "Runtime error <number> at <place>." at the console cursor, keeps it readable after the
// end, and ends the program with the number as exit status. Nothing is undone. The advice, a line
// saying what the user can do, goes only to the copy kept for after the end.
[[noreturn]] void RunTimeError(int number, const char* place, const char* advice = nullptr);

}  // namespace screen
