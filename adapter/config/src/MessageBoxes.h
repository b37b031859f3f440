#pragma once
// The configuration program's two message boxes. In an unattended run neither may wait
// for a person, whatever display driver is in use: both then print to standard error
// and take the default answer.
#include <string>

void AlertBox(const std::string& text);
// True for Yes.
bool AskYesNo(const std::string& caption, const std::string& text);

void SetUnattendedPrompts(bool unattended);
bool UnattendedPrompts();
