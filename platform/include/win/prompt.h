#pragma once
// Message boxes. Headless, a box never blocks: it prints its caption and text to
// standard error and takes the unattended answer (or the next scripted one). A program
// with dialogs of its own installs a prompt handler, and its boxes are then asked there.
#include <functional>
#include <optional>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Buttons.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
// Modality and window placement.
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;
// Masks.
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_MODEMASK = 0x00003000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// Shows a modal message box and returns the button chosen. A null caption shows "Error",
// as the system does. Unattended answers: OK for an OK-only box, No for Yes/No, Abort for
// Abort/Retry/Ignore, Cancel for every other box with a Cancel button, so that nothing
// loops or destroys on its own.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The answer a box of this type takes when nobody answers it.
int UnattendedAnswer(UINT type);

// Asks a box in the program's own dialogs, on the thread that raised it: the answer
// (IDOK, IDYES, ...), or nothing to leave the box to this layer. The caption is the one
// shown (never null).
using PromptHandler = std::function<std::optional<int>(HWND owner, const char* text, const char* caption, UINT type)>;
// Every box that no script answers goes to `handler` (an empty one restores this
// layer's own asking: a dialog under X11, else standard error and the unattended
// answer). Returns the handler it replaces.
PromptHandler SetPromptHandler(PromptHandler handler);

}  // namespace win
