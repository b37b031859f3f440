#pragma once
// What a driver does for the window model: show top-level windows, bring in real input,
// report the pointer and keys as they are now, show cursors, and run popup menus.
#include <cstdint>
#include <memory>
#include <optional>

#include "menu_tree.h"
#include "window_record.h"
#include "win/driver.h"

namespace win::detail {

struct MenuRequest {
  std::shared_ptr<MenuNode> menu;
  POINT at{0, 0};
  UINT flags = 0;
  HWND owner = nullptr;
  int minWidth = 0;
};

// Closes a menu of OpenPopupMenu: a choice that names an enabled item still in the menu
// is posted to the owner as WM_COMMAND, then WM_EXITMENULOOP follows.
void FinishOpenMenu(const MenuRequest& request, std::optional<UINT> choice);
// Counts menus open now, modal or not, and keeps what the latest shows (for tests that
// ask from another thread).
void MenuOpened(const MenuRequest& request);
void MenuClosed();

class WindowDriverBase {
 public:
  virtual ~WindowDriverBase() = default;
  virtual WindowDriver Kind() const = 0;

  virtual void TopLevelCreated(Window&) {}
  virtual void TopLevelDestroyed(Window&) {}
  // Moved, resized, shown, hidden or renamed.
  virtual void TopLevelChanged(Window&) {}
  // The picture of a top-level window changed: inside `damage` (client coordinates), or
  // anywhere when it is null.
  virtual void Present(const std::shared_ptr<Window>&, const RECT* /*damage*/) {}
  virtual void FocusChanged(HWND) {}
  // At every retrieval and poll of the calling thread.
  virtual void Poll(DWORD thread) = 0;
  virtual std::optional<std::uint64_t> NextEventTime(DWORD thread) = 0;
  // Keys and pointer as they are now.
  virtual bool AsyncKeyDown(int vk) = 0;
  virtual POINT PointerNow() = 0;
  virtual void MovePointer(POINT screen) = 0;
  virtual void ShowCursorShape(unsigned id, bool visible) = 0;
  // Runs the menu; the chosen id or nullopt.
  virtual std::optional<UINT> TrackMenu(const MenuRequest& request) = 0;
  // Opens the menu without waiting for it; it is run from Poll, and ends with
  // FinishOpenMenu. False when it cannot be shown.
  virtual bool OpenMenu(const MenuRequest& request) = 0;
  // Ends the menu of OpenMenu as cancelled; false when none is open.
  virtual bool EndOpenMenu() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // Windows of other X clients (an outside host's editor window).
  virtual bool ForeignWindowExists(unsigned long) { return false; }
  // The top-level of this layer standing for that window, made on first use; null when
  // the window cannot be had.
  virtual HWND ForeignParent(unsigned long) { return nullptr; }
  // The real window at the child's place (win/embedded_window.h), made on first use; 0
  // when the driver has none.
  virtual unsigned long Embed(Window&) { return 0; }
  // A child window moved, resized, was shown or hidden.
  virtual void ChildChanged(Window&) {}
  // A child window with a real window at its place is being destroyed.
  virtual void ChildDestroyed(Window&) {}
};

WindowDriverBase& Driver();
// The driver if one has been chosen yet; never chooses one.
WindowDriverBase* ChosenDriver();
std::unique_ptr<WindowDriverBase> MakeHeadlessDriver();
// Null with *why set when the display cannot be opened.
std::unique_ptr<WindowDriverBase> MakeX11Driver(const char* display, std::string* why);

// Window handles of this layer carry a tag above the 29 bits of an X window id.
bool IsXWindowId(HWND value);
// The top-level standing for the X window `value` that an outside host handed over as a
// parent; the X11 driver takes over from an idle headless driver for it. Null (with the
// reason on standard error) without a display or when there is no such window.
HWND ForeignParentFor(HWND value);

}  // namespace win::detail
