// A stand-in for the desktop's opener, started as "xdg-open URL" or "gio open URL" from a
// folder on PATH. Given smb://host/share, it resolves the share through the share table,
// records its name, arguments, the folder and its entries in $WIN_ROOT/fake_opener.txt,
// then, as the desktop does, leaves a file manager's window "<share> on <host>" listing
// the entries to a process of its own (pid recorded as "child=") and ends.
// PELREMOTE_FAKE_OPENER_MODE: "window" (default) or "never" (no window);
// PELREMOTE_FAKE_OPENER_EXIT: its exit status (default 0); the window's process ends after
// PELREMOTE_FAKE_OPENER_LIFETIME seconds (default 60), or as soon as the test that started
// it has ended (its $WIN_ROOT is gone), so that it never holds the test's output open.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win/paths.h"
#include "win/unc.h"

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

void WriteRecord(const std::string& path, const std::string& text) {
  const std::string temp = path + ".part";
  std::ofstream(temp, std::ios::binary) << text;
  std::rename(temp.c_str(), path.c_str());
}

Display* ShowWindow(const std::string& title, std::size_t lines) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const int height = 40 + 16 * static_cast<int>(lines);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, height, 0, 0, 0xFFFFFF);
  XStoreName(display, window, title.c_str());
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  // Window searches learn the owning program from its process.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  XFlush(display);
  return display;
}

// %XX escapes of a URL's path turned back into bytes.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Whether the test that started it still runs: its machine-state root is removed at its end.
bool TestRunning(const std::string& root) { return ::access(root.c_str(), F_OK) == 0; }

void ShowEntries(Display* display, const std::vector<std::string>& entries, int lifetime, const std::string& root) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  while (std::chrono::steady_clock::now() < end && TestRunning(root)) {
    while (display && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == Expose && event.xexpose.count == 0) {
        GC gc = DefaultGC(display, DefaultScreen(display));
        XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
        int y = 24;
        for (const auto& entry : entries) {
          XDrawString(display, event.xexpose.window, gc, 12, y, entry.c_str(), static_cast<int>(entry.size()));
          y += 16;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string record = win::WinRoot() + "/fake_opener.txt";
  const std::string mode = Env("PELREMOTE_FAKE_OPENER_MODE", "window");
  const int status = std::atoi(Env("PELREMOTE_FAKE_OPENER_EXIT", "0").c_str());
  const int lifetime = std::atoi(Env("PELREMOTE_FAKE_OPENER_LIFETIME", "60").c_str());

  std::ostringstream out;
  const std::string self = argv[0];
  out << "program=" << self.substr(self.rfind('/') + 1) << "\n";
  const std::string pidLine = "pid=" + std::to_string(getpid()) + "\n";
  for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  const std::string url = argc > 1 ? argv[argc - 1] : "";
  const std::string prefix = "smb://";
  if (url.rfind(prefix, 0) != 0) {
    WriteRecord(record, out.str() + "error=not an smb address\n");
    return 2;
  }
  const std::string rest = url.substr(prefix.size());
  const std::string host = rest.substr(0, rest.find('/'));
  const std::string share = rest.find('/') == std::string::npos ? "" : Unescape(rest.substr(rest.find('/') + 1));
  const std::string folder = win::UncToLocalPath("\\\\" + host + "\\" + share);
  if (folder.empty()) {
    WriteRecord(record, out.str() + "error=cannot open " + url + "\n");
    return 4;
  }
  std::vector<std::string> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().filename().string());
  std::sort(entries.begin(), entries.end());
  out << "folder=" << folder << "\n";
  for (const auto& entry : entries) out << "entry=" << entry << "\n";

  if (mode == "window") {
    // The window's process, as a file manager the opener hands the share to.
    const pid_t child = fork();
    if (child == 0) {
      Display* display = ShowWindow(share + " on " + host, entries.size());
      ShowEntries(display, entries, lifetime, win::WinRoot());
      if (display) XCloseDisplay(display);
      _exit(0);
    }
    out << "child=" << child << "\n";
  }
  WriteRecord(record, out.str() + pidLine);
  return status;
}
