#include "X11EditorWindow.h"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vsthost {

namespace {

// Colours of the host's own, so that whatever the editor leaves unpainted shows.
constexpr unsigned long kUnpainted = 0xFF00FF;
constexpr unsigned long kToolbar = 0x404850;

}  // namespace

X11EditorWindow::X11EditorWindow(VstHost& host, const char* display, HostManners manners)
    : host_(host), manners_(manners) {
  host_.settings().pumpsQueue = false;
  display_ = XOpenDisplay(display);
  if (!display_) {
    const char* name = display ? display : std::getenv("DISPLAY");
    error_ = std::string("cannot open display ") + (name ? name : "(none)");
    return;
  }
  if (manners_.ownThread) {
    if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
      error_ = "cannot make the host thread's wake-up pipe";
      XCloseDisplay(display_);
      display_ = nullptr;
      return;
    }
    thread_ = std::thread(&X11EditorWindow::hostLoop, this);
  }
}

X11EditorWindow::~X11EditorWindow() {
  closeEditor();
  destroyWindow();
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(wakeFds_[1], &wake, 1);
    thread_.join();
  }
  for (int fd : wakeFds_)
    if (fd >= 0) ::close(fd);
  if (display_) XCloseDisplay(display_);
}

void X11EditorWindow::onHostThread(const std::function<void()>& work) {
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) {
    work();
    return;
  }
  bool done = false;
  std::unique_lock lock(mutex_);
  work_.push_back([&] {
    work();
    std::lock_guard inner(mutex_);
    done = true;
    changed_.notify_all();
  });
  const char wake = 1;
  [[maybe_unused]] const auto written = ::write(wakeFds_[1], &wake, 1);
  changed_.wait(lock, [&] { return done; });
}

void X11EditorWindow::hostLoop() {
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      work.swap(work_);
    }
    for (auto& item : work) item();
    handleEvents();
    host_.idleEditor();
    {
      std::lock_guard lock(mutex_);
      ++frames_;
    }
    changed_.notify_all();
    waitForFrame();
  }
}

bool X11EditorWindow::open(int x, int y, const std::string& title) {
  if (!display_) return false;
  bool opened = false;
  onHostThread([&] { opened = openHere(x, y, title); });
  return opened;
}

bool X11EditorWindow::openHere(int x, int y, const std::string& title) {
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
  const int editorWidth = rect->right - rect->left, editorHeight = rect->bottom - rect->top;
  const int screen = DefaultScreen(display_);
  const ::Window root = RootWindow(display_, screen);
  XSetWindowAttributes a{};
  a.background_pixel = kUnpainted;
  a.event_mask = StructureNotifyMask | ExposureMask;
  // The plug-in's windows inside are followed.
  if (manners_.toolbarFrame) a.event_mask |= SubstructureNotifyMask;
  // A host that shows its window later hands over a window of no size yet.
  const int firstWidth = manners_.showAfterOpen ? 1 : editorWidth;
  const int firstHeight = manners_.showAfterOpen ? 1 : editorHeight + manners_.slack;
  window_ = XCreateWindow(display_, root, x, y, static_cast<unsigned>(firstWidth), static_cast<unsigned>(firstHeight),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  width_ = firstWidth;
  height_ = firstHeight;
  deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  Atom protocol = deleteAtom_;
  const auto show = [&](::Window top) {
    XStoreName(display_, top, title.c_str());
    XSetWMProtocols(display_, top, &protocol, 1);
    XMapRaised(display_, top);
    if (waitForMap(top)) return true;
    error_ = "the window was never mapped";
    return false;
  };
  // The plain host shows its window first, as many do.
  if (!manners_.showAfterOpen && !show(window_)) return false;
  if (!host_.openEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)))) {
    error_ = "the plug-in did not open its editor";
    return false;
  }
  if (manners_.showAfterOpen) {
    // Sized as the editor says, then shown where it is.
    XResizeWindow(display_, window_, static_cast<unsigned>(editorWidth), static_cast<unsigned>(editorHeight));
    width_ = editorWidth;
    height_ = editorHeight;
    if (!show(window_)) return false;
  }
  if (!manners_.toolbarFrame) return true;
  // After one idle, into the frame under the toolbar.
  handleEvents();
  host_.idleEditor();
  XSetWindowAttributes f{};
  f.background_pixel = kToolbar;
  f.event_mask = StructureNotifyMask;
  frame_ = XCreateWindow(display_, root, x, y, static_cast<unsigned>(editorWidth),
                         static_cast<unsigned>(editorHeight + manners_.slack + kToolbarHeight), 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &f);
  XReparentWindow(display_, window_, frame_, 0, kToolbarHeight);
  x_ = x;
  y_ = y + kToolbarHeight;
  followPluginWindow(0, editorWidth, editorHeight);
  follows_ = 0;
  return show(frame_);
}

bool X11EditorWindow::waitForMap(unsigned long window) {
  const auto deadline = std::chrono::steady_clock::now() + kMapTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      handle(e);
      if (e.type == MapNotify && e.xmap.window == window) return true;
    }
    waitForFrame();
  }
  return false;
}

void X11EditorWindow::followPluginWindow(unsigned long child, int width, int height) {
  const int wantedHeight = height + manners_.slack;
  if (child && width == width_ && wantedHeight == height_) return;
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(wantedHeight));
  if (frame_)
    XResizeWindow(display_, frame_, static_cast<unsigned>(width), static_cast<unsigned>(wantedHeight + kToolbarHeight));
  width_ = width;
  height_ = wantedHeight;
  ++follows_;
  tellPlugin();
}

// As hosts with a frame do after each change: the window's place and size in root
// coordinates, sent by the host itself.
void X11EditorWindow::tellPlugin() {
  XEvent e{};
  e.xconfigure.type = ConfigureNotify;
  e.xconfigure.event = window_;
  e.xconfigure.window = window_;
  e.xconfigure.x = x_;
  e.xconfigure.y = y_;
  e.xconfigure.width = width_;
  e.xconfigure.height = height_;
  XSendEvent(display_, window_, False, StructureNotifyMask, &e);
  XFlush(display_);
}

void X11EditorWindow::handleEvents() {
  while (display_ && XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    handle(e);
  }
}

void X11EditorWindow::handle(_XEvent& e) {
  if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_) closeRequested_ = true;
  if (e.type == ConfigureNotify && !e.xconfigure.send_event && e.xconfigure.window == window_ &&
      e.xconfigure.event == window_) {
    width_ = e.xconfigure.width;
    height_ = e.xconfigure.height;
  }
  if (!manners_.toolbarFrame) return;
  // The plug-in's window inside ours changed: ours follows it.
  if (e.type == ConfigureNotify && e.xconfigure.event == window_ && e.xconfigure.window != window_)
    followPluginWindow(e.xconfigure.window, e.xconfigure.width, e.xconfigure.height);
  if (e.type == CreateNotify && e.xcreatewindow.parent == window_)
    followPluginWindow(e.xcreatewindow.window, e.xcreatewindow.width, e.xcreatewindow.height);
}

void X11EditorWindow::frame() {
  onHostThread([&] {
    handleEvents();
    host_.idleEditor();
  });
}

void X11EditorWindow::waitForFrame() {
  if (!display_ || XPending(display_) > 0) return;
  pollfd p[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  const nfds_t count = wakeFds_[0] >= 0 ? 2 : 1;
  if (::poll(p, count, static_cast<int>(manners_.idlePeriod.count())) > 0 && (p[1].revents & POLLIN)) {
    char drained[64];
    while (::read(wakeFds_[0], drained, sizeof drained) > 0) {
    }
  }
}

bool X11EditorWindow::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!thread_.joinable()) {
    for (;;) {
      frame();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      waitForFrame();
    }
  }
  for (;;) {
    if (done()) return true;
    std::unique_lock lock(mutex_);
    const std::uint64_t seen = frames_;
    if (!changed_.wait_until(lock, deadline, [&] { return frames_ != seen; })) return false;
  }
}

bool X11EditorWindow::runFrames(int count, std::chrono::milliseconds timeout) {
  if (!thread_.joinable()) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int i = 0; i < count; ++i) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      frame();
      waitForFrame();
    }
    return true;
  }
  std::unique_lock lock(mutex_);
  const std::uint64_t until = frames_ + static_cast<std::uint64_t>(count);
  return changed_.wait_for(lock, timeout, [&] { return frames_ >= until; });
}

bool X11EditorWindow::runUntilClosed(std::chrono::milliseconds timeout) {
  return runUntil([this] { return closeRequested_.load(); }, timeout);
}

void X11EditorWindow::closeEditor() {
  onHostThread([&] { host_.closeEditor(); });
}

void X11EditorWindow::destroyWindow() {
  if (!display_) return;
  onHostThread([&] {
    if (!window_) return;
    XDestroyWindow(display_, frame_ ? frame_ : window_);
    XSync(display_, False);
    window_ = 0;
    frame_ = 0;
  });
}

int X11EditorWindow::childWindows() {
  int count = 0;
  onHostThread([&] {
    if (!display_ || !window_) return;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, window_, &root, &parent, &children, &n)) return;
    if (children) XFree(children);
    count = static_cast<int>(n);
  });
  return count;
}

X11EditorWindow::Size X11EditorWindow::sizeOf(unsigned long window) {
  XWindowAttributes a;
  if (!window || !XGetWindowAttributes(display_, window, &a)) return {};
  return {a.width, a.height};
}

X11EditorWindow::Size X11EditorWindow::windowSize() {
  Size size;
  onHostThread([&] { size = display_ ? sizeOf(window_) : Size{}; });
  return size;
}

X11EditorWindow::Size X11EditorWindow::outerSize() {
  Size size;
  onHostThread([&] { size = display_ ? sizeOf(outerWindow()) : Size{}; });
  return size;
}

X11EditorWindow::Size X11EditorWindow::editorSize() {
  Size size;
  onHostThread([&] {
    if (!display_ || !window_) return;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, window_, &root, &parent, &children, &n)) return;
    if (n > 0) size = sizeOf(children[0]);
    if (children) XFree(children);
  });
  return size;
}

std::vector<std::uint32_t> X11EditorWindow::capture() {
  std::vector<std::uint32_t> pixels;
  onHostThread([&] {
    if (!display_ || !window_) return;
    const Size size = sizeOf(window_);
    const int width = size.width, height = size.height;
    if (width <= 0 || height <= 0) return;
    XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
            static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
    XDestroyImage(image);
  });
  return pixels;
}

bool X11EditorWindow::savePng(const std::string& path) {
  std::vector<std::uint32_t> pixels = capture();
  const Size size = windowSize();
  const int width = size.width, height = size.height;
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) || pixels.empty())
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < height; ++row)
    std::memcpy(data + static_cast<std::ptrdiff_t>(row) * stride,
                pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace vsthost
