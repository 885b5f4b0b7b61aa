/*
 * Holds the field editor's settings and resets them. The limits are reset through
 * ResetFieldLimits, which repeats the values given here, so a changed start value has to be
 * changed in both places.
 */
#include "screen/field_editor.h"
#include "screen/screen_state.h"
#include "screen/video.h"

namespace screen {

bool KeyClick = false;
bool InsertMode = false;
CharSet CustomFieldChars;
CharSet StoreKeys;
uint8_t ByteFieldMin = 0, ByteFieldMax = 255;
int16_t IntFieldMin = -32767, IntFieldMax = 32767;
double RealFieldMin = 1.0E-38, RealFieldMax = 1.0E37;
bool RightShiftDown = false, LeftShiftDown = false, AltDown = false, CtrlDown = false;

void ResetFieldEditorState() {
    KeyClick = false;
    InsertMode = false;
    CustomFieldChars = CharSet();
    StoreKeys = CharSet();
    ResetFieldLimits();
    RightShiftDown = LeftShiftDown = AltDown = CtrlDown = false;
}

}  // namespace screen
