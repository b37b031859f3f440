#include "ShowAlert.h"

#include "win/prompt.h"
#include "win/window.h"

void ShowAlert(const char* text) {
  // Owned by whatever window the user is looking at, so the box comes up in front of it.
  win::MessageBox(win::GetForegroundWindow(), text, "Alert", win::MB_OK | win::MB_SYSTEMMODAL);
}

bool ShowQuestion(const char* caption, const char* text) {
  return win::MessageBox(win::GetForegroundWindow(), text, caption, win::MB_YESNO | win::MB_SYSTEMMODAL) == win::IDYES;
}
