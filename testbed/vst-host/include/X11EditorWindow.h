#pragma once
// A Linux VST host's editor window: a real X window of the host's own, on its own X
// connection, handed to effEditOpen as the parent. Like an outside host it never pumps
// the platform's queue: it handles its own window's events and calls effEditIdle once a
// frame, a frame being an event of its window or the frame period, whichever comes first.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "VstHost.h"

struct _XDisplay;  // Xlib's connection, named as Xlib names it

namespace vsthost {

class X11EditorWindow {
 public:
  static constexpr std::chrono::milliseconds kFramePeriod{20};
  // Only a safety net: a busy X server may take long to map a window.
  static constexpr std::chrono::seconds kMapTimeout{60};

  // Connects to `display` (null: $DISPLAY). The host stops pumping the platform's queue
  // when the plug-in asks for idle.
  explicit X11EditorWindow(VstHost& host, const char* display = nullptr);
  // Closes the editor when open, then the window and the connection.
  ~X11EditorWindow();

  X11EditorWindow(const X11EditorWindow&) = delete;
  X11EditorWindow& operator=(const X11EditorWindow&) = delete;

  bool connected() const { return display_ != nullptr; }
  const std::string& error() const { return error_; }

  // Makes a window of the editor's size (effEditGetRect) at (x, y) on the screen, waits
  // until the server maps it and opens the editor in it. False with error() set when the
  // window cannot be made or the plug-in refuses.
  bool open(int x, int y, const std::string& title = "pelorin-vst-host");
  // The host's own events, then effEditIdle.
  void frame();
  // Frames until done() holds (true) or `timeout` passed (false).
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Frames until the person closes the window (the window manager's close); true then.
  bool runUntilClosed(std::chrono::milliseconds timeout);
  void closeEditor();
  // The window goes, whether or not the editor was closed.
  void destroyWindow();

  unsigned long window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Screen position of the window's top-left.
  int screenX() const { return x_; }
  int screenY() const { return y_; }
  // Windows of other clients inside the host's window (what an editor left there).
  int childWindows();
  // The window's pixels as the screen shows them, 0x00RRGGBB, rows top first; empty when
  // they cannot be read.
  std::vector<std::uint32_t> capture();
  // capture() as a PNG file.
  bool savePng(const std::string& path);

 private:
  void handleEvents();
  void waitForFrame();

  VstHost& host_;
  ::_XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long deleteAtom_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  bool closeRequested_ = false;
  std::string error_;
};

}  // namespace vsthost
