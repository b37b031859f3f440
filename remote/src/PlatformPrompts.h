#pragma once
// Message boxes that the platform layer raises inside this program (the shell copy's
// "replace?" and "create folder?" questions) are shown as the program's own dialogs
// (Prompts::message), over the toolkit window that their owner handle stands for.
namespace pelremote {

// Installs the program's handler in the platform layer; Remove puts back the platform's
// own asking. Boxes raised off the GUI thread are left to the platform.
void InstallPlatformPrompts();
void RemovePlatformPrompts();

}  // namespace pelremote
