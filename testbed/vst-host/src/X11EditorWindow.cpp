/*
 * Opens a plug-in's editor inside an X window, keeps it alive with idle calls, and measures or
 * photographs it. The public calls pass their X work through onHostThread(), which hands it to the
 * EditorThread when there is one and runs it on the caller otherwise. Events drained from the
 * connection go to handle(), which updates the known size, notes a close request and, with a
 * toolbar frame, resizes the host's windows after the plug-in's. The editor has to be closed
 * before its window is destroyed, and the window before the connection closes.
 */
#include "X11EditorWindow.h"

#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

// A failure here leaves display_ null and the reason in error_, and open() then returns false. The
// host's pumpsQueue setting is turned off in either case and stays off after this window is gone.
X11EditorWindow::X11EditorWindow(VstHost& host, const char* display, HostManners manners)
    : host_(host), manners_(manners) {
  host_.settings().pumpsQueue = false;
  display_ = XOpenDisplay(display);
  if (!display_) {
    // XOpenDisplay(nullptr) takes the name from DISPLAY, so the message looks there too.
    const char* name = display ? display : std::getenv("DISPLAY");
    error_ = std::string("cannot open display ") + (name ? name : "(none)");
    return;
  }
  if (!manners_.ownThread) return;
  // A thread passed in the manners can serve several windows; otherwise this window makes one of
  // its own.
  thread_ = manners_.thread ? manners_.thread : std::make_shared<EditorThread>(manners_.idlePeriod);
  if (!thread_->started()) {
    error_ = thread_->error();
    thread_.reset();
    XCloseDisplay(display_);
    display_ = nullptr;
    return;
  }
  // From here on the thread can call idleFrame(), even before open() has been called.
  client_ = thread_->add(ConnectionNumber(display_), [this] { idleFrame(); });
}

// The order matters: the editor goes while its parent window still exists, and the window while
// the thread still serves it. The callback, which uses `this` and the connection, is taken off
// before the connection closes.
X11EditorWindow::~X11EditorWindow() {
  closeEditor();
  destroyWindow();
  if (thread_) thread_->remove(client_);
  // A thread of this window's own stops here.
  thread_.reset();
  if (display_) XCloseDisplay(display_);
}

// Callers pass lambdas that write to their locals by reference and read them right afterwards, so
// run() has to finish the work before it returns.
void X11EditorWindow::onHostThread(const std::function<void()>& work) {
  if (thread_)
    thread_->run(work);
  else
    work();
}

bool X11EditorWindow::open(int x, int y, const std::string& title) {
  if (!display_) return false;
  bool opened = false;
  onHostThread([&] { opened = openHere(x, y, title); });
  return opened;
}

// Does the work of open() on the thread that owns the editor. A false return may leave window_
// created, and even the editor open; closeEditor() and destroyWindow() clear up after that as
// after a success.
bool X11EditorWindow::openHere(int x, int y, const std::string& title) {
  AEffect* effect = host_.effect();
  if (!effect || !(effect->flags & effFlagsHasEditor)) {
    error_ = "the plug-in has no editor";
    return false;
  }
  int editorWidth = 0, editorHeight = 0;
  // An empty or missing rectangle counts as no answer and leaves the two sizes as they were. Left
  // 0, right 400, top 0 and bottom 300 give 400x300.
  const auto askSize = [&] {
    ERect* rect = nullptr;
    if (!host_.dispatch(effEditGetRect, 0, 0, &rect) || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
      return false;
    editorWidth = rect->right - rect->left;
    editorHeight = rect->bottom - rect->top;
    return true;
  };
  // Some plug-ins (LSP's) know their size only once their editor is open: the window is
  // then handed over first and sized after, as a host that shows it later does.
  const bool sizeKnown = askSize();
  const bool showLater = manners_.showAfterOpen || !sizeKnown;
  x_ = x;
  y_ = y;
  const int screen = DefaultScreen(display_);
  const ::Window root = RootWindow(display_, screen);
  XSetWindowAttributes a{};
  a.background_pixel = kUnpainted;
  // StructureNotifyMask brings the MapNotify that waitForMap() waits for and the window's own
  // ConfigureNotify.
  a.event_mask = StructureNotifyMask | ExposureMask;
  // The plug-in's windows inside are followed.
  if (manners_.toolbarFrame) a.event_mask |= SubstructureNotifyMask;
  // A host that shows its window later hands over a window of no size yet.
  const int firstWidth = showLater ? 1 : editorWidth;
  // X refuses a window with a zero side, so 1x1 stands for no size. Otherwise the slack is added
  // below the editor: 300 rows with a slack of 20 make a window of 320.
  const int firstHeight = showLater ? 1 : editorHeight + manners_.slack;
  window_ = XCreateWindow(display_, root, x, y, static_cast<unsigned>(firstWidth), static_cast<unsigned>(firstHeight),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  width_ = firstWidth;
  height_ = firstHeight;
  // With this protocol set, the window manager's close button sends a ClientMessage, which
  // handle() recognises by this atom, instead of cutting the connection.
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
  if (!showLater && !show(window_)) return false;
  // The window's X id travels as the pointer's value; it is not the address of anything.
  if (!host_.openEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window_)))) {
    error_ = "the plug-in did not open its editor";
    return false;
  }
  // Set only after a successful open, since idleFrame() starts idling the editor once it is true.
  editorOpen_ = true;
  // Asked again now that the editor is open.
  const int shownWidth = editorWidth, shownHeight = editorHeight;
  // askSize() stands first so that it runs even when the size was known. If it fails then, the
  // earlier answer stays in force.
  if (!askSize() && !sizeKnown) {
    error_ = "the editor reports no size, before or after it opened";
    return false;
  }
  // An editor that said 400x300 before opening and 500x300 after it gets its window widened here;
  // an unchanged size costs no request.
  if (!showLater && (editorWidth != shownWidth || editorHeight != shownHeight)) {
    XResizeWindow(display_, window_, static_cast<unsigned>(editorWidth),
                  static_cast<unsigned>(editorHeight + manners_.slack));
    width_ = editorWidth;
    height_ = editorHeight + manners_.slack;
  }
  if (showLater) {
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
  // The frame holds the toolbar, the editor and the slack, one below the other.
  frame_ = XCreateWindow(display_, root, x, y, static_cast<unsigned>(editorWidth),
                         static_cast<unsigned>(editorHeight + manners_.slack + kToolbarHeight), 0, CopyFromParent,
                         InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &f);
  XReparentWindow(display_, window_, frame_, 0, kToolbarHeight);
  // x_ and y_ stay in root coordinates, although window_ now sits at (0, kToolbarHeight) within
  // the frame; tellPlugin() and saveScreenPng() rely on that.
  x_ = x;
  y_ = y + kToolbarHeight;
  // Child 0 passes the check for an unchanged size, so the plug-in is told its new place in any
  // case. The counter is then reset, so that it counts only changes that come after.
  followPluginWindow(0, editorWidth, editorHeight);
  follows_ = 0;
  return show(frame_);
}

// Events met while waiting still go through handle(), so a resize or a close request that arrives
// before the map is not lost. Those queued behind the MapNotify stay for handleEvents().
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

// The check for an unchanged size keeps this from going round in circles: a child grown to 500x300
// resizes the windows once, and a further event with 500x300 returns at once.
void X11EditorWindow::followPluginWindow(unsigned long child, int width, int height) {
  const int wantedHeight = height + manners_.slack;
  if (child && width == width_ && wantedHeight == height_) return;
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(wantedHeight));
  if (frame_)
    XResizeWindow(display_, frame_, static_cast<unsigned>(width), static_cast<unsigned>(wantedHeight + kToolbarHeight));
  // Recorded without waiting for the server's ConfigureNotify, because tellPlugin() sends these
  // values straight away.
  width_ = width;
  height_ = wantedHeight;
  ++follows_;
  tellPlugin();
}

// As hosts with a frame do after each change: the window's place and size in root
// coordinates, sent by the host itself.
void X11EditorWindow::tellPlugin() {
  // This reaches every client that selected StructureNotifyMask on window_, this one included.
  // XSendEvent marks the copy with send_event, by which handle() tells it from a real change of
  // size.
  XEvent e{};
  e.xconfigure.type = ConfigureNotify;
  e.xconfigure.event = window_;
  e.xconfigure.window = window_;
  e.xconfigure.x = x_;
  e.xconfigure.y = y_;
  e.xconfigure.width = width_;
  e.xconfigure.height = height_;
  XSendEvent(display_, window_, False, StructureNotifyMask, &e);
  // No reply is awaited here, so without the flush the event could linger in Xlib's output buffer.
  XFlush(display_);
}

// XPending() does not block, so this returns as soon as the queue is empty.
void X11EditorWindow::handleEvents() {
  while (display_ && XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    handle(e);
  }
}

// Shared by handleEvents() and waitForMap(). A close request only raises a flag; the window stays
// until its owner destroys it.
void X11EditorWindow::handle(_XEvent& e) {
  if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_) closeRequested_ = true;
  // Only a report about window_ itself counts as its size. Reports about a child also carry
  // window_ as `event`, but name the child in `window`.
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

// One turn of the host: events first, so that the editor idles with the sizes already up to date.
// The editor's thread calls it by itself; frame() asks for one more turn. idles_ counts only turns
// that reached the editor.
void X11EditorWindow::idleFrame() {
  handleEvents();
  // A host idles the editors it opened; the plug-in may still be loading before that.
  if (!editorOpen_) return;
  host_.idleEditor();
  ++idles_;
}

void X11EditorWindow::frame() {
  onHostThread([&] { idleFrame(); });
}

// poll() sees only the socket. Events that Xlib has already read into its queue would not wake it,
// hence the XPending() test first. The wait ends after one idle period at the latest, or earlier
// when something arrives.
void X11EditorWindow::waitForFrame() {
  if (!display_ || XPending(display_) > 0) return;
  pollfd p{ConnectionNumber(display_), POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(manners_.idlePeriod.count()));
}

// Without a thread the caller drives the frames. `done` is asked after each frame and before the
// clock, so even a timeout of 0 runs one frame, and a condition met at the last moment still
// counts.
bool X11EditorWindow::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (thread_) return thread_->runUntil(done, timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    frame();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    waitForFrame();
  }
}

// False when the time ran out before `count` frames were begun; a count of 0 is true at once. An
// event can cut a wait short, so the frames are not evenly spaced.
bool X11EditorWindow::runFrames(int count, std::chrono::milliseconds timeout) {
  if (thread_) return thread_->runFrames(count, timeout);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (int i = 0; i < count; ++i) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    frame();
    waitForFrame();
  }
  return true;
}

bool X11EditorWindow::runUntilClosed(std::chrono::milliseconds timeout) {
  return runUntil([this] { return closeRequested_.load(); }, timeout);
}

// Marking the editor closed and closing it are one piece of work, so no idle turn of the thread
// falls between them. TryEditor() closes the editor and the destructor then comes here again, so
// the host's closeEditor() must bear a repeated call.
void X11EditorWindow::closeEditor() {
  onHostThread([&] {
    editorOpen_ = false;
    host_.closeEditor();
  });
}

void X11EditorWindow::destroyWindow() {
  if (!display_) return;
  onHostThread([&] {
    if (!window_) return;
    // Destroying the frame takes window_, its child, along. Clearing both ids makes a second call
    // do nothing.
    XDestroyWindow(display_, frame_ ? frame_ : window_);
    XSync(display_, False);
    window_ = 0;
    frame_ = 0;
  });
}

// Counts direct children only, not their descendants; 0 when there is no window or the query
// fails. The server's list is needed only for its length and is freed at once.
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

// Gives an empty Size for window 0 or a failed query. It talks to the server directly, so callers
// run it inside onHostThread().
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
    // XQueryTree() lists children from the bottom of the stack up, so with several of them this is
    // the lowest.
    if (n > 0) size = sizeOf(children[0]);
    if (children) XFree(children);
  });
  return size;
}

namespace {

// Pixels of `image`, 0x00RRGGBB, rows top first.
std::vector<std::uint32_t> PixelsOf(XImage* image, int width, int height) {
  // Row by row without gaps: in an image 400 wide, column 2 of row 1 lands at index 402. The mask
  // drops whatever the server leaves above the 24 colour bits.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
          static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF);
  return pixels;
}

bool WritePng(const std::vector<std::uint32_t>& pixels, int width, int height, const std::string& path) {
  // A capture that failed comes as an empty vector and is turned away here; 400x300 needs exactly
  // 120000 pixels.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Cairo's rows may be padded, so each is copied to its own stride. RGB24 keeps a pixel in 32
  // bits, the upper eight unused, which matches the layout of `pixels`.
  for (int row = 0; row < height; ++row)
    std::memcpy(data + static_cast<std::ptrdiff_t>(row) * stride,
                pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

std::vector<std::uint32_t> X11EditorWindow::capture() {
  std::vector<std::uint32_t> pixels;
  onHostThread([&] {
    if (!display_ || !window_) return;
    const Size size = sizeOf(window_);
    if (size.width <= 0 || size.height <= 0) return;
    // The image includes the plug-in's child windows where they are visible. X requires the window
    // to be mapped and the rectangle to lie on the screen.
    XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    if (!image) return;
    pixels = PixelsOf(image, size.width, size.height);
    XDestroyImage(image);
  });
  return pixels;
}

// The size is asked after the capture, in a separate turn. If the window changed its area in
// between, the pixel count no longer fits and WritePng() returns false.
bool X11EditorWindow::savePng(const std::string& path) {
  const std::vector<std::uint32_t> pixels = capture();
  const Size size = windowSize();
  return WritePng(pixels, size.width, size.height, path);
}

// Reads the root window instead of window_, so menus and popups that lie over or beside the editor
// are in the picture.
bool X11EditorWindow::saveScreenPng(const std::string& path, int extraWidth, int extraHeight) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  onHostThread([&] {
    if (!display_ || !window_) return;
    const Size size = sizeOf(window_);
    const int screen = DefaultScreen(display_);
    // Cut at the screen's edge: with x_ at 100 on a screen 1280 wide, a window of 400 and an extra
    // 900 give min(1300, 1180) = 1180.
    width = std::min(size.width + extraWidth, DisplayWidth(display_, screen) - x_);
    height = std::min(size.height + extraHeight, DisplayHeight(display_, screen) - y_);
    if (width <= 0 || height <= 0) return;
    XImage* image = XGetImage(display_, RootWindow(display_, screen), x_, y_, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return;
    pixels = PixelsOf(image, width, height);
    XDestroyImage(image);
  });
  return WritePng(pixels, width, height, path);
}

}  // namespace vsthost
