// A stand-in for the file manager. Given "\\host\"drive" (the quote is part of the
// argument, as the drive launcher passes it), it resolves the share through the share
// table, records its arguments, the folder and its entries in $WIN_ROOT/fake_explorer.txt
// and shows a top-level window "<drive> on <host>" listing the entries.
// The program is built as "browseui.dll" and started through a link named "explorer",
// so the window's owning module carries the name the drive launcher's search accepts.
// PELREMOTE_FAKE_EXPLORER_MODE: "window" (default) or "never" (no window);
// PELREMOTE_FAKE_EXPLORER_DELAY_MS delays the window; it ends after
// PELREMOTE_FAKE_EXPLORER_LIFETIME seconds (default 60).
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

}  // namespace

int main(int argc, char** argv) {
  const std::string record = Env("PELREMOTE_FAKE_EXPLORER_RECORD", (win::WinRoot() + "/fake_explorer.txt").c_str());
  const std::string mode = Env("PELREMOTE_FAKE_EXPLORER_MODE", "window");
  const int delayMs = std::atoi(Env("PELREMOTE_FAKE_EXPLORER_DELAY_MS", "0").c_str());
  const int lifetime = std::atoi(Env("PELREMOTE_FAKE_EXPLORER_LIFETIME", "60").c_str());

  std::ostringstream out;
  out << "pid=" << getpid() << "\n";
  for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
  if (argc < 2) {
    WriteRecord(record, out.str() + "error=no folder\n");
    return 2;
  }
  std::string unc = argv[1];
  unc.erase(std::remove(unc.begin(), unc.end(), '"'), unc.end());
  const std::string folder = win::UncToLocalPath(unc);
  // \\host\drive: the window names the drive and the host.
  const std::size_t hostEnd = unc.find('\\', 2);
  const std::string host = unc.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
  const std::string rest = hostEnd == std::string::npos ? std::string() : unc.substr(hostEnd + 1);
  const std::string drive = rest.substr(0, rest.find('\\'));
  if (folder.empty()) {
    WriteRecord(record, out.str() + "error=cannot open " + unc + "\n");
    return 1;
  }
  std::vector<std::string> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().filename().string());
  std::sort(entries.begin(), entries.end());
  out << "folder=" << folder << "\n";
  for (const auto& entry : entries) out << "entry=" << entry << "\n";
  WriteRecord(record, out.str());

  if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  Display* display = mode == "never" ? nullptr : ShowWindow(drive + " on " + host, entries.size());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  while (std::chrono::steady_clock::now() < end) {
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
  if (display) XCloseDisplay(display);
  return 0;
}
