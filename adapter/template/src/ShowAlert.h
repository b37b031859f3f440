#pragma once
// The adapter's only channel to the user: a system-modal "Alert" box.
void ShowAlert(const char* text);
