// Numbered framed windows that save what they cover and give it back when they close.
#pragma once
#include <cstdint>

#include "screen/video.h"

namespace screen {

constexpr int WindowSlotCount = 20;

// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
struct FrameStyle {
    uint8_t topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight;
};
extern const FrameStyle FrameStyles[9];

struct WindowSlot {
    bool defined;
    WindowSpec definition;
};

struct WindowSaveNode {
    WindowSaveNode* link;
    int16_t cursorColumn, cursorRow;
    WindowSpec previous;
    uint8_t* savedCells;
};

void DefineWindow(uint8_t n, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t background, uint8_t style,
                  uint8_t frameAttr);
// A window's whole definition as one value, for the screens that name theirs.
struct WindowDefinition {
    uint8_t n, x1, y1, x2, y2, background, style, frameAttr;
};
inline void DefineWindow(const WindowDefinition& d) {
    DefineWindow(d.n, d.x1, d.y1, d.x2, d.y2, d.background, d.style, d.frameAttr);
}
void OpenWindow(uint8_t n);
void CloseWindow();
void CloseAllWindows();
void ShutdownWindows();

void DrawWindow(const WindowSpec& window);
uint8_t* SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t* block);

// Releases every save node and forgets every slot, for start-up and test fixtures.
void ResetWindowState();

}  // namespace screen
