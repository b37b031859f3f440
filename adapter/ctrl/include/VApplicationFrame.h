#pragma once
// The toolkit's top-level window: a main window with, inside it, the root window and its
// root control. A program derives from it, builds its controls in BuildContent and calls
// Run, which owns the window's whole life on the calling (UI) thread.
#include <cstdint>
#include <string>

#include "SRect.h"
#include "VObject.h"
#include "VString.h"
#include "win/types.h"
#include "win/window.h"

namespace VCtrl {

class CtrlRoot;
using VFoundation::SRect;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VString;

class VApplicationFrame : public VObject {
 public:
  // A null record means the frame's own; the corner of `rect` becomes the root control's
  // position (the main window itself is centred).
  VApplicationFrame(const SRect& rect, const char* title, VClass* record = nullptr);
  ~VApplicationFrame() override;
  VApplicationFrame(const VApplicationFrame&) = delete;
  VApplicationFrame& operator=(const VApplicationFrame&) = delete;

  // Frames are made by their program, never by name: the factory makes nothing.
  static VClass* StaticClass();

  // Opens, centres, builds the content, runs the loop. The loop's exit code; -1 when the
  // window does not open or AfterMessageLoop says no; 1 for an unknown exception.
  std::int32_t Run(bool show);

  virtual void BuildContent();
  virtual bool AfterMessageLoop();
  virtual void SetLargeIcon(win::HICON icon);
  virtual void SetSmallIcon(win::HICON icon);
  virtual void SetCursor(win::HCURSOR cursor);
  virtual void SetAuxiliaryText(const char* text);
  // An open frame is only shown again.
  virtual bool Open(bool show, win::DWORD style, win::DWORD exStyle);
  virtual bool HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  virtual std::int32_t MessageLoop();
  // Hides both windows, stops the timers and removes every control.
  virtual void Hide();
  virtual void Destroy();
  virtual CtrlRoot* GetRootCtrl();
  virtual void SetFrameFlag(std::uint8_t flag);
  virtual void InvalidateRoot();

  // With quit on close (the default) closing quits the program; otherwise it hides.
  void SetQuitOnClose(bool quit) { m_quitOnClose = quit; }
  // The loop also ends when it is set.
  void SetStopFlag(bool stop) { m_stop = stop; }
  bool IsOpen() const { return m_open; }
  win::HWND GetMainWindow() const { return m_mainWindow; }
  win::HWND GetRootWindow() const { return m_rootWindow; }
  const char* GetAuxiliaryText() const { return m_auxiliary.c_str(); }

  static win::LRESULT MainWindowProcedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

 private:
  CtrlRoot* m_root = nullptr;
  SRect m_rect;
  VString m_title;
  std::uint8_t m_frameFlag = 1;
  bool m_quitOnClose = true;
  bool m_open = false;
  win::HWND m_mainWindow = nullptr;
  win::HWND m_rootWindow = nullptr;
  win::HICON m_smallIcon = nullptr;
  win::HICON m_largeIcon = nullptr;
  win::HCURSOR m_cursor = nullptr;
  std::string m_auxiliary;
  bool m_stop = false;
};

}  // namespace VCtrl
