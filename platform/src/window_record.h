#pragma once
// What the layer keeps for every window class and window.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "win/dragdrop.h"
#include "win/window.h"

namespace win::detail {

struct WindowClass {
  std::string name;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  ATOM atom = 0;
  bool builtin = false;
  int windows = 0;      // live windows of the class
  int windowExtra = 0;  // bytes of window data each window of the class carries
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // children only
  HWND owner = nullptr;   // top-level windows only
  RECT rect{0, 0, 0, 0};  // children: parent client coordinates; top-levels: screen
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;  // the class's window data, reached by index 0 and up
  WNDPROC proc = nullptr;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  DWORD thread = 0;
  cairo_surface_t* surface = nullptr;  // client area
  std::vector<RECT> update;            // client coordinates, disjoint
  bool erasePending = false;
  bool visible = false;
  bool destroying = false;
  std::vector<HWND> children;  // bottom of the z-order first
  IDropTarget* dropTarget = nullptr;
  std::shared_ptr<void> builtinState;  // state of built-in classes (EDIT, buttons)
  unsigned long xwindow = 0;           // X11 driver: the real window of a top-level
  // X11 driver: the outside host's window this top-level stands for (0: one of ours).
  unsigned long foreignParent = 0;
  // X11 driver: the real window standing at a child's place for another toolkit (0: none).
  unsigned long embeddedXWindow = 0;

  ~Window() {
    if (surface) cairo_surface_destroy(surface);
  }
  bool TopLevel() const { return (style & WS_CHILD) == 0; }
};

// Non-client insets of a window: left, top, right, bottom.
RECT NonClientInsets(const Window& w);
int ClientWidth(const Window& w);
int ClientHeight(const Window& w);

}  // namespace win::detail
