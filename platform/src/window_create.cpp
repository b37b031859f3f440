// Window classes, creating and destroying windows, window longs and texts.
#include <algorithm>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "message_hooks.h"
#include "window_driver.h"
#include "queue_registry.h"
#include "window_table.h"
#include "win/cursor.h"
#include "win/error.h"

namespace win {

using detail::Window;
using detail::WindowClass;
using detail::WindowTable;

namespace {

// An atom is a number in the low 16 bits passed in place of a pointer. Null passes this test too,
// so ClassNameOf checks for null first.
bool IsAtom(const char* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

// Gives every form of class name one text to look up: null becomes an empty string, and the atom
// 49153 becomes "#49153".
std::string ClassNameOf(const char* name) {
  if (!name) return {};
  if (IsAtom(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return name;
}

// Keeps the surface when the client size is unchanged; otherwise makes a new one and carries the
// old picture over, so that a resize does not lose what was painted.
void ResizeSurface(Window& w) {
  int cw = detail::ClientWidth(w), ch = detail::ClientHeight(w);
  if (w.surface && cairo_image_surface_get_width(w.surface) == cw && cairo_image_surface_get_height(w.surface) == ch)
    return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cw, ch);
  if (w.surface) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, w.surface, 0, 0);
    // SOURCE replaces the target's pixels instead of blending. The copy starts at the top left: a
    // smaller surface crops the picture, and a larger one stays black in the added area until it
    // is painted.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(w.surface);
  }
  w.surface = s;
}

}  // namespace

namespace detail {
void ResizeWindowSurface(Window& w) { ResizeSurface(w); }
}  // namespace detail

// Adds a class under its text name; an atom is refused as a name. The name has to be new only for
// the same instance. The lock is held from the duplicate check to AddClass, so two threads cannot
// both add the same class.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IsAtom(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  detail::EnsureBuiltinClasses();
  auto& table = WindowTable::Instance();
  std::lock_guard lock(table.Mutex());
  if (table.FindExactClass(wc->lpszClassName, wc->hInstance)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->instance = wc->hInstance;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  // A negative count becomes 0, as CreateWindowEx casts it to an unsigned size.
  c->windowExtra = std::max(0, wc->cbWndExtra);
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->icon = wc->hIcon;
  return table.AddClass(c);
}

// A class can go only when no window uses it. CreateWindowEx raises the count it checks and
// DestroyWindow lowers it, both under the same lock.
BOOL UnregisterClass(const char* className, HINSTANCE instance) {
  auto& table = WindowTable::Instance();
  std::lock_guard lock(table.Mutex());
  auto c = table.FindExactClass(ClassNameOf(className), instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  table.RemoveClass(c);
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* out) {
  detail::EnsureBuiltinClasses();
  auto c = WindowTable::Instance().FindClass(ClassNameOf(className), instance);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASS{c->style, c->proc, 0, 0, c->instance, c->icon, c->cursor, c->background, nullptr, nullptr};
  return TRUE;
}

// Copies at most size - 1 characters and always ends the text: "Button" with a size of 4 gives
// "But" and returns 3.
int GetClassName(HWND hwnd, char* name, int size) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w || !name || size <= 0) return 0;
  std::size_t n = std::min<std::size_t>(w->cls->name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(name, w->cls->name.data(), n);
  name[n] = 0;
  return static_cast<int>(n);
}

// Checks class and parent before anything is built, then fills the record, enters it in the table
// and only then sends the creation messages, so the handlers can already use the handle. From that
// point a failure has to go through DestroyWindow, which takes back the count and the links.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  detail::EnsureBuiltinClasses();
  // The creating thread owns the window: it gets its queue now, so posts to the window
  // are kept until the thread polls.
  detail::CurrentQueue();
  auto& table = WindowTable::Instance();
  auto cls = table.FindClass(ClassNameOf(className), instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<Window> parentWindow;
  if (parent && parent != GetDesktopWindow()) {
    // An outside host's X window holds child windows; it stands in the model as a
    // top-level of its own, which lives as long as it holds any.
    if (!detail::IsXWindowId(parent))
      parentWindow = table.Find(parent);
    else if (style & WS_CHILD)
      parentWindow = table.Find(detail::ForeignParentFor(parent), true);
    if (!parentWindow) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  if ((style & WS_CHILD) && !parentWindow) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a child needs a parent
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->title = title ? title : "";
  w->style = style;
  w->exStyle = exStyle;
  // The window gets its own copy of the procedure, so a later change through GWLP_WNDPROC affects
  // this window and not its class.
  w->proc = cls->proc;
  w->extra.assign(static_cast<std::size_t>(cls->windowExtra), 0);
  w->instance = instance;
  w->thread = GetCurrentThreadId();
  // CW_USEDEFAULT in x or width decides for the pair: the y or height passed with it is ignored
  // and both become 0.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // The menu argument has two meanings: for a child it carries the control id. A window without
  // WS_CHILD takes the given parent as its owner and is not put in that window's children list.
  if (style & WS_CHILD) {
    w->parent = parentWindow->handle;
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    w->owner = parentWindow ? parentWindow->handle : nullptr;
  }
  detail::ResizeWindowSurface(*w);
  HWND hwnd;
  {
    // The table entry, the class's window count and the parent's list change under one lock, so
    // others who take it see all three or none. The end of the children list is the front, so a
    // new child lies above its siblings.
    std::lock_guard lock(table.Mutex());
    hwnd = table.Add(w);
    ++cls->windows;
    if (parentWindow) {
      if (style & WS_CHILD) parentWindow->children.push_back(hwnd);
    }
  }
  table.Log("CreateWindowEx " + cls->name);
  // The driver knows a top-level window before its procedure gets the first message, so a handler
  // may already show or move it.
  if (w->TopLevel()) detail::Driver().TopLevelCreated(*w);

  // The structure lives on this stack frame and points to the caller's strings, so a handler must
  // copy what it wants to keep.
  CREATESTRUCT cs{param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                  title, className, exStyle};
  auto lp = reinterpret_cast<LPARAM>(&cs);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After a refused WM_NCCREATE, WM_CREATE is
  // not sent.
  if (!detail::CallProc(w, WM_NCCREATE, 0, lp) || detail::CallProc(w, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!table.Find(hwnd, true)) return nullptr;  // destroyed during its creation
  // Showing goes through ShowWindow, which sends WM_SHOWWINDOW, asks for a repaint and tells the
  // driver; the style bit alone does none of that.
  if (style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    ShowWindow(hwnd, SW_SHOW);
  }
  return hwnd;
}

namespace {

// Lists the window before its descendants. The shared pointers keep each record alive while
// DestroyWindow runs handlers and takes handles out of the table.
void CollectTree(const std::shared_ptr<Window>& w, std::vector<std::shared_ptr<Window>>& out) {
  out.push_back(w);
  // Walks a copy of the list, so a change to the children does not upset the loop.
  for (HWND c : std::vector<HWND>(w->children))
    if (auto child = WindowTable::Instance().Find(c, true)) CollectTree(child, out);
}

}  // namespace

// Tears down the window, its descendants and the top-levels it owns. Messages go out while the
// handles are still in the table; the records are unlinked only afterwards. The desktop and a
// window already being destroyed are refused.
BOOL DestroyWindow(HWND hwnd) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w || w == table.Desktop() || w->destroying) {
    if (w && w->destroying) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<std::shared_ptr<Window>> tree;
  CollectTree(w, tree);
  // The whole tree is marked before any handler runs: a nested DestroyWindow on one of these
  // windows then returns FALSE, and SetFocus will not give it the focus.
  for (auto& t : tree) t->destroying = true;

  // Focus and capture leave the dying windows first; the focus window learns it.
  for (auto& t : tree) {
    if (table.focus == t->handle) SetFocus(nullptr);
    if (table.capture == t->handle) ReleaseCapture();
  }
  // Owned top-level windows go too.
  for (auto& other : table.TopLevels())
    if (other->owner == hwnd && !other->destroying) DestroyWindow(other->handle);

  if (w->TopLevel() || IsVisibleChain(*w)) {
    if (auto parent = detail::ParentOf(*w)) {
      // Both origins are in screen coordinates, so their difference is the place inside the
      // parent. With origins (110, 70) and (100, 50) and a client size of 30 by 20, the rectangle
      // is 10, 20, 40, 40.
      POINT o = detail::ClientOrigin(*w), po = detail::ClientOrigin(*parent);
      RECT r{o.x - po.x, o.y - po.y, o.x - po.x + detail::ClientWidth(*w), o.y - po.y + detail::ClientHeight(*w)};
      InvalidateRect(parent->handle, &r, TRUE);
    }
  }
  // WM_DESTROY goes from the parent down, so a parent can still reach its children; WM_NCDESTROY
  // goes from the deepest up, so it is a window's last message here.
  for (auto& t : tree) detail::CallProc(t, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) detail::CallProc(*it, WM_NCDESTROY, 0, 0);

  // Real windows at children's places go before the top-level's, which would take them along.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    if ((*it)->embeddedXWindow) detail::Driver().ChildDestroyed(**it);

  // Fetched before the loop unlinks the window; whether the parent has become empty can be told
  // only after it.
  auto holder = detail::ParentOf(*w);
  for (auto& t : tree) {
    if (t->dropTarget) {
      t->dropTarget->Release();  // the registration's reference
      t->dropTarget = nullptr;
    }
    detail::DropWindowTimers(t->handle);
    if (t->TopLevel()) detail::Driver().TopLevelDestroyed(*t);
    // Taken anew for each window, after the drop target, the timers and the driver have been dealt
    // with, so those calls run without this lock.
    std::lock_guard lock(table.Mutex());
    --t->cls->windows;
    if (auto parent = detail::ParentOf(*t)) std::erase(parent->children, t->handle);
    if (table.active == t->handle) table.active = nullptr;
    table.Remove(t->handle);
  }
  // The stand-in for an outside host's window lives as long as it holds windows of ours.
  if (holder && holder->foreignParent && holder->children.empty() && !holder->destroying) DestroyWindow(holder->handle);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WindowTable::Instance().Find(hwnd, true) ? TRUE : FALSE; }

// Climbs the parent links, so a grandchild counts as well, but a window is not its own child. The
// climb ends at a top-level window, so an owner is not taken for a parent.
BOOL IsChild(HWND parent, HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  while (w && !w->TopLevel()) {
    if (w->parent == parent) return TRUE;
    w = detail::ParentOf(*w);
  }
  return FALSE;
}

// The window's own flag is not enough: a child inside a hidden parent is not visible.
BOOL IsWindowVisible(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  return w && detail::IsVisibleChain(*w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked; FALSE also stands
// for an unknown handle.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  // True only on a real change: a disabled window being enabled compares TRUE with TRUE, an
  // enabled one being disabled FALSE with FALSE. Repeating the present state sends nothing.
  if (wasDisabled == (enable ? TRUE : FALSE)) detail::CallProc(w, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

HWND GetDesktopWindow() { return WindowTable::Instance().Desktop()->handle; }

HWND GetParent(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return nullptr;
  return w->TopLevel() ? w->owner : w->parent;
}

// Moves a child to the end of the new parent's list, which puts it in front there. Its rectangle
// keeps its numbers, which now count from the new parent's origin. Top-level windows are refused.
HWND SetParent(HWND hwnd, HWND parent) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  auto p = parent ? table.Find(parent) : nullptr;
  if (!w || (parent && !p) || w->TopLevel()) return nullptr;
  std::lock_guard lock(table.Mutex());
  HWND old = w->parent;
  if (auto op = detail::ParentOf(*w)) std::erase(op->children, hwnd);
  if (p) {
    w->parent = parent;
    p->children.push_back(hwnd);
  }
  return old;
}

// Any flag other than GA_PARENT gives the root of the window's tree.
HWND GetAncestor(HWND hwnd, UINT flags) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->TopLevel() ? GetDesktopWindow() : w->parent;
  return detail::RootOf(w)->handle;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return 0;
  // Every window in the table belongs to this process, so its own id is the answer.
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->thread;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w) return nullptr;
  std::lock_guard lock(table.Mutex());
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  auto parent = detail::ParentOf(*w);
  if (!parent) return nullptr;
  auto& sib = parent->children;
  if (relation == GW_HWNDFIRST) return sib.front();
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  // The increment is part of the test: with children a, b, c, the next of b is c, and the next of
  // c is null.
  if (relation == GW_HWNDNEXT && it != sib.end() && ++it != sib.end()) return *it;
  return nullptr;
}

// Returns the first top-level that matches. A null argument matches anything; class names are
// compared without regard to case, titles exactly.
HWND FindWindow(const char* className, const char* title) {
  for (auto& w : WindowTable::Instance().TopLevels()) {
    if (className && strcasecmp(w->cls->name.c_str(), className) != 0) continue;
    if (title && w->title != title) continue;
    return w->handle;
  }
  return nullptr;
}

namespace {

// A pointer-sized value at `index` lies inside the window's data; else the last error
// says so.
bool FitsWindowData(const Window& w, int index) {
  // The whole value has to fit, not just its first byte: with 16 bytes of data and an 8-byte
  // LONG_PTR, index 8 fits and 9 does not. Callers pass only indexes from 0 up, as the cast would
  // make a negative one huge.
  if (static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w.extra.size()) return true;
  SetLastError(ERROR_INVALID_INDEX);
  return false;
}

}  // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    LONG_PTR value = 0;
    if (!FitsWindowData(*w, index)) return 0;
    // Copied by bytes, because an index need not be aligned for a LONG_PTR.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->TopLevel() ? w->owner : w->parent);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return 0;
  // Read before anything is written, since the old value is what the caller gets back.
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  if (index >= 0) {
    if (!FitsWindowData(*w, index)) return 0;
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    SetLastError(ERROR_SUCCESS);  // an old value of 0 is then told from a failure
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      // A window must keep a procedure to receive messages, so null is refused and the old one
      // stays.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_ID:
      w->id = value;
      break;
    case GWL_STYLE: {
      // Visibility changes only through ShowWindow.
      DWORD visible = w->style & WS_VISIBLE;
      // The caller's visible bit is dropped and the present one put back: writing a style of 0 to
      // a visible window leaves just WS_VISIBLE set.
      w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | visible;
      break;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

// These narrow the result to a LONG, so pointers should go through the Ptr forms.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

// The text goes through the window procedure, so a control can handle WM_SETTEXT itself. Null is
// sent as an empty string.
BOOL SetWindowText(HWND hwnd, const char* text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* text, int size) {
  if (!text || size <= 0) return 0;
  // The caller has a valid empty string even if the procedure writes nothing.
  text[0] = 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

}  // namespace win
