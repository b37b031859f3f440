#pragma once
// The process-wide table of windows and classes, and the state that goes with them:
// focus, capture, active window. Handles carry a generation and a tag above the 29-bit
// X11 id range, so stale values and foreign X11 ids are told apart from live windows.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "window_record.h"

namespace win::detail {

class WindowTable {
 public:
  static WindowTable& Instance();

  std::recursive_mutex& Mutex() { return mutex_; }

  // Null for dead or foreign handles; counts the bad handle unless `quiet`.
  std::shared_ptr<Window> Find(HWND hwnd, bool quiet = false);
  HWND Add(std::shared_ptr<Window> window);
  void Remove(HWND hwnd);
  std::vector<std::shared_ptr<Window>> All();
  std::vector<std::shared_ptr<Window>> TopLevels();  // creation order
  std::shared_ptr<Window> Desktop();
  long Live();
  long BadHandles() const { return badHandles_; }
  void CountBadHandle() { ++badHandles_; }
  void ResetBadHandles();

  // Classes.
  std::shared_ptr<WindowClass> FindClass(const std::string& name, HINSTANCE instance);
  std::shared_ptr<WindowClass> FindExactClass(const std::string& name, HINSTANCE instance);
  ATOM AddClass(std::shared_ptr<WindowClass> cls);
  void RemoveClass(const std::shared_ptr<WindowClass>& cls);
  void AddBuiltinClass(const std::string& name, WNDPROC proc, HBRUSH background, HCURSOR cursor, int windowExtra = 0);

  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;

  void Log(const std::string& entry);
  std::vector<std::string> CallLog();
  void ClearCallLog();

 private:
  WindowTable();
  struct Slot {
    std::shared_ptr<Window> window;
    std::uint32_t generation = 0;
  };
  std::recursive_mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> freeSlots_;
  std::vector<std::shared_ptr<WindowClass>> classes_;
  std::vector<HWND> order_;  // live windows in creation order
  ATOM nextAtom_ = 0xC000;
  long badHandles_ = 0;
  std::vector<std::string> log_;
};

// Dispatch helpers shared by the window area.
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam);
std::shared_ptr<Window> ParentOf(const Window& w);
// Client origin of `w` in screen coordinates.
POINT ClientOrigin(const Window& w);
// Top-level window holding `w` (w itself for a top-level).
std::shared_ptr<Window> RootOf(const std::shared_ptr<Window>& w);
bool IsVisibleChain(const Window& w);
// Deepest visible enabled window at a screen point, among this process's windows.
std::shared_ptr<Window> WindowAt(POINT screen);
void EnsureBuiltinClasses();

}  // namespace win::detail

namespace win::detail {
void ResizeWindowSurface(Window& w);
// Procedures of the built-in classes.
LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The class background of `w` as a brush (system colour indexes resolved).
HBRUSH ClassBrush(const Window& w);
// Presents the top-level window holding `w` through the driver: all of it, or (`whole`
// false, after drawing into `w`) only what `w` covers.
void PresentWindow(const std::shared_ptr<Window>& w, bool whole = true);
}  // namespace win::detail
