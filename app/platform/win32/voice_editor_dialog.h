// "Edit Voice" in the native window: a dialog whose controls are created at run time from
// VoiceEditorLayout(), its pictures owner-drawn from their descriptions. Every event goes to
// the session; the dialog then shows the session's values, states and pictures again.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "app/voice_editor.h"
#include "app/voice_editor_layout.h"

namespace korvane::win32 {

// The id of the up-down arrows beside a Number control of the layout: its id plus this.
inline constexpr int kArrowsIdOffset = 1000;

// True when OK ended the dialog; Cancel, Esc and the close box give false.
bool RunVoiceEditorDialog(HINSTANCE instance, HWND owner, VoiceEditorSession& session,
                          const EditorStart& start);

}  // namespace korvane::win32
