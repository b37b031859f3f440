#include "ShowAlert.h"

#include "win/prompt.h"

void ShowAlert(const char* text) { win::MessageBox(nullptr, text, "Alert", win::MB_OK | win::MB_SYSTEMMODAL); }
