#pragma once
// The adapter's message boxes: system-modal, owned by the window in front. ShowAlert is
// the adapter's only channel to the user in the template; ShowQuestion serves builds that
// ask before they overwrite.
void ShowAlert(const char* text);
// True when the user answers Yes.
bool ShowQuestion(const char* caption, const char* text);
