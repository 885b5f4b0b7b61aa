// The one-line field editor through which all typed input passes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "screen/text.h"

namespace screen {

// The caller's variable of one EditField call: a text, a byte, a 16-bit integer or a real.
struct FieldValue {
    enum class Type { Text, Byte, Int, Real };
    Type type;
    uint8_t* textLength = nullptr;
    char* textChars = nullptr;
    std::size_t textCapacity = 0;
    uint8_t* byteValue = nullptr;
    int16_t* intValue = nullptr;
    double* realValue = nullptr;

    template <std::size_t N>
    FieldValue(Text<N>& text)  // NOLINT: any text can be edited
        : type(Type::Text), textLength(&text.length), textChars(text.chars), textCapacity(N) {}
    FieldValue(uint8_t& v) : type(Type::Byte), byteValue(&v) {}   // NOLINT
    FieldValue(int16_t& v) : type(Type::Int), intValue(&v) {}     // NOLINT
    FieldValue(double& v) : type(Type::Real), realValue(&v) {}    // NOLINT
};

// The editor's settings and the shift state it samples are in screen_state.h.

// Result: 13 Enter, -13 Enter with Ctrl held, 0 typed full, k the exit key k, -1 a bad call.
int16_t EditField(FieldValue value, char kind, uint8_t column, uint8_t row, uint8_t width, uint8_t decimals,
                  uint8_t textAttr, uint8_t cursorAttr, CharSet exitKeys);

// Returns when a key is waiting and the screen is lit; blanks the display after `seconds` idle.
void WaitForKey(int seconds);
void ReadShiftState();

// Start values of the editor-wide settings, for start-up and test fixtures.
void ResetFieldEditorState();

}  // namespace screen
