/*
 * Searches the X display's top-level windows, by title or by process id, and can ask for the one
 * found to come to the front. Each public function opens its own connection for the length of one
 * call, and answers false when DISPLAY is unset or empty or the connection fails. Both take their
 * candidates from TopLevelWindows and read the properties of each in turn.
 */
#include "FindAndRaiseWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelremote {

namespace {

// Lets a unique_ptr own the connection, so that every return path closes it.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// Prefers the UTF-8 title and falls back to the older WM_NAME when that is absent or empty; a
// window with neither gives an empty string. The atoms are only looked up, not created: None means
// that no program on this display has used the name yet.
std::string WindowTitle(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  if (netName != None && utf8 != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units: 256 of them are 1024 bytes, the same limit as the cut
    // below.
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (!title.empty()) return title.substr(0, 1024);
    }
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    std::string title(name);
    XFree(name);
    return title.substr(0, 1024);
  }
  return {};
}

// Empty when the window does not state its process or states an unusable number. The property is
// set by the window's own program, so not every window has it.
std::optional<long> WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success ||
      !data)
    return std::nullopt;
  // Xlib hands out 32-bit items as an array of longs, even where a long has 64 bits, hence the
  // type read here. A property of another type gives a count of zero.
  const long pid = count == 1 ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : 0;
  XFree(data);
  if (pid <= 0) return std::nullopt;
  return pid;
}

// Top-level windows in the system's order: the window manager's list when one
// runs, else the root's mapped children.
std::vector<Window> TopLevelWindows(Display* display) {
  std::vector<Window> windows;
  const Window root = DefaultRootWindow(display);
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
  if (clientList != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Window is itself an unsigned long, which is how Xlib returns these items, so the data can be
    // read as a list of windows. At most 4096 are fetched.
    if (XGetWindowProperty(display, root, clientList, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      auto* list = reinterpret_cast<Window*>(data);
      windows.assign(list, list + count);
      XFree(data);
      if (!windows.empty()) return windows;
    }
  }
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &rootOut, &parent, &children, &count) && children) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // The root's children include windows that are not shown; those are left out.
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state != IsUnmapped)
        windows.push_back(children[i]);
    }
    XFree(children);
  }
  return windows;
}

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for negative values, which bytes of UTF-8 text can be
  // where char is signed.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Raise(Display* display, Window window) {
  // Mapping restores a minimised window; the active-window request asks a window
  // manager, when one runs, to bring it to the foreground.
  XMapRaised(display, window);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
  if (active != None) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = active;
    event.xclient.format = 32;
    // Source indication 2 presents the request as a direct user action, the way a pager would.
    event.xclient.data.l[0] = 2;
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens; the window meant travels inside the event.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }
  XFlush(display);
}

}  // namespace

bool FindAndRaiseWindow(const wxString& title, bool raise, bool explorerMode) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return false;

  std::optional<Window> found;
  if (!explorerMode) {
    // This mode wants the whole title, case included, and takes the first match in the list.
    const std::string wanted = title.ToStdString(wxConvUTF8);
    for (const Window w : TopLevelWindows(display.get())) {
      if (WindowTitle(display.get(), w) == wanted) {
        found = w;
        break;
      }
    }
  } else {
    std::string text = title.ToStdString(wxConvUTF8);
    std::erase(text, '"');
    const std::size_t last = text.rfind('\\');
    const std::size_t first = text.find('\\');
    const std::string partA = Lower(last == std::string::npos ? text : text.substr(last + 1));
    const std::string partB = Lower(first == std::string::npos ? text : text.substr(0, first));
    for (const Window w : TopLevelWindows(display.get())) {
      const std::string candidate = Lower(WindowTitle(display.get(), w));
      if (candidate.find(partA) == std::string::npos || candidate.find(partB) == std::string::npos) continue;
      // A file manager's window: any program's but this one's (whose own windows may name
      // the share too).
      const auto pid = WindowPid(display.get(), w);
      if (pid && *pid != static_cast<long>(::getpid())) found = w;
      break;
    }
  }
  // The result tells only that a window was found; whether a window manager honoured the request
  // is not known here.
  if (found && raise) Raise(display.get(), *found);
  return found.has_value();
}

bool HasWindowOfProcess(long pid) {
  const char* name = std::getenv("DISPLAY");
  if (pid <= 0 || !name || !*name) return false;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return false;
  // A window without a usable process id yields an empty optional, which equals no number, so it
  // is passed over.
  for (const Window w : TopLevelWindows(display.get()))
    if (WindowPid(display.get(), w) == pid) return true;
  return false;
}

}  // namespace pelremote
