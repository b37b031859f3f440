// Tolvane: the adapter configuration program. One copy per machine; reads its command
// line, shows its splash, checks the host's plug-in folder, then either shows its window
// or runs one unattended detection with -auto.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "CVstWrapperPluginMaker.h"
#include "CVstWrapperUI.h"
#include "CZanSplash.h"
#include "CommandLine.h"
#include "CtrlLibrary.h"
#include "FoundationLibrary.h"
#include "MessageBoxes.h"
#include "PluginDetection.h"
#include "VApplication.h"
#include "VCriticalSectionLite.h"
#include "VImage.h"
#include "win/cursor.h"
#include "win/driver.h"
#include "win/clock.h"
#include "win/error.h"
#include "win/icon.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/sync_handles.h"
#include "win/window.h"

namespace {

constexpr const char* kFolderMessage =
    "The Velmar Plug-Ins folder [Program Files\\Common Files\\Velmar\\DAE\\Plug-Ins] does not exist or could not be "
    "written to.\nPlease make sure the plug-ins folder exists and that you have permission to write to it, and then "
    "run the adapter config program again.";

constexpr const char* kWindowTitle = "Rendaro Adapter v2.0";
constexpr win::DWORD kSplashMs = 1000;
constexpr unsigned kIconId = 110;

// The program's one light lock, built and destroyed with the program.
VCriticalSectionLite g_programLock;

// A person starting the window on a display sees it there; without one nobody could
// ever end the window, so the program says so and ends. Nothing in the environment skips
// this: tests show the window in their own process instead.
bool ChooseWindowDriver() {
  std::string why;
  if (win::SelectWindowDriver(win::WindowDriver::X11, nullptr, &why)) return true;
  std::fprintf(stderr, "Tolvane: no display (%s); start it on a display, or with -auto\n", why.c_str());
  return false;
}

int Run(int argc, char** argv) {
  VFoundation::InitializeLibrary();
  VApplication::InitializeLibrary();
  VCtrl::InitializeLibrary();
  // The program's own module, as the system hands it to a program at its start.
  win::HINSTANCE module = win::GetModuleHandle(nullptr);
  VFoundation::VImage::SetResourceInstance(module);
  VApplication::SetInstanceHandle(module);
  VApplication::SetApplicationName("Tolvane.exe", "Brantis");
  // Options read from a line that does not give the arguments back would differ from
  // the ones given (a lost -auto, another path): such a line is refused instead.
  std::string raw, refusal;
  if (!RawCommandLine(argc, argv, raw, refusal)) {
    std::fprintf(stderr, "Tolvane: %s\n", refusal.c_str());
    return -1;
  }
  RunOptions options;
  ReadCommandLine(TokenizeCommandLine(raw), options, stderr);
  options.report = stderr;
  SetUnattendedPrompts(options.unattended);
  if (!options.unattended && !ChooseWindowDriver()) return -1;
  if (!options.noSplash) {
    // The pause is there to show the splash; without one nothing is waited for.
    CZanSplash splash(module);
    win::Sleep(kSplashMs);
  }
  if (!CVstWrapperPluginMaker::CanWritePluginFolder("%CommonProgramFiles%")) {
    AlertBox(kFolderMessage);
    return 0;
  }
  const VFoundation::SRect rect{{0, 0},
                                {CVstWrapperUI::kClientWidth + 2 * win::GetSystemMetrics(win::SM_CXEDGE),
                                 CVstWrapperUI::kClientHeight + 2 * win::GetSystemMetrics(win::SM_CYEDGE) +
                                     win::GetSystemMetrics(win::SM_CYCAPTION)}};
  auto* window = new CVstWrapperUI(rect, kWindowTitle, options);
  window->SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
  auto largeIcon =
      static_cast<win::HICON>(win::LoadImage(module, win::MAKEINTRESOURCE(kIconId), win::IMAGE_ICON, 32, 32, 0));
  auto smallIcon =
      static_cast<win::HICON>(win::LoadImage(module, win::MAKEINTRESOURCE(kIconId), win::IMAGE_ICON, 16, 16, 0));
  window->SetLargeIcon(largeIcon);
  window->SetSmallIcon(smallIcon);
  if (options.unattended)
    window->DetectAndWrap();
  else
    window->Run(true);
  window->Release();
  for (win::HICON icon : {largeIcon, smallIcon})
    if (icon) win::DestroyIcon(icon);
  return options.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Held until the process ends; the kernel frees it however the process ends.
  win::HANDLE instance = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  if (instance && win::GetLastError() == win::ERROR_ALREADY_EXISTS) return 0;
  try {
    return Run(argc, argv);
  } catch (...) {
    AlertBox("Caught unkown exception in the application.");
    return -1;
  }
}
