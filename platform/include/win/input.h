#pragma once
// Keyboard and pointer state: virtual-key codes, the state the pointer and keys are in
// now (GetAsyncKeyState, GetCursorPos) and as of the message being handled (GetKeyState).
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_OEM_PERIOD = 0xBE;

// Negative (top bit set) while the key or button is down now. Under the headless driver
// each call advances the virtual clock by 1 ms and applies the scripted input due.
short GetAsyncKeyState(int vk);
// The state as of the last input message retrieved by the calling thread; bit 0 is the
// toggle state.
short GetKeyState(int vk);
// Screen coordinates of the pointer now (headless: advances the virtual clock by 1 ms).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Milliseconds between the two presses of a double click.
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);

}  // namespace win
