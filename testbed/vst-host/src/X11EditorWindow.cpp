#include "X11EditorWindow.h"

#include <cairo.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vsthost {

X11EditorWindow::X11EditorWindow(VstHost& host, const char* display) : host_(host) {
  host_.settings().pumpsQueue = false;
  display_ = XOpenDisplay(display);
  if (!display_) {
    const char* name = display ? display : std::getenv("DISPLAY");
    error_ = std::string("cannot open display ") + (name ? name : "(none)");
  }
}

X11EditorWindow::~X11EditorWindow() {
  closeEditor();
  destroyWindow();
  if (display_) XCloseDisplay(display_);
}

bool X11EditorWindow::open(int x, int y, const std::string& title) {
  if (!display_) return false;
  AEffect* effect = host_.effect();
  if (!effect || !(effect->flags & effFlagsHasEditor)) {
    error_ = "the plug-in has no editor";
    return false;
  }
  ERect* rect = nullptr;
  if (!host_.dispatch(effEditGetRect, 0, 0, &rect) || !rect || rect->right <= rect->left || rect->bottom <= rect->top) {
    error_ = "the editor reports no size";
    return false;
  }
  x_ = x;
  y_ = y;
  width_ = rect->right - rect->left;
  height_ = rect->bottom - rect->top;
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes a{};
  // A colour of the host's own, so that whatever the editor leaves unpainted shows.
  a.background_pixel = 0xFF00FF;
  a.event_mask = StructureNotifyMask | ExposureMask;
  window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWEventMask, &a);
  XStoreName(display_, window_, title.c_str());
  deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  Atom protocol = deleteAtom_;
  XSetWMProtocols(display_, window_, &protocol, 1);
  XMapRaised(display_, window_);
  // The editor opens once the window is on the screen, as a host shows its window first.
  bool mapped = false;
  const auto deadline = std::chrono::steady_clock::now() + kMapTimeout;
  while (!mapped && std::chrono::steady_clock::now() < deadline) {
    while (!mapped && XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      mapped = e.type == MapNotify && e.xmap.window == window_;
    }
    if (!mapped) waitForFrame();
  }
  if (!mapped) {
    error_ = "the window was never mapped";
    return false;
  }
  if (!host_.openEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)))) {
    error_ = "the plug-in did not open its editor";
    return false;
  }
  return true;
}

void X11EditorWindow::handleEvents() {
  while (display_ && XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_) closeRequested_ = true;
    if (e.type == ConfigureNotify && e.xconfigure.window == window_) {
      width_ = e.xconfigure.width;
      height_ = e.xconfigure.height;
    }
  }
}

void X11EditorWindow::frame() {
  handleEvents();
  host_.idleEditor();
}

void X11EditorWindow::waitForFrame() {
  if (!display_ || XPending(display_) > 0) return;
  pollfd p{ConnectionNumber(display_), POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(kFramePeriod.count()));
}

bool X11EditorWindow::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    frame();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    waitForFrame();
  }
}

bool X11EditorWindow::runUntilClosed(std::chrono::milliseconds timeout) {
  return runUntil([this] { return closeRequested_; }, timeout);
}

void X11EditorWindow::closeEditor() { host_.closeEditor(); }

void X11EditorWindow::destroyWindow() {
  if (!display_ || !window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  window_ = 0;
}

int X11EditorWindow::childWindows() {
  if (!display_ || !window_) return 0;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, window_, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return static_cast<int>(count);
}

std::vector<std::uint32_t> X11EditorWindow::capture() {
  if (!display_ || !window_) return {};
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                            AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int row = 0; row < height_; ++row)
    for (int column = 0; column < width_; ++column)
      pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(column)] =
          static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

bool X11EditorWindow::savePng(const std::string& path) {
  std::vector<std::uint32_t> pixels = capture();
  if (pixels.empty()) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < height_; ++row)
    std::memcpy(data + static_cast<std::ptrdiff_t>(row) * stride,
                pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_),
                static_cast<std::size_t>(width_) * 4);
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace vsthost
