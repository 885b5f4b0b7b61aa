/*
 * Opens framed windows over the screen and puts back what they covered. DefineWindow only fills a
 * slot; OpenWindow checks the definition, saves the cells beneath, the cursor and the previous
 * window in a node on SaveStack, then draws. CloseWindow undoes the latest opening, so windows
 * close in reverse order. While a window is open CurrentWindow has to stay the one opened last,
 * because its corners tell where the saved cells belong.
 */
#include "screen/screen_state.h"
#include "screen/windows.h"

#include <cstring>
#include <new>

#include "screen/console.h"
#include "screen/runtime_error.h"

namespace screen {

const FrameStyle FrameStyles[9] = {
    // TL    T     TR    L     R     BL    B     BR
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // 1 ┌─┐││└─┘
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // 2 ╔═╗║║╚═╝
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // 3 ╒═╕││╘═╛
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // 4 ╓─╖║║╙─╜
    {0xC2, 0xC4, 0xC2, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // 5 ┬─┬││└─┘
    {0xCB, 0xCD, 0xCB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // 6 ╦═╦║║╚═╝
    {0xD1, 0xCD, 0xD1, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // 7 ╤═╤││╘═╛
    {0xD2, 0xC4, 0xD2, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // 8 ╥─╥║║╙─╜
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 9 blanks
};

WindowSlot WindowSlots[WindowSlotCount + 1];
WindowSaveNode* SaveStack = nullptr;

namespace {

// Corners that fit the screen with at least one interior cell; anything else is never drawn.
bool ValidSpec(const WindowSpec& w) {
    return w.x1 >= 1 && w.x1 + 2 <= w.x2 && w.x2 <= ScreenColumns && w.y1 >= 1 && w.y1 + 2 <= w.y2 &&
           w.y2 <= ScreenRows && w.style >= 1 && w.style <= 9;
}

template <typename T>
T* Allocate(std::size_t count) {
    T* block = new (std::nothrow) T[count];
    // RunTimeError does not return, so callers need not test for null.
    if (block == nullptr) RunTimeError(203, "OpenWindow");
    return block;
}

int16_t Offset(int column, int row) { return static_cast<int16_t>(CellOffset(column, row)); }

}  // namespace

void DefineWindow(uint8_t n, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t background, uint8_t style,
                  uint8_t frameAttr) {
    if (n < 1 || n > WindowSlotCount) return;
    // Stored unchecked; corners or a style that do not fit show up only as an OpenWindow that does
    // nothing.
    WindowSlots[n] = {true, {x1, y1, x2, y2, background, style, frameAttr}};
}

void DrawWindow(const WindowSpec& w) {
    if (w.style < 1 || w.style > 9) return;  // no frame characters to draw with
    // The console area first takes in the frame's cells too, so that clearing covers the whole
    // rectangle.
    SetWindow(w.x1, w.y1, w.x2, w.y2);
    SetBackground(w.background);
    ClearWindow();
    const FrameStyle& f = FrameStyles[w.style - 1];
    const int width = w.x2 - w.x1 + 1;
    const int height = w.y2 - w.y1 + 1;
    PutCell(Offset(w.x1, w.y1), f.topLeft, w.frameAttr);
    // The corners are left out of the runs: columns 10 to 20 give width 11 and a run of 9 from
    // column 11.
    PutRun(w.y1, w.x1 + 1, width - 2, f.top, true, w.frameAttr);
    PutCell(Offset(w.x2, w.y1), f.topRight, w.frameAttr);
    PutRun(w.y1 + 1, w.x1, height - 2, f.left, false, w.frameAttr);
    PutRun(w.y1 + 1, w.x2, height - 2, f.right, false, w.frameAttr);
    PutCell(Offset(w.x1, w.y2), f.bottomLeft, w.frameAttr);
    PutRun(w.y2, w.x1 + 1, width - 2, f.bottom, true, w.frameAttr);
    PutCell(Offset(w.x2, w.y2), f.bottomRight, w.frameAttr);
    // From here on the console area is the interior, one cell in from the frame on each side.
    SetWindow(w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1);
    MoveCursor(1, 1);
}

// The caller owns the returned block until RestoreRect frees it. The copy is not bounds-checked,
// so the corners must lie on the screen, as ValidSpec ensures for OpenWindow.
uint8_t* SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    const int rowBytes = (x2 - x1 + 1) * 2;
    uint8_t* block = Allocate<uint8_t>(static_cast<std::size_t>(rowBytes * (y2 - y1 + 1)));
    uint8_t* to = block;
    for (int row = y1; row <= y2; ++row, to += rowBytes) std::memcpy(to, &ScreenBuffer[Offset(x1, row)], rowBytes);
    return block;
}

// Takes the same corners as the SaveRect call, since the row length, 22 bytes for columns 10 to
// 20, is worked out from them again.
void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t* block) {
    const int rowBytes = (x2 - x1 + 1) * 2;
    const uint8_t* from = block;
    for (int row = y1; row <= y2; ++row, from += rowBytes) std::memcpy(&ScreenBuffer[Offset(x1, row)], from, rowBytes);
    delete[] block;
}

void OpenWindow(uint8_t n) {
    if (n < 1 || n > WindowSlotCount || !WindowSlots[n].defined) return;
    const WindowSpec w = WindowSlots[n].definition;
    if (!ValidSpec(w)) return;
    WindowSaveNode* node = Allocate<WindowSaveNode>(1);
    // Cursor and cells must be saved before DrawWindow, which changes both.
    node->cursorColumn = static_cast<int16_t>(CursorColumn());
    node->cursorRow = static_cast<int16_t>(CursorRow());
    node->savedCells = SaveRect(w.x1, w.y1, w.x2, w.y2);
    node->previous = CurrentWindow;
    node->link = SaveStack;
    SaveStack = node;
    DrawWindow(w);
    CurrentWindow = w;
}

void CloseWindow() {
    WindowSaveNode* node = SaveStack;
    if (node == nullptr) return;
    RestoreRect(CurrentWindow.x1, CurrentWindow.y1, CurrentWindow.x2, CurrentWindow.y2, node->savedCells);
    const WindowSpec& p = node->previous;
    // The saved cursor position was read under the previous window, so that area is set before the
    // cursor moves. For PseudoWindow this gives 1, 1, 80, 25, the whole screen.
    SetWindow(p.x1 + 1, p.y1 + 1, p.x2 - 1, p.y2 - 1);
    MoveCursor(node->cursorColumn, node->cursorRow);
    CurrentWindow = node->previous;
    SaveStack = node->link;
    // Comes last because p refers into the node.
    delete[] node;
}

void CloseAllWindows() {
    while (SaveStack != nullptr) CloseWindow();
}

void ShutdownWindows() { CloseAllWindows(); }

void ResetWindowState() {
    // Frees the saved cells without putting them back on the screen, unlike CloseAllWindows.
    while (SaveStack != nullptr) {
        WindowSaveNode* node = SaveStack;
        SaveStack = node->link;
        delete[] node->savedCells;
        delete[] node;
    }
    // Every slot is undefined again, so OpenWindow ignores it until the next DefineWindow.
    for (WindowSlot& slot : WindowSlots) slot = WindowSlot{};
}

}  // namespace screen
