/*
 * Resets windows, cell buffer and field settings, and only then sets up the console.
 */
#include "screen/screen_state.h"

#include "screen/console.h"
#include "screen/field_editor.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen {

void ResetState() {
    ResetWindowState();
    ResetVideoState();
    ResetFieldEditorState();
    InitConsole();
}

}  // namespace screen
