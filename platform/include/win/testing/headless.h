#pragma once
// Control interface of the headless driver, for tests and the testbed: the virtual
// screen, a scripted input timeline, the menu chooser, drags, the window tree, counters,
// a log of selected calls and pictures of any window; scripted file and folder choosers,
// the cursor, the reported system version and COM initialisation counts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/api.h"
#include "win/testing/shown_history.h"
#include "win/dragdrop.h"
#include "win/testing/clock.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {
namespace headless {

// Fresh state for a test: virtual clock on, input script and menu chooser cleared, the
// screen 1280 x 1024, buttons not swapped, double-click time 500 ms.
void Reset();
void SetScreenSize(int width, int height);
void SetSwapButtons(bool swapped);

// Scripted input. Events happen at virtual ticks; a due event applies when code polls
// (PeekMessage, GetMessage, GetAsyncKeyState, GetCursorPos): the async state changes,
// presses and releases go to the deepest visible window under the pointer (or the
// capture window) in client coordinates, the wheel to the focus window (else the window
// under the pointer) in screen coordinates, keys and characters to the focus window.
enum class Button { Left, Middle, Right };
struct InputEvent {
  enum class Type { Move, Press, Release, KeyDown, KeyUp, Char, Wheel };
  Type type = Type::Move;
  POINT point{0, 0};  // Move
  Button button = Button::Left;
  int vk = 0;              // KeyDown, KeyUp
  std::string text;        // KeyDown: what the key types (WM_CHAR through TranslateMessage)
  unsigned codePoint = 0;  // Char
  int delta = 0;           // Wheel: multiples of WHEEL_DELTA, positive away from the user
};
void ScheduleInput(std::uint64_t tick, InputEvent event);
// Appends `event` `delayMs` after the last scheduled event (or after now).
void QueueInput(InputEvent event, DWORD delayMs = 0);
void MoveTo(int screenX, int screenY, DWORD delayMs = 0);
void Press(Button button, DWORD delayMs = 0);
void Release(Button button, DWORD delayMs = 0);
// Move, press, hold for holdMs, release.
void Click(int screenX, int screenY, Button button = Button::Left, DWORD holdMs = 100);
void Key(int vk, const std::string& text = "", DWORD delayMs = 0);  // down then up
void Type(const std::string& text, DWORD delayMs = 0);              // one key per character
void Wheel(int delta, DWORD delayMs = 0);
bool InputPending();
void ClearInput();
// Pumps messages and timers until the script is done and nothing is due.
bool RunUntilIdle(DWORD timeoutMs = 10000);
// Tracking loops that poll with a button still held after the script has ended for more
// than 10 virtual seconds get every button released; each such rescue is counted.
long WatchdogTrips();

// Menus.
struct MenuItemShown {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  std::vector<MenuItemShown> submenu;
  UINT_PTR itemData = 0;  // an owner-drawn item's data
};
struct MenuShown {
  HWND owner = nullptr;
  POINT at{0, 0};
  UINT flags = 0;
  std::vector<MenuItemShown> items;
  int minWidth = 0;  // the narrowest the menu is drawn
};
// The chooser answers with an id, or nullopt to cancel. It may advance the clock and
// pump (PumpMessages) before answering, to model time passing with the menu open.
using MenuChooser = std::function<std::optional<UINT>(const MenuShown&)>;
void SetMenuChooser(MenuChooser chooser);  // none: every menu is cancelled
// Choosers that answer by id or by a text path ("Sub/Item"); unknown texts cancel.
MenuChooser ChooseId(UINT id);
MenuChooser ChooseText(const std::string& path);
// Menus of OpenPopupMenu are answered by the chooser as they open, unless menus are held:
// then each stays open, across any number of pumps, until AnswerOpenMenu answers it as
// a person would (an id, or nullopt to cancel). Reset stops holding.
void HoldMenusOpen(bool hold);
// The held menu open now, if any.
std::optional<MenuShown> OpenMenu();
// False when no held menu is open.
bool AnswerOpenMenu(std::optional<UINT> id);
// The latest testing::kShownHistoryLimit menus shown, oldest first.
std::vector<MenuShown> MenuHistory();
// The id of the item at `path` in `menu`, if any.
std::optional<UINT> FindMenuItem(const MenuShown& menu, const std::string& path);
// Writes a picture of the menu as the drivers draw it; owner-drawn items are sized and
// drawn by the menu's owner.
bool WriteMenuPng(const MenuShown& menu, const std::string& path);

// Drags onto the drop target registered for the deepest window under a screen point
// (the window itself when it has none, else its nearest ancestor that has one).
// E_FAIL when no target is there.
HRESULT DragEnter(IDataObject* data, POINT screen, DWORD keyState, DWORD* effect);
HRESULT DragOver(POINT screen, DWORD keyState, DWORD* effect);
HRESULT DragLeave();
HRESULT Drop(IDataObject* data, POINT screen, DWORD keyState, DWORD* effect);
// A data object offering text (CF_TEXT; `text` bytes as given, no terminator added when
// `terminate` is false) and/or files (CF_HDROP). It starts with one reference.
IDataObject* CreateDataObject(std::optional<std::string> text, std::vector<std::string> files = {},
                              bool terminate = true);
// Drop targets registered now.
int RegisteredDropTargets();
// A shell drop of files at a screen point: WM_DROPFILES is posted to the deepest window
// under the point that accepts files (WS_EX_ACCEPTFILES), or to its nearest such
// ancestor, with the drop point in that window's client coordinates. False when no
// window there accepts files.
bool DropFiles(const std::vector<std::string>& paths, POINT screen);

// Observation.
std::string DumpWindowTree();
long LiveWindows();
long BadWindowHandles();  // calls that named a dead or foreign window
long LiveMenus();
std::vector<std::string> CallLog();  // "CreateWindowEx EDIT", "TrackPopupMenu", "SetCursor 32514", ...
void ClearCallLog();

// The window with its visible descendants composited, as the screen would show it.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Picture Snapshot(HWND hwnd);
bool WriteSnapshotPng(HWND hwnd, const std::string& path);
// A client pixel of the composited window; CLR_INVALID outside.
COLORREF PixelAt(HWND hwnd, int x, int y);

// File and folder choosers.
enum class ChooserKind { OpenFile, SaveFile, Folder };

struct ChooserShown {
  ChooserKind kind;
  HWND owner;
  std::string title;
  std::string initial;  // initial file name or folder
  std::string answer;   // empty: cancelled
};

// Queues answers for the next choosers, first in first out; an empty text cancels.
// Choosers beyond the script cancel.
void ScriptChooserAnswers(std::vector<std::string> answers);
// Folders the user goes through in the next file chooser before answering, each a folder
// change its hook hears of.
void ScriptChooserFolderVisits(std::vector<std::string> folders);
// The latest testing::kShownHistoryLimit choosers shown, oldest first.
std::vector<ChooserShown> ChooserHistory();
void ResetChoosers();

// The IDC_ number of the current cursor, 0 when none is set.
unsigned CurrentCursorId();
int CursorDisplayCount();

// Characters an EDIT refused (over its limit) since the process started.
long EditBeeps();

// The version GetVersionEx reports (Windows 98: platform 1, version 4.10).
void SetReportedVersion(DWORD platformId, DWORD majorVersion, DWORD minorVersion);

// Outstanding COM and OLE initialisations of the calling thread.
LONG OleInitCount();
LONG ComInitCount();

}  // namespace headless
}  // namespace win
