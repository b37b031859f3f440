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
#include "PelorinVersion.h"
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

// The first sentence names the folder as it lies on this system, so that a person can
// find it; the second is the program's own advice.
std::string FolderMessage(const std::string& folder, const std::string& why) {
  return "The Velmar Plug-Ins folder [" + folder + "] does not exist or could not be written to (" + why +
         ").\nPlease make sure the plug-ins folder exists and that you have permission to write to it, and then "
         "run the adapter config program again.";
}

// The title shows the product's version, as --version and the package do.
const std::string kWindowTitle = std::string("Rendaro Adapter ") + pelorin::kVersion;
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

int Run(win::HINSTANCE module, RunOptions& options) {
  VFoundation::InitializeLibrary();
  VApplication::InitializeLibrary();
  VCtrl::InitializeLibrary();
  VFoundation::VImage::SetResourceInstance(module);
  VApplication::SetInstanceHandle(module);
  VApplication::SetApplicationName("Tolvane.exe", "Brantis");
  // What was done is the run's result; why nothing was done is its error.
  options.report = options.unattended ? stdout : nullptr;
  options.failures = options.unattended ? stderr : nullptr;
  SetUnattendedPrompts(options.unattended);
  if (!options.unattended && !ChooseWindowDriver()) return kExitCannotRun;
  if (!options.noSplash) {
    // The pause is there to show the splash; without one nothing is waited for.
    CZanSplash splash(module);
    win::Sleep(kSplashMs);
  }
  std::string why;
  if (!CVstWrapperPluginMaker::CanWritePluginFolder("%CommonProgramFiles%", nullptr, &why)) {
    AlertBox(FolderMessage(CVstWrapperPluginMaker::PluginFolderOf("%CommonProgramFiles%"), why));
    return kExitCannotRun;
  }
  const VFoundation::SRect rect{{0, 0},
                                {CVstWrapperUI::kClientWidth + 2 * win::GetSystemMetrics(win::SM_CXEDGE),
                                 CVstWrapperUI::kClientHeight + 2 * win::GetSystemMetrics(win::SM_CYEDGE) +
                                     win::GetSystemMetrics(win::SM_CYCAPTION)}};
  auto* window = new CVstWrapperUI(rect, kWindowTitle.c_str(), options);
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
  // Options read from a line that does not give the arguments back would differ from
  // the ones given (a lost -auto, another path): such a line is refused instead.
  std::string raw, refusal;
  RunOptions options;
  if (!RawCommandLine(argc, argv, raw, refusal) ||
      !ReadCommandLine(TokenizeCommandLine(raw), options, stderr, refusal)) {
    std::fprintf(stderr, "Tolvane: %s (Tolvane --help lists the options)\n", refusal.c_str());
    return kExitUsage;
  }
  if (options.help) {
    // A person reading the help has not run anything yet: nothing is made for it.
    std::fputs(CommandLineHelp(CVstWrapperPluginMaker::NamedPluginFolder()).c_str(), stdout);
    return kExitDone;
  }
  if (options.version) {
    std::fputs(CommandLineVersion().c_str(), stdout);
    return kExitDone;
  }
  // Held until the process ends; the kernel frees it however the process ends.
  win::HANDLE instance = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  if (instance && win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    std::fprintf(stderr, "Tolvane: another copy of Tolvane is running; this one does nothing and ends\n");
    return kExitCannotRun;
  }
  try {
    // The program's own module, as the system hands it to a program at its start.
    return Run(win::GetModuleHandle(nullptr), options);
  } catch (...) {
    AlertBox("Caught unkown exception in the application.");
    return kExitCannotRun;
  }
}
