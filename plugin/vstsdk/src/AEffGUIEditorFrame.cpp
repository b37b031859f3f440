// The editor's calls into the toolkit's frame. The toolkit is not part of the build
// yet, so no frame can exist and these are never reached; the toolkit replaces them
// with the frame's idle, key handlers and wheel handler.
#include "vst/AEffGUIEditor.h"

void AEffGUIEditor::frameIdle() {}
bool AEffGUIEditor::frameKeyDown(VstKeyCode&) { return false; }
bool AEffGUIEditor::frameKeyUp(VstKeyCode&) { return false; }
bool AEffGUIEditor::frameWheel(float) { return false; }
