#pragma once
// A Linux VST host's editor window: a real X window of the host's own, on its own X
// connection, handed to effEditOpen as the parent. Like an outside host it never pumps
// the platform's queue: it handles its own window's events and calls effEditIdle once a
// frame, a frame being an event of its window or the idle period, whichever comes first.
//
// Hosts differ in how they do it; `HostManners` picks how this one does. The plain host
// shows its window at the editor's size first and idles from the caller's thread. The
// toolbar host behaves as the hosts people use do (Ardour among them): it opens and idles
// the editor from a thread of its own, hands over a 1 x 1 window that it sizes and shows
// only after effEditOpen, puts that window under a toolbar of its own inside its frame,
// makes it a few pixels larger than whatever the plug-in puts in it, and sends no Expose.
// The one-thread host idles every editor it shows from one thread of its own, one after
// another each frame, as Linux hosts do: an editor that holds its idle holds them all.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditorThread.h"
#include "VstHost.h"

struct _XDisplay;  // Xlib's connection and event, named as Xlib names them
union _XEvent;

namespace vsthost {

struct HostManners {
  // effEditOpen, effEditIdle and effEditClose come from a thread of the host's own.
  bool ownThread = false;
  // The window handed over is a 1 x 1 window, sized and shown only after effEditOpen.
  bool showAfterOpen = false;
  // After its first idle, the window handed over moves into a frame of the host's, under
  // its toolbar, and follows the size of the plug-in's window in it, `slack` pixels
  // taller, telling the plug-in of each change with a ConfigureNotify of its own.
  bool toolbarFrame = false;
  int slack = 0;
  std::chrono::milliseconds idlePeriod{20};
  // With ownThread: the thread shared with the host's other editor windows; none, a
  // thread of this window's own.
  std::shared_ptr<EditorThread> thread;

  static HostManners Plain() { return {}; }
  static HostManners Toolbar() { return {true, true, true, 6, std::chrono::milliseconds(42), nullptr}; }
  // Every window given the same `thread` is idled from it, in the order they were made.
  static HostManners OneThread(std::shared_ptr<EditorThread> thread) {
    return {true, false, false, 0, std::chrono::milliseconds(20), std::move(thread)};
  }
};

class X11EditorWindow {
 public:
  static constexpr std::chrono::milliseconds kFramePeriod{20};
  // Only a safety net: a busy X server may take long to map a window.
  static constexpr std::chrono::seconds kMapTimeout{60};
  // The toolbar frame's toolbar above the window it hands over.
  static constexpr int kToolbarHeight = 34;

  // Connects to `display` (null: $DISPLAY). The host stops pumping the platform's queue
  // when the plug-in asks for idle.
  explicit X11EditorWindow(VstHost& host, const char* display = nullptr, HostManners manners = HostManners::Plain());
  // Closes the editor when open, then the window and the connection.
  ~X11EditorWindow();

  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  bool connected() const { return display_ != nullptr; }
  const std::string& error() const { return error_; }

  // Makes the window (at the editor's size, effEditGetRect, unless the manners show it
  // later) at (x, y) on the screen and opens the editor in it; returns once the window is
  // on the screen. False with error() set when the window cannot be made or the plug-in
  // refuses.
  bool open(int x, int y, const std::string& title = "pelorin-vst-host");
  // The host's own events, then effEditIdle (the caller's thread; a host with a thread
  // of its own does this there).
  void frame();
  // Frames until done() holds (true) or `timeout` passed (false). With a thread of the
  // host's own, done() is asked on the caller's thread after each of its frames.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // `count` more frames.
  bool runFrames(int count, std::chrono::milliseconds timeout);
  // Frames until the person closes the window (the window manager's close); true then.
  bool runUntilClosed(std::chrono::milliseconds timeout);
  // The person closed the window (the window manager's close), as the last frame saw.
  bool closeRequested() const { return closeRequested_.load(); }
  void closeEditor();
  // The window goes, whether or not the editor was closed.
  void destroyWindow();

  // The window handed to the plug-in.
  unsigned long window() const { return window_; }
  // The host's top-level: the frame when the manners have one, else window().
  unsigned long outerWindow() const { return frame_ ? frame_ : window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Screen position of the window's top-left.
  int screenX() const { return x_; }
  int screenY() const { return y_; }
  // Windows of other clients inside the host's window (what an editor left there).
  int childWindows();
  // Sizes as the X server has them, {0, 0} when there is no such window: the host's
  // window, its top-level, and the first window the plug-in put in it.
  struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
  };
  Size windowSize();
  Size outerSize();
  Size editorSize();
  // Times the host resized its window to follow the plug-in's.
  int follows() const { return follows_; }
  // Frames of this window so far: each one idled its editor once.
  std::uint64_t idles() const { return idles_; }
  // The window's pixels as the screen shows them, 0x00RRGGBB, rows top first; empty when
  // they cannot be read.
  std::vector<std::uint32_t> capture();
  // capture() as a PNG file.
  bool savePng(const std::string& path);
  // The screen as a person sees it from the window's top-left, `extraWidth` and
  // `extraHeight` pixels beyond the window: what opens over and beside it (menus) too.
  bool saveScreenPng(const std::string& path, int extraWidth, int extraHeight);

 private:
  bool openHere(int x, int y, const std::string& title);
  bool waitForMap(unsigned long window);
  void handleEvents();
  void handle(_XEvent& e);
  void followPluginWindow(unsigned long child, int width, int height);
  void tellPlugin();
  void waitForFrame();
  // The host's events, then the editor's idle once it is open.
  void idleFrame();
  // Runs `work` where the host's connection lives and waits for it.
  void onHostThread(const std::function<void()>& work);
  Size sizeOf(unsigned long window);

  VstHost& host_;
  HostManners manners_;
  ::_XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long frame_ = 0;
  unsigned long deleteAtom_ = 0;
  int x_ = 0, y_ = 0;
  std::atomic<int> width_{0}, height_{0};
  std::atomic<int> follows_{0};
  std::atomic<std::uint64_t> idles_{0};
  std::atomic<bool> closeRequested_{false};
  // Where the host's connection lives only.
  bool editorOpen_ = false;
  std::string error_;

  // The host's thread, when the manners have one, and this window's place on it.
  std::shared_ptr<EditorThread> thread_;
  int client_ = 0;
};

}  // namespace vsthost
