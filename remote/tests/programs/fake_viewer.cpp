// A stand-in for the remote-desktop viewer. It records its arguments and the
// configuration file it was given (contents and permission bits), or, started as a Linux
// viewer is ("-passwd FILE host::port"), the password file (bytes in hex, permission
// bits), then, depending on
// PELREMOTE_FAKE_VIEWER_MODE, opens a top-level X window titled
// "Pelorin Remote Viewer - <host>" ("window", the default), never opens one ("never"),
// exits at once ("exit"), or also forks a child that lives as long ("fork").
// It ends by itself after PELREMOTE_FAKE_VIEWER_LIFETIME seconds (default 60), or as soon
// as the test that started it has ended (its $WIN_ROOT is gone): a viewer outlives its
// starter, and one still running would hold the test's output open.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Whether the test that started it still runs: its machine-state root is removed at its end.
bool TestRunning(const std::string& root) { return root.empty() || ::access(root.c_str(), F_OK) == 0; }

// Waits out the lifetime, or until the test has ended; `step` runs every 50 ms.
template <typename Step>
void Live(int lifetime, const std::string& root, Step step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  while (std::chrono::steady_clock::now() < end && TestRunning(root)) {
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HostOf(const std::string& config) {
  std::istringstream lines(config);
  std::string line;
  bool inConnection = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[')
      inConnection = line == "[connection]";
    else if (inConnection && line.rfind("host=", 0) == 0)
      return line.substr(5);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string record =
      Env("PELREMOTE_FAKE_VIEWER_RECORD", (Env("WIN_ROOT", "/tmp") + "/fake_viewer.txt").c_str());
  const std::string mode = Env("PELREMOTE_FAKE_VIEWER_MODE", "window");
  const int lifetime = std::atoi(Env("PELREMOTE_FAKE_VIEWER_LIFETIME", "60").c_str());
  const std::string root = Env("WIN_ROOT", "");

  std::string configPath, passwordPath, linuxHost;
  std::ostringstream out;
  out << "pid=" << getpid() << "\n";
  for (int i = 1; i < argc; ++i) {
    out << "arg=" << argv[i] << "\n";
    const std::string arg = argv[i];
    if (arg == "-config" && i + 1 < argc) configPath = argv[i + 1];
    if (arg == "-passwd" && i + 1 < argc) passwordPath = argv[i + 1];
    if (arg.find("::") != std::string::npos && arg[0] != '-') linuxHost = arg.substr(0, arg.find("::"));
  }
  std::string config;
  if (!configPath.empty()) {
    struct stat info {};
    if (::stat(configPath.c_str(), &info) == 0)
      out << "config-mode=" << std::oct << (info.st_mode & 0777) << std::dec << "\n";
    config = ReadAll(configPath);
    out << "config-begin\n" << config << "config-end\n";
  }
  if (!passwordPath.empty()) {
    struct stat info {};
    if (::stat(passwordPath.c_str(), &info) == 0)
      out << "passwd-mode=" << std::oct << (info.st_mode & 0777) << std::dec << "\n";
    static const char hex[] = "0123456789abcdef";
    std::string bytes;
    for (const char c : ReadAll(passwordPath)) {
      bytes += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      bytes += hex[static_cast<unsigned char>(c) & 0xF];
    }
    out << "passwd-hex=" << bytes << "\n";
  }
  pid_t child = 0;
  if (mode == "fork") {
    child = fork();
    if (child == 0) {
      Live(lifetime, root, [] {});
      _exit(0);
    }
    out << "child=" << child << "\n";
  }
  {
    const std::string temp = record + ".part";
    std::ofstream file(temp, std::ios::binary);
    file << out.str();
    file.close();
    std::rename(temp.c_str(), record.c_str());
  }
  if (mode == "exit") return 0;

  Display* display = mode == "never" ? nullptr : XOpenDisplay(nullptr);
  if (display) {
    // PELREMOTE_FAKE_VIEWER_TITLE: a title of its own, as a Linux viewer gives its window.
    const std::string title =
        Env("PELREMOTE_FAKE_VIEWER_TITLE",
            ("Pelorin Remote Viewer - " + (linuxHost.empty() ? HostOf(config) : linuxHost)).c_str());
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0xFFFFFF);
    XStoreName(display, window, title.c_str());
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, window);
    XFlush(display);
  }
  Live(lifetime, root, [display] {
    while (display && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
  });
  if (display) XCloseDisplay(display);
  return 0;
}
