#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

#include <cstdlib>
#include <thread>

#include "test_support.h"

// Last: Xlib's macros must not reach the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace remotetest {

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

int argc = 1;
char arg0[] = "remote_tests";
char* argv[] = {arg0, nullptr};
bool started = false;

}  // namespace

void StartConsoleToolkit() {
  if (started) return;
  started = true;
  wxInitialize();
  std::atexit([] { wxUninitialize(); });
}

bool StartGuiToolkit() {
  const char* display = std::getenv("PELORIN_TEST_DISPLAY");
  if (!display || !*display) return false;
  if (started) return true;
  // Windows of tests running side by side must not cover each other's.
  std::string why;
  if (!testsupport::TakeDisplayTurn(display, &why)) {
    ADD_FAILURE() << "no turn on the test display: " << why;
    return false;
  }
  setenv("DISPLAY", display, 1);
  // GTK must not reach for a session bus or an accessibility bus under Xvfb.
  setenv("NO_AT_BRIDGE", "1", 1);
  wxApp::SetInstance(new TestApp);
  // The display was promised: a toolkit that cannot start on it fails the test, not skips it.
  if (!wxEntryStart(argc, argv)) {
    ADD_FAILURE() << "the toolkit did not start on the test display " << display;
    return false;
  }
  started = true;
  std::atexit([] { wxEntryCleanup(); });
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  return true;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  wxAppConsole* app = wxAppConsole::GetInstance();
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopBase> own;
  if (!active && app) {
    own.reset(app->GetTraits()->CreateEventLoop());
    wxEventLoopBase::SetActive(own.get());
  }
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) break;
    if (app) {
      app->ProcessPendingEvents();
      if (auto* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
        loop->ProcessIdle();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (own) wxEventLoopBase::SetActive(nullptr);
  return done();
}

std::string ScreenshotDir() {
  const char* dir = std::getenv("PELORIN_SCREENSHOT_DIR");
  const std::string path = dir && *dir ? std::string(dir) : testsupport::BinDir() + "/../Testing/screenshots";
  wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return path;
}

std::string SaveScreenshot(void* window, const std::string& name) {
  auto* w = static_cast<wxWindow*>(window);
  const wxRect area = w->GetScreenRect().Intersect(wxRect(wxGetDisplaySize()));
  // From the X server's own picture of the screen: what a person sees, never the
  // toolkit's idea of it (its screen context may hand back an older picture).
  wxImage image(area.width, area.height);
  if (Display* display = XOpenDisplay(std::getenv("DISPLAY"))) {
    XSync(display, False);
    if (XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                                 AllPlanes, ZPixmap)) {
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
          const unsigned long pixel = XGetPixel(shot, x, y);
          image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
      XDestroyImage(shot);
    }
    XCloseDisplay(display);
  }
  const std::string path = ScreenshotDir() + "/" + name + ".png";
  image.SaveFile(path, wxBITMAP_TYPE_PNG);
  return path;
}

}  // namespace remotetest

// This file shares a compile batch with others: Xlib's short macro names end here.
#undef Status
#undef None
#undef Bool
#undef Success
#undef Always
