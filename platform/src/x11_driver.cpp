// The X11 driver: top-level windows are real X windows showing the composited model;
// input comes from the X server; menus are override-redirect popups with grabs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "input_state.h"
#include "menu_render.h"
#include "headless_driver.h"
#include "message_hooks.h"
#include "utf8.h"
#include "window_paint.h"
#include "window_table.h"
#include "win/gdi.h"
#include "win/icon.h"
#include "win/input.h"
#include "win/testing/headless.h"
#include "win/testing/x11.h"

namespace win::detail {

namespace {

using headless::InputEvent;

// Xlib keeps one error handler for the whole process, and an outside host may have set
// its own for its connection. Ours takes the errors of the layer's connections (requests
// on windows that are gone: a host may destroy its window before closing the editor) and
// hands every other one to the handler that was there before.
std::mutex g_xErrorMutex;
std::vector<Display*> g_ownDisplays;
XErrorHandler g_previousXErrorHandler = nullptr;

bool OwnDisplay(Display* display) {
  std::lock_guard lock(g_xErrorMutex);
  return std::find(g_ownDisplays.begin(), g_ownDisplays.end(), display) != g_ownDisplays.end();
}

int TakeOrPassOnXError(Display* display, XErrorEvent* error) {
  if (OwnDisplay(display)) return 0;
  XErrorHandler previous;
  {
    std::lock_guard lock(g_xErrorMutex);
    previous = g_previousXErrorHandler;
  }
  return previous ? previous(display, error) : 0;
}

void TakeXErrorsOf(Display* display) {
  static std::once_flag once;
  std::call_once(once, [] {
    XErrorHandler previous = XSetErrorHandler(TakeOrPassOnXError);
    std::lock_guard lock(g_xErrorMutex);
    g_previousXErrorHandler = previous;
  });
  std::lock_guard lock(g_xErrorMutex);
  g_ownDisplays.push_back(display);
}

void ForgetXErrorsOf(Display* display) {
  std::lock_guard lock(g_xErrorMutex);
  std::erase(g_ownDisplays, display);
}

// Pixels put into windows since the process started, for the tests.
std::atomic<std::uint64_t> g_pixelsPut{0};

constexpr long kWindowEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask;
constexpr long kKeyEvents = KeyPressMask | KeyReleaseMask;
constexpr char kForeignClass[] = "PelorinForeignWindow";

int KeysymToVk(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<int>(k - XK_a + 'A');
  if (k >= XK_A && k <= XK_Z) return static_cast<int>(k - XK_A + 'A');
  if (k >= XK_0 && k <= XK_9) return static_cast<int>(k - XK_0 + '0');
  if (k >= XK_F1 && k <= XK_F12) return static_cast<int>(k - XK_F1 + VK_F1);
  switch (k) {
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return VK_TAB;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Left:
      return VK_LEFT;
    case XK_Right:
      return VK_RIGHT;
    case XK_Up:
      return VK_UP;
    case XK_Down:
      return VK_DOWN;
    case XK_Home:
      return VK_HOME;
    case XK_End:
      return VK_END;
    case XK_Prior:
      return VK_PRIOR;
    case XK_Next:
      return VK_NEXT;
    case XK_Delete:
      return VK_DELETE;
    case XK_Insert:
      return VK_INSERT;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return VK_MENU;
    case XK_period:
      return VK_OEM_PERIOD;
    default:
      return 0xE7;
  }
}

unsigned FontCursorShape(unsigned id) {
  switch (id) {
    case 32513:
      return XC_xterm;
    case 32514:
      return XC_watch;
    case 32515:
      return XC_crosshair;
    case 32642:
      return XC_bottom_right_corner;
    case 32643:
      return XC_bottom_left_corner;
    case 32644:
      return XC_sb_h_double_arrow;
    case 32645:
      return XC_sb_v_double_arrow;
    case 32646:
      return XC_fleur;
    case 32648:
      return XC_X_cursor;
    case 32649:
      return XC_hand2;
    default:
      return XC_left_ptr;
  }
}

// The program's file name (its real path's last part: "Tolvane" for the installed
// program started through its link in bin/). A program's desktop entry names it as
// StartupWMClass, so a task bar ties the program's windows to its menu entry.
const std::string& ProgramName() {
  static const std::string name = [] {
    std::error_code error;
    std::string found = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    return found.empty() ? std::string("pelorin") : found;
  }();
  return name;
}

// The icon's pixels as _NET_WM_ICON holds them: width, height, then opaque ARGB rows.
std::vector<unsigned long> IconProperty(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info) || !info.hbmColor) return {};
  BITMAP size{};
  GetObject(info.hbmColor, sizeof size, &size);
  std::vector<unsigned long> data;
  if (size.bmWidth > 0 && size.bmHeight > 0) {
    data = {static_cast<unsigned long>(size.bmWidth), static_cast<unsigned long>(size.bmHeight)};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    for (int y = 0; y < size.bmHeight; ++y)
      for (int x = 0; x < size.bmWidth; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        data.push_back(0xFF000000ul | (c & 0xFFul) << 16 | (c & 0xFF00ul) | (c >> 16 & 0xFFul));
      }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(info.hbmColor);
  return data;
}

// What a window manager and a task bar read to tie a top-level window to its program:
// its class (WM_CLASS), machine and process (WM_CLIENT_MACHINE, _NET_WM_PID) and the
// icon of its window class (_NET_WM_ICON).
void SetProgramProperties(Display* display, ::Window x, HICON icon) {
  std::string name = ProgramName();
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(display, x, &hint);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(hosts, 1, &machine)) {
      XSetWMClientMachine(display, x, &machine);
      XFree(machine.value);
    }
  }
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, x, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  const std::vector<unsigned long> pixels = IconProperty(icon);
  if (!pixels.empty())
    XChangeProperty(display, x, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pixels.data()), static_cast<int>(pixels.size()));
}

class X11Menu;

class X11Driver final : public WindowDriverBase {
 public:
  explicit X11Driver(Display* display) : display_(display) {
    screen_ = DefaultScreen(display_);
    deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    TakeXErrorsOf(display_);
    // An input method turns key presses into UTF-8 text, any keyboard layout included.
    inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
  }

  // Only a driver that never showed a window is ever destroyed: one that did stays for
  // the life of the process, its waker thread with it.
  ~X11Driver() override {
    if (wakerStarted_) return;
    if (inputMethod_) XCloseIM(inputMethod_);
    XCloseDisplay(display_);
    ForgetXErrorsOf(display_);
  }

  WindowDriver Kind() const override { return WindowDriver::X11; }

  bool ForeignWindowExists(unsigned long id) override {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, id, &a) != 0;
  }

  HWND ForeignParent(unsigned long id) override {
    if (auto it = foreign_.find(id); it != foreign_.end()) return it->second;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, id, &a)) return nullptr;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, id, RootWindow(display_, screen_), 0, 0, &x, &y, &child);
    static std::once_flag once;
    std::call_once(once,
                   [] { WindowTable::Instance().AddBuiltinClass(kForeignClass, DefWindowProc, nullptr, nullptr); });
    adopting_ = id;
    HWND hwnd = CreateWindowEx(0, kForeignClass, "", WS_POPUP | WS_VISIBLE, x, y, a.width, a.height, nullptr, nullptr,
                               nullptr, nullptr);
    adopting_ = 0;
    return hwnd;
  }

  unsigned long Embed(Window& w) override {
    if (w.embeddedXWindow) return w.embeddedXWindow;
    auto root = RootOf(WindowTable::Instance().Find(w.handle, true));
    if (!root || !root->xwindow) return 0;
    XSetWindowAttributes a{};
    a.background_pixel = 0;
    a.border_pixel = 0;
    a.colormap = DefaultColormap(display_, screen_);
    // No events of its own: what it does not hold reaches the top-level's window.
    const ::Window x = XCreateWindow(display_, root->xwindow, 0, 0, 1, 1, 0, 24, InputOutput,
                                     DefaultVisual(display_, screen_), CWBackPixel | CWBorderPixel | CWColormap, &a);
    w.embeddedXWindow = x;
    embedded_[x] = w.handle;
    Place(w);
    // Another client (a plug-in) uses the id at once: the server must have made the window
    // before the id is handed out, not merely been sent the request.
    XSync(display_, False);
    return x;
  }

  void ChildChanged(Window& w) override {
    PlaceEmbedded();
    FitForeign(w);
  }

  void ChildDestroyed(Window& w) override {
    embedded_.erase(w.embeddedXWindow);
    XDestroyWindow(display_, w.embeddedXWindow);
    XFlush(display_);
    w.embeddedXWindow = 0;
  }

  void TopLevelCreated(Window& w) override {
    guiThread_.store(w.thread);
    StartWaker();
    if (adopting_) {
      AdoptForeign(w, adopting_);
      return;
    }
    XSetWindowAttributes a{};
    a.event_mask = kWindowEvents | kKeyEvents;
    a.background_pixel = 0;
    a.override_redirect = (w.style & WS_POPUP) && !(w.style & WS_CAPTION) ? True : False;
    POINT o = ClientOrigin(w);
    ::Window x = XCreateWindow(display_, RootWindow(display_, screen_), o.x, o.y,
                               static_cast<unsigned>(std::max(1, ClientWidth(w))),
                               static_cast<unsigned>(std::max(1, ClientHeight(w))), 0, 24, InputOutput,
                               DefaultVisual(display_, screen_), CWEventMask | CWBackPixel | CWOverrideRedirect, &a);
    XSetWMProtocols(display_, x, &deleteAtom_, 1);
    XStoreName(display_, x, w.title.c_str());
    SetProgramProperties(display_, x, w.cls ? w.cls->icon : nullptr);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = o.x;
    hints.y = o.y;
    hints.min_width = hints.max_width = std::max(1, ClientWidth(w));
    hints.min_height = hints.max_height = std::max(1, ClientHeight(w));
    XSetWMNormalHints(display_, x, &hints);
    w.xwindow = x;
    windows_[x] = w.handle;
    AddInputContext(x);
    XFlush(display_);
  }

  void TopLevelDestroyed(Window& w) override {
    // While the host's window lives it hears no more of us; once it is gone, neither is
    // our window inside it.
    if (w.foreignParent && foreign_.erase(w.foreignParent)) XSelectInput(display_, w.foreignParent, NoEventMask);
    if (!w.xwindow) return;
    if (keysTakenBy_ == w.xwindow) keysTakenBy_ = 0;
    ForgetXWindow(w.xwindow);
    XDestroyWindow(display_, w.xwindow);
    XFlush(display_);
    w.xwindow = 0;
  }

  void TopLevelChanged(Window& w) override {
    if (!w.xwindow) return;
    PlaceEmbedded();
    if (w.foreignParent) {
      // Our window fills the host's, at its top-left: the host places it.
      XResizeWindow(display_, w.xwindow, static_cast<unsigned>(std::max(1, ClientWidth(w))),
                    static_cast<unsigned>(std::max(1, ClientHeight(w))));
      if (w.visible)
        XMapRaised(display_, w.xwindow);
      else
        XUnmapWindow(display_, w.xwindow);
      XFlush(display_);
      return;
    }
    POINT o = ClientOrigin(w);
    XMoveResizeWindow(display_, w.xwindow, o.x, o.y, static_cast<unsigned>(std::max(1, ClientWidth(w))),
                      static_cast<unsigned>(std::max(1, ClientHeight(w))));
    XStoreName(display_, w.xwindow, w.title.c_str());
    if (w.visible) {
      XMapRaised(display_, w.xwindow);
    } else {
      XUnmapWindow(display_, w.xwindow);
    }
    XFlush(display_);
  }

  // Only what differs from what the window shows already goes to the server.
  void Present(const std::shared_ptr<Window>& top, const RECT* damage) override {
    if (!top->xwindow || !top->visible) return;
    const RECT whole{0, 0, ClientWidth(*top), ClientHeight(*top)};
    PresentArea(*top, damage ? *damage : whole, false);
  }

  void FocusChanged(HWND hwnd) override {
    auto w = hwnd ? WindowTable::Instance().Find(hwnd, true) : nullptr;
    auto root = w ? RootOf(w) : nullptr;
    if (root && root->foreignParent && root->xwindow) {
      TakeKeys(root->xwindow);
    } else {
      GiveKeysBack();
      if (root && root->xwindow && root->visible) XSetInputFocus(display_, root->xwindow, RevertToParent, CurrentTime);
    }
    XFlush(display_);
  }

  void Poll(DWORD thread) override {
    if (thread != guiThread_.load() || inMenu_) return;
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      // The open menu's own windows, and the input its grab sends them.
      if (openMenu_ && MenuHandles(e)) continue;
      // Events an input method takes for itself (a compose sequence) are not input yet.
      if (XFilterEvent(&e, 0)) continue;
      Handle(e);
    }
    if (openMenu_) CheckMenuOwner();
  }

  std::optional<std::uint64_t> NextEventTime(DWORD) override { return std::nullopt; }

  bool AsyncKeyDown(int vk) override {
    unsigned mask = QueryMask(nullptr);
    switch (vk) {
      case VK_LBUTTON:
        return (mask & Button1Mask) || TakePress(0);
      case VK_MBUTTON:
        return (mask & Button2Mask) || TakePress(1);
      case VK_RBUTTON:
        return (mask & Button3Mask) || TakePress(2);
      case VK_SHIFT:
        return mask & ShiftMask;
      case VK_CONTROL:
        return mask & ControlMask;
      case VK_MENU:
        return mask & Mod1Mask;
      default:
        return InputState::Instance().KeyDown(vk);
    }
  }

  POINT PointerNow() override {
    POINT p = InputState::Instance().Pointer();
    QueryMask(&p);
    return p;
  }

  void MovePointer(POINT screen) override {
    XWarpPointer(display_, None, RootWindow(display_, screen_), 0, 0, 0, 0, screen.x, screen.y);
    XFlush(display_);
    InputState::Instance().SetPointer(screen);
  }

  void ShowCursorShape(unsigned id, bool visible) override {
    Cursor c = visible ? FontCursor(id) : BlankCursor();
    for (auto& [x, h] : windows_) XDefineCursor(display_, x, c);
    XFlush(display_);
  }

  std::optional<UINT> TrackMenu(const MenuRequest& request) override;
  bool OpenMenu(const MenuRequest& request) override;
  bool EndOpenMenu() override;

  int ScreenWidth() override { return DisplayWidth(display_, screen_); }
  int ScreenHeight() override { return DisplayHeight(display_, screen_); }

 private:
  // A click quicker than the code's next look at the buttons (a host that reads our
  // events once an idle gets press and release together) still shows the button down to
  // that look, once: controls that poll the buttons see the press they were called for.
  bool TakePress(int button) { return pressSeen_[button].exchange(false); }

  unsigned QueryMask(POINT* where) {
    ::Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask = 0;
    if (!XQueryPointer(display_, RootWindow(display_, screen_), &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
    if (where) *where = POINT{rx, ry};
    return mask;
  }

  void PutPixels(::Window x, const std::vector<std::uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0) return;
    auto* data = static_cast<char*>(std::malloc(pixels.size() * 4));
    if (!data) return;
    std::memcpy(data, pixels.data(), pixels.size() * 4);
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) {
      std::free(data);
      return;
    }
    GC gc = XCreateGC(display_, x, 0, nullptr);
    XPutImage(display_, x, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display_, gc);
    XDestroyImage(image);  // frees data
    XFlush(display_);
    g_pixelsPut += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  }

  // What a top-level's real window shows, as last put there.
  struct Shown {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };

  // Composes `area` of the top-level and puts the rows that changed (all of them when
  // `force`: the server lost them) into its real window.
  void PresentArea(Window& top, RECT area, bool force) {
    std::lock_guard lock(presentMutex_);
    const int width = ClientWidth(top), height = ClientHeight(top);
    if (width <= 0 || height <= 0) return;
    Shown& shown = shown_[top.xwindow];
    if (shown.width != width || shown.height != height) {
      // A new size: the server keeps nothing of the old picture.
      shown.width = width;
      shown.height = height;
      shown.pixels.assign(static_cast<std::size_t>(width) * height, 0);
      area = RECT{0, 0, width, height};
      force = true;
    }
    const RECT bounds{0, 0, width, height};
    RECT clip;
    if (!IntersectRect(&clip, &area, &bounds)) return;
    composed_.resize(shown.pixels.size());
    ComposeArea(top, clip, composed_);
    // Consecutive changed rows go as one piece, as wide as their changes.
    LONG runTop = -1, runLeft = 0, runRight = 0;
    const auto flush = [&](LONG bottom) {
      if (runTop >= 0) PutArea(top.xwindow, shown, RECT{runLeft, runTop, runRight, bottom});
      runTop = -1;
    };
    for (LONG y = clip.top; y < clip.bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width;
      LONG first = clip.left, last = clip.right;
      if (!force) {
        while (first < clip.right && composed_[row + first] == shown.pixels[row + first]) ++first;
        while (last > first && composed_[row + last - 1] == shown.pixels[row + last - 1]) --last;
      }
      if (first >= last) {
        flush(y);
        continue;
      }
      std::copy(composed_.begin() + static_cast<std::ptrdiff_t>(row + first),
                composed_.begin() + static_cast<std::ptrdiff_t>(row + last),
                shown.pixels.begin() + static_cast<std::ptrdiff_t>(row + first));
      if (runTop < 0) {
        runTop = y;
        runLeft = first;
        runRight = last;
      } else {
        runLeft = std::min(runLeft, first);
        runRight = std::max(runRight, last);
      }
    }
    flush(clip.bottom);
    XFlush(display_);
  }

  void PutArea(::Window x, Shown& shown, RECT r) {
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(shown.pixels.data()), static_cast<unsigned>(shown.width),
                                 static_cast<unsigned>(shown.height), 32, shown.width * 4);
    if (!image) return;
    GC gc = XCreateGC(display_, x, 0, nullptr);
    const auto w = static_cast<unsigned>(r.right - r.left), h = static_cast<unsigned>(r.bottom - r.top);
    XPutImage(display_, x, gc, image, r.left, r.top, r.left, r.top, w, h);
    XFreeGC(display_, gc);
    image->data = nullptr;  // the pixels stay ours
    XDestroyImage(image);
    g_pixelsPut += static_cast<std::uint64_t>(w) * h;
  }

  // A top-level standing for a host's window is as large as what lies in it: the host's
  // window may be any size, and a host that sizes its window after ours must not start a
  // loop.
  void FitForeign(Window& child) {
    auto root = WindowTable::Instance().Find(child.parent, true);
    if (!root || !root->TopLevel() || !root->foreignParent) return;
    LONG right = 1, bottom = 1;
    for (HWND h : std::vector<HWND>(root->children))
      if (auto c = WindowTable::Instance().Find(h, true); c && c->visible) {
        right = std::max(right, c->rect.right);
        bottom = std::max(bottom, c->rect.bottom);
      }
    if (right != ClientWidth(*root) || bottom != ClientHeight(*root))
      SetWindowPos(root->handle, nullptr, 0, 0, right, bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  Cursor FontCursor(unsigned id) {
    unsigned shape = FontCursorShape(id);
    auto it = cursors_.find(shape);
    if (it != cursors_.end()) return it->second;
    Cursor c = XCreateFontCursor(display_, shape);
    cursors_[shape] = c;
    return c;
  }

  Cursor BlankCursor() {
    if (blank_) return blank_;
    char bits[1] = {0};
    Pixmap p = XCreateBitmapFromData(display_, RootWindow(display_, screen_), bits, 1, 1);
    XColor black{};
    blank_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
    XFreePixmap(display_, p);
    return blank_;
  }

  HWND ModelWindow(::Window x) {
    auto it = windows_.find(x);
    return it == windows_.end() ? nullptr : it->second;
  }

  void StartWaker() {
    if (wakerStarted_) return;
    wakerStarted_ = true;
    int fd = ConnectionNumber(display_);
    // Wakes the GUI thread's wait when X events arrive.
    std::thread([this, fd] {
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
          if (DWORD t = guiThread_.load()) WakeThread(t);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }).detach();
  }

  void AddInputContext(::Window x) {
    if (!inputMethod_) return;
    XIC context = XCreateIC(inputMethod_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, x,
                            XNFocusWindow, x, nullptr);
    if (context) inputContexts_[x] = context;
  }

  void ForgetXWindow(::Window x) {
    windows_.erase(x);
    {
      std::lock_guard lock(presentMutex_);
      shown_.erase(x);
    }
    if (auto it = inputContexts_.find(x); it != inputContexts_.end()) {
      XDestroyIC(it->second);
      inputContexts_.erase(it);
    }
  }

  // Our real window went with the host's: nothing more may be asked of it.
  void XWindowGone(Window& w) {
    if (!w.xwindow) return;
    if (keysTakenBy_ == w.xwindow) keysTakenBy_ = 0;
    ForgetXWindow(w.xwindow);
    w.xwindow = 0;
  }

  // A window at a child's place stands where the child's client area does inside its
  // top-level's, shown while the child and all its parents are.
  void Place(Window& w) {
    auto self = WindowTable::Instance().Find(w.handle, true);
    auto root = self ? RootOf(self) : nullptr;
    if (!root || !root->xwindow) return;
    const POINT o = ClientOrigin(w);
    const POINT base = ClientOrigin(*root);
    XMoveResizeWindow(display_, w.embeddedXWindow, o.x - base.x, o.y - base.y,
                      static_cast<unsigned>(std::max(1, ClientWidth(w))),
                      static_cast<unsigned>(std::max(1, ClientHeight(w))));
    if (IsVisibleChain(w))
      XMapWindow(display_, w.embeddedXWindow);
    else
      XUnmapWindow(display_, w.embeddedXWindow);
    // Code of this layer drawing inside stands in a top-level for it: that moves along,
    // as no pointer event would tell it before the code asks where it is.
    if (HWND h = ForeignWindow(w.embeddedXWindow))
      if (auto inside = WindowTable::Instance().Find(h, true)) {
        std::lock_guard lock(WindowTable::Instance().Mutex());
        inside->rect = RECT{o.x, o.y, o.x + (inside->rect.right - inside->rect.left),
                            o.y + (inside->rect.bottom - inside->rect.top)};
      }
  }

  // A parent's move or hide moves or hides what lies inside it: all are placed anew.
  void PlaceEmbedded() {
    if (embedded_.empty()) return;
    for (auto& [x, h] : embedded_)
      if (auto w = WindowTable::Instance().Find(h, true)) Place(*w);
    XFlush(display_);
  }

  // The top-level `w` stands for the outside host's window `host`: our real window is a
  // child of it, the composition root of whatever the layer puts inside.
  void AdoptForeign(Window& w, ::Window host) {
    XSetWindowAttributes a{};
    a.event_mask = kWindowEvents;  // keys only while one of our windows has the focus
    a.background_pixel = 0;
    // The host's window may have another depth or visual than ours.
    a.border_pixel = 0;
    a.colormap = DefaultColormap(display_, screen_);
    ::Window x =
        XCreateWindow(display_, host, 0, 0, static_cast<unsigned>(std::max(1, ClientWidth(w))),
                      static_cast<unsigned>(std::max(1, ClientHeight(w))), 0, 24, InputOutput,
                      DefaultVisual(display_, screen_), CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &a);
    // Its size and its end.
    XSelectInput(display_, host, StructureNotifyMask);
    w.xwindow = x;
    w.foreignParent = host;
    windows_[x] = w.handle;
    foreign_[host] = w.handle;
    AddInputContext(x);
    XFlush(display_);
  }

  // Keys go to our window inside a host's only while one of ours has the focus (an
  // edit field): the host keeps its keys otherwise, and gets its focus back.
  void TakeKeys(::Window x) {
    if (keysTakenBy_ == x) return;
    GiveKeysBack();
    XGetInputFocus(display_, &focusBefore_, &focusRevertBefore_);
    XSelectInput(display_, x, kWindowEvents | kKeyEvents);
    XSetInputFocus(display_, x, RevertToParent, CurrentTime);
    keysTakenBy_ = x;
  }

  void GiveKeysBack() {
    if (!keysTakenBy_) return;
    XSelectInput(display_, keysTakenBy_, kWindowEvents);
    XSetInputFocus(display_, focusBefore_, focusRevertBefore_, CurrentTime);
    keysTakenBy_ = 0;
  }

  // The host moves its window without telling us: each pointer event on our window
  // says where it is now.
  void FollowForeign(::Window x, int screenX, int screenY) {
    auto w = WindowTable::Instance().Find(ModelWindow(x), true);
    if (!w || !w->foreignParent) return;
    std::lock_guard lock(WindowTable::Instance().Mutex());
    const LONG dx = screenX - w->rect.left, dy = screenY - w->rect.top;
    w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
  }

  bool ForeignOf(::Window x) {
    auto w = WindowTable::Instance().Find(ModelWindow(x), true);
    return w && w->foreignParent;
  }

  HWND ForeignWindow(::Window host) {
    auto it = foreign_.find(host);
    return it == foreign_.end() ? nullptr : it->second;
  }

  void Handle(XEvent& e) {
    auto& input = InputState::Instance();
    switch (e.type) {
      case Expose:
        if (auto w = WindowTable::Instance().Find(ModelWindow(e.xexpose.window), true); w && w->visible)
          PresentArea(*w, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height},
                      true);
        break;
      case ButtonPress:
      case ButtonRelease: {
        FollowForeign(e.xbutton.window, e.xbutton.x_root - e.xbutton.x, e.xbutton.y_root - e.xbutton.y);
        input.SetPointer(POINT{e.xbutton.x_root, e.xbutton.y_root});
        InputEvent ev;
        unsigned b = e.xbutton.button;
        if (b == 4 || b == 5) {
          if (e.type == ButtonPress) {
            ev.type = InputEvent::Type::Wheel;
            ev.delta = b == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
            input.Apply(ev);
          }
          break;
        }
        if (b > 3) break;
        // A click inside a host's window leaves the host its keyboard focus.
        const bool hosted = ForeignOf(e.xbutton.window);
        if (e.type == ButtonPress && !hosted) XSetInputFocus(display_, e.xbutton.window, RevertToParent, CurrentTime);
        if (e.type == ButtonPress) pressSeen_[b - 1] = true;
        ev.type = e.type == ButtonPress ? InputEvent::Type::Press : InputEvent::Type::Release;
        ev.button = b == 1 ? headless::Button::Left : b == 2 ? headless::Button::Middle : headless::Button::Right;
        input.Apply(ev);
        break;
      }
      case MotionNotify: {
        FollowForeign(e.xmotion.window, e.xmotion.x_root - e.xmotion.x, e.xmotion.y_root - e.xmotion.y);
        InputEvent ev;
        ev.type = InputEvent::Type::Move;
        ev.point = POINT{e.xmotion.x_root, e.xmotion.y_root};
        input.Apply(ev);
        break;
      }
      case KeyPress:
      case KeyRelease: {
        InputEvent ev;
        ev.type = e.type == KeyPress ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        KeySym sym = 0;
        const std::string text = KeyText(e.xkey, &sym);
        ev.vk = KeysymToVk(sym);
        if (e.type == KeyPress) {
          // Control characters are keys, not text.
          for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != 0x7F) ev.text += text[i];
          }
        }
        input.Apply(ev);
        break;
      }
      case DestroyNotify:
        if (auto w = WindowTable::Instance().Find(ModelWindow(e.xdestroywindow.window), true)) XWindowGone(*w);
        if (HWND h = ForeignWindow(e.xdestroywindow.window)) {
          // The host destroyed its window before closing the editor: ours inside it go
          // the way they would on the original platform, with WM_DESTROY.
          foreign_.erase(e.xdestroywindow.window);
          if (auto w = WindowTable::Instance().Find(h, true)) XWindowGone(*w);
          DestroyWindow(h);
        }
        break;
      case MappingNotify:
        // The keyboard layout changed: key lookups must use the new one.
        XRefreshKeyboardMapping(&e.xmapping);
        break;
      case ClientMessage:
        if (static_cast<Atom>(e.xclient.data.l[0]) == deleteAtom_)
          if (HWND h = ModelWindow(e.xclient.window)) PostMessage(h, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }

  // The text a key event types, as UTF-8, and its key symbol. Through the window's input
  // context when it has one; otherwise XLookupString's Latin-1, converted.
  std::string KeyText(XKeyEvent& key, KeySym* sym) {
    auto it = inputContexts_.find(key.window);
    if (key.type == KeyPress && it != inputContexts_.end()) {
      char small[64];
      Status status = 0;
      int n = Xutf8LookupString(it->second, &key, small, sizeof small, sym, &status);
      if (status == XBufferOverflow) {
        std::string big(static_cast<std::size_t>(n), '\0');
        n = Xutf8LookupString(it->second, &key, big.data(), n, sym, &status);
        return status == XLookupChars || status == XLookupBoth ? big.substr(0, static_cast<std::size_t>(n)) : "";
      }
      if (status != XLookupKeySym && status != XLookupBoth) *sym = 0;
      return status == XLookupChars || status == XLookupBoth ? std::string(small, static_cast<std::size_t>(n)) : "";
    }
    char buffer[32] = {};
    const int n = XLookupString(&key, buffer, sizeof buffer - 1, sym, nullptr);
    std::string text;
    for (int i = 0; i < n; ++i) text += EncodeUtf8(static_cast<unsigned char>(buffer[i]));
    return text;
  }

  Display* display_;
  int screen_;
  Atom deleteAtom_;
  XIM inputMethod_ = nullptr;
  std::map<::Window, XIC> inputContexts_;
  std::atomic<DWORD> guiThread_{0};
  std::atomic<bool> pressSeen_[3] = {false, false, false};
  std::map<::Window, HWND> windows_;
  std::map<unsigned, Cursor> cursors_;
  Cursor blank_ = 0;
  bool inMenu_ = false;
  // The menu of OpenMenu, run from Poll; owned here.
  X11Menu* openMenu_ = nullptr;
  // Whether the open menu took the event; closes it when the event ends it.
  bool MenuHandles(XEvent& e);
  // A menu whose owner has gone closes as cancelled.
  void CheckMenuOwner();
  void CloseOpenMenu(std::optional<UINT> choice);
  bool wakerStarted_ = false;
  // Outside hosts' windows and the top-levels standing for them.
  std::map<::Window, HWND> foreign_;
  ::Window adopting_ = 0;  // the host window of the top-level being created
  // Real windows at children's places and the children.
  std::map<::Window, HWND> embedded_;
  ::Window keysTakenBy_ = 0;
  ::Window focusBefore_ = 0;
  // What each real window of a top-level shows, and the picture being composed.
  std::mutex presentMutex_;
  std::map<::Window, Shown> shown_;
  std::vector<std::uint32_t> composed_;
  int focusRevertBefore_ = RevertToParent;

  friend class X11Menu;
};

// One open popup level: its items, X window and highlight.
struct MenuLevel {
  std::shared_ptr<MenuNode> node;
  std::vector<headless::MenuItemShown> items;
  ::Window window = 0;
  POINT at{0, 0};
  MenuPicture picture;
  int highlighted = -1;
  int minWidth = 0;  // the first level is as wide as the control it opens from
};

class X11Menu {
 public:
  X11Menu(X11Driver& d, const MenuRequest& r) : d_(d), request_(r) {}

  const MenuRequest& request() const { return request_; }

  // Shows the first level and takes the pointer and the keyboard.
  void Start() {
    Display* dpy = d_.display_;
    Open(request_.menu, request_.at, true);
    XGrabPointer(dpy, levels_.front().window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(dpy, levels_.front().window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(dpy);
  }

  // Gives the pointer and keyboard back and closes every level.
  void Stop() {
    Display* dpy = d_.display_;
    XUngrabPointer(dpy, CurrentTime);
    XUngrabKeyboard(dpy, CurrentTime);
    while (!levels_.empty()) CloseTop();
    XFlush(dpy);
  }

  // Events of the menu's windows; its grabs send the pointer and keys there.
  bool Owns(const XEvent& e) const {
    for (const auto& level : levels_)
      if (level.window == e.xany.window) return true;
    return false;
  }

  // The modal menu of TrackPopupMenu: the caller's thread stays here until it closes.
  std::optional<UINT> Run() {
    Display* dpy = d_.display_;
    d_.inMenu_ = true;
    Start();
    std::optional<UINT> choice;
    bool open = true;
    while (open) {
      while (open && XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        open = Handle(e, choice);
      }
      if (!open) break;
      // The menu loop keeps timers and posted messages running.
      MSG m;
      while (open && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(m.wParam));
          open = false;
          break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      if (!IsWindow(request_.owner)) open = false;
      if (!open) break;
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      ::poll(&p, 1, 10);
      if (p.revents & (POLLERR | POLLHUP)) open = false;
    }
    Stop();
    d_.inMenu_ = false;
    return choice;
  }

 private:
  void Open(const std::shared_ptr<MenuNode>& node, POINT at, bool align) {
    MenuLevel level;
    level.node = node;
    for (const auto& item : node->items) {
      MenuRequest sub{node, {0, 0}, 0, nullptr};
      (void)sub;
      headless::MenuItemShown shown{item.flags, item.id, item.text, {}, item.itemData};
      if (item.submenu)
        for (const auto& s : item.submenu->items) shown.submenu.push_back({s.flags, s.id, s.text, {}, s.itemData});
      level.items.push_back(shown);
    }
    if (align) level.minWidth = request_.minWidth;
    level.picture = RenderMenu(level.items, -1, request_.owner, level.minWidth);
    int w = level.picture.width, h = level.picture.height;
    if (align) {
      if (request_.flags & TPM_RIGHTALIGN)
        at.x -= w;
      else if (request_.flags & TPM_CENTERALIGN)
        at.x -= w / 2;
      if (request_.flags & TPM_BOTTOMALIGN)
        at.y -= h;
      else if (request_.flags & TPM_VCENTERALIGN)
        at.y -= h / 2;
    }
    // Back onto the screen.
    at.x = std::clamp<LONG>(at.x, 0, std::max(0, d_.ScreenWidth() - w));
    at.y = std::clamp<LONG>(at.y, 0, std::max(0, d_.ScreenHeight() - h));
    level.at = at;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    level.window = XCreateWindow(d_.display_, RootWindow(d_.display_, d_.screen_), at.x, at.y, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 0, 24, InputOutput, DefaultVisual(d_.display_, d_.screen_),
                                 CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d_.display_, level.window);
    levels_.push_back(std::move(level));
    Draw(levels_.back());
  }

  void CloseTop() {
    XDestroyWindow(d_.display_, levels_.back().window);
    levels_.pop_back();
  }

  void Draw(MenuLevel& level) {
    level.picture = RenderMenu(level.items, level.highlighted, request_.owner, level.minWidth);
    d_.PutPixels(level.window, level.picture.pixels, level.picture.width, level.picture.height);
  }

  // Level and item under a screen point; level -1 when outside every menu window.
  std::pair<int, int> Hit(POINT p) {
    for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
      auto& level = levels_[static_cast<std::size_t>(l)];
      POINT local{p.x - level.at.x, p.y - level.at.y};
      if (local.x < 0 || local.y < 0 || local.x >= level.picture.width || local.y >= level.picture.height) continue;
      for (std::size_t i = 0; i < level.picture.items.size(); ++i)
        if (PtInRect(&level.picture.items[i], local)) return {l, static_cast<int>(i)};
      return {l, -1};
    }
    return {-1, -1};
  }

  bool Selectable(const headless::MenuItemShown& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
  }

  void Highlight(int l, int i) {
    while (static_cast<int>(levels_.size()) > l + 1) CloseTop();
    auto& level = levels_[static_cast<std::size_t>(l)];
    if (level.highlighted == i) return;
    level.highlighted = i;
    Draw(level);
    if (i >= 0) {
      const auto& item = level.node->items[static_cast<std::size_t>(i)];
      if (item.submenu && Selectable(level.items[static_cast<std::size_t>(i)])) {
        const RECT& r = level.picture.items[static_cast<std::size_t>(i)];
        Open(item.submenu, POINT{level.at.x + r.right, level.at.y + r.top}, false);
      }
    }
  }

 public:
  // False once the event ends the menu; `choice` then holds what was chosen, if anything.
  bool Handle(XEvent& e, std::optional<UINT>& choice) {
    switch (e.type) {
      case Expose:
        for (auto& level : levels_)
          if (level.window == e.xexpose.window) Draw(level);
        if (HWND h = d_.ModelWindow(e.xexpose.window))
          if (auto w = WindowTable::Instance().Find(h, true))
            d_.PresentArea(
                *w, RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height},
                true);
        return true;
      case MotionNotify: {
        auto [l, i] = Hit(POINT{e.xmotion.x_root, e.xmotion.y_root});
        if (l >= 0) Highlight(l, i);
        return true;
      }
      case ButtonPress: {
        auto [l, i] = Hit(POINT{e.xbutton.x_root, e.xbutton.y_root});
        return l >= 0;  // a press outside every menu cancels
      }
      case ButtonRelease: {
        bool rightAllowed = (request_.flags & TPM_RIGHTBUTTON) != 0;
        if (e.xbutton.button != 1 && !(rightAllowed && e.xbutton.button == 3)) return true;
        auto [l, i] = Hit(POINT{e.xbutton.x_root, e.xbutton.y_root});
        if (l < 0 || i < 0) return true;
        auto& level = levels_[static_cast<std::size_t>(l)];
        const auto& item = level.node->items[static_cast<std::size_t>(i)];
        if (item.submenu || !Selectable(level.items[static_cast<std::size_t>(i)])) return true;
        choice = item.id;
        return false;
      }
      case KeyPress: {
        KeySym sym = XLookupKeysym(&e.xkey, 0);
        auto& level = levels_.back();
        if (sym == XK_Escape) return false;
        if (sym == XK_Return || sym == XK_KP_Enter) {
          if (level.highlighted < 0) return true;
          const auto& item = level.node->items[static_cast<std::size_t>(level.highlighted)];
          if (item.submenu) return true;
          choice = item.id;
          return false;
        }
        if (sym == XK_Down || sym == XK_Up) {
          int n = static_cast<int>(level.items.size());
          int step = sym == XK_Down ? 1 : -1;
          int i = level.highlighted;
          for (int k = 0; k < n; ++k) {
            i = (i + step + n) % n;
            if (Selectable(level.items[static_cast<std::size_t>(i)])) break;
          }
          Highlight(static_cast<int>(levels_.size()) - 1, i);
        }
        return true;
      }
      default:
        return true;
    }
  }

 private:
  X11Driver& d_;
  MenuRequest request_;
  std::vector<MenuLevel> levels_;
};

std::optional<UINT> RunX11Menu(X11Driver& d, const MenuRequest& r) { return X11Menu(d, r).Run(); }

}  // namespace

std::optional<UINT> X11Driver::TrackMenu(const MenuRequest& request) { return RunX11Menu(*this, request); }

bool X11Driver::OpenMenu(const MenuRequest& request) {
  if (openMenu_ || inMenu_) return false;
  openMenu_ = new X11Menu(*this, request);
  openMenu_->Start();
  return true;
}

bool X11Driver::EndOpenMenu() {
  if (!openMenu_) return false;
  CloseOpenMenu(std::nullopt);
  return true;
}

bool X11Driver::MenuHandles(XEvent& e) {
  if (!openMenu_->Owns(e)) return false;
  std::optional<UINT> choice;
  if (!openMenu_->Handle(e, choice)) CloseOpenMenu(choice);
  return true;
}

void X11Driver::CheckMenuOwner() {
  if (!IsWindow(openMenu_->request().owner)) CloseOpenMenu(std::nullopt);
}

void X11Driver::CloseOpenMenu(std::optional<UINT> choice) {
  X11Menu* menu = openMenu_;
  openMenu_ = nullptr;
  menu->Stop();
  const MenuRequest request = menu->request();
  delete menu;
  FinishOpenMenu(request, choice);
}

std::unique_ptr<WindowDriverBase> MakeX11Driver(const char* display, std::string* why) {
  const char* name = display;
  if (!name || !*name) name = std::getenv("PELORIN_X11_DISPLAY");
  if (!name || !*name) name = std::getenv("DISPLAY");
  if (!name || !*name) {
    if (why) *why = "no display given";
    return nullptr;
  }
  Display* d = XOpenDisplay(name);
  if (!d) {
    if (why) *why = std::string("cannot open display ") + name;
    return nullptr;
  }
  if (DefaultDepth(d, DefaultScreen(d)) != 24) {
    if (why) *why = "the display's default depth is not 24 bits";
    XCloseDisplay(d);
    return nullptr;
  }
  return std::make_unique<X11Driver>(d);
}

}  // namespace win::detail

namespace win::testing {

std::uint64_t X11PixelsPut() { return detail::g_pixelsPut.load(); }

}  // namespace win::testing
