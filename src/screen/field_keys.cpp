#include <iterator>

#include "screen/field_edit.h"

namespace screen {

namespace {

using A = KeyAction;
using E = ExtendedAction;

// Codes the table does not list are characters: entered when the field allows them, else refused.
constexpr PlainKeyRecord PlainKeyMap[] = {
    // first last  action                  keys
    {1,    1,    A::WordLeft},            // Ctrl+A
    {2,    2,    A::SwitchKeyClick},      // Ctrl+B
    {3,    3,    A::ExitTest},            // Ctrl+C
    {4,    4,    A::CursorRight},         // Ctrl+D
    {5,    5,    A::DeleteToEnd},         // Ctrl+E
    {6,    6,    A::WordRight},           // Ctrl+F
    {7,    7,    A::DeleteAtCursor},      // Ctrl+G
    {8,    8,    A::DeleteBeforeCursor},  // Backspace, Ctrl+H
    {9,    11,   A::ExitTest},            // Tab, Ctrl+Enter, Ctrl+K
    {12,   12,   A::LowerCaseField},      // Ctrl+L
    {13,   18,   A::ExitTest},            // Enter, Ctrl+N to Ctrl+R
    {19,   19,   A::CursorLeft},          // Ctrl+S
    {20,   20,   A::ExitTest},            // Ctrl+T
    {21,   21,   A::UpperCaseField},      // Ctrl+U
    {22,   22,   A::SwitchInsertMode},    // Ctrl+V
    {23,   23,   A::ExitTest},            // Ctrl+W
    {24,   24,   A::ClearField},          // Ctrl+X
    {25,   28,   A::ExitTest},            // Ctrl+Y, Ctrl+Z, Esc, Ctrl+\ (refused unless an exit key)
    {127,  127,  A::DeleteBeforeCursor},  // Ctrl+Backspace
    {255,  255,  A::Nothing},             // a key already dealt with
};
static_assert(std::size(PlainKeyMap) == 20);

// Extended codes the table does not list are refused.
constexpr ExtendedKeyRecord ExtendedKeyMap[] = {
    // first last  action         plain   keys
    {3,    3,    E::ExitTest,   0},    // Ctrl+2
    {15,   25,   E::ExitTest,   0},    // Shift+Tab, Alt+Q to Alt+P
    {30,   38,   E::ExitTest,   0},    // Alt+A to Alt+L
    {44,   50,   E::ExitTest,   0},    // Alt+Z to Alt+M
    {59,   68,   E::ExitTest,   0},    // F1 to F10
    {71,   71,   E::Home,       0},    // Home
    {72,   73,   E::ExitTest,   0},    // Up, PgUp
    {75,   75,   E::AsPlain,    19},   // Left
    {77,   77,   E::AsPlain,    4},    // Right
    {79,   79,   E::End,        0},    // End
    {80,   81,   E::ExitTest,   0},    // Down, PgDn
    {82,   82,   E::AsPlain,    22},   // Ins
    {83,   83,   E::AsPlain,    7},    // Del
    {84,   114,  E::ExitTest,   0},    // Shift, Ctrl and Alt with F1 to F10; Ctrl+PrtSc
    {115,  115,  E::AsPlain,    1},    // Ctrl+Left
    {116,  116,  E::AsPlain,    6},    // Ctrl+Right
    {117,  132,  E::ExitTest,   0},    // Ctrl+End, Ctrl+PgDn, Ctrl+Home, Alt+1 to Alt+=, Ctrl+PgUp
    {165,  165,  E::AsPlain,    22},   // Ins (second code)
    {166,  166,  E::AsPlain,    7},    // Del (second code)
};
static_assert(std::size(ExtendedKeyMap) == 19);

}  // namespace

KeyAction PlainKeyAction(uint8_t code) {
    for (const PlainKeyRecord& r : PlainKeyMap)
        if (code >= r.first && code <= r.last) return r.action;
    return KeyAction::EnterOrRefuse;
}

ExtendedKeyRecord ExtendedKeyEntry(uint8_t code) {
    for (const ExtendedKeyRecord& r : ExtendedKeyMap)
        if (code >= r.first && code <= r.last) return r;
    return {code, code, ExtendedAction::Refused, 0};
}

}  // namespace screen
