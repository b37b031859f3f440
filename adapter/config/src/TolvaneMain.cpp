// Tolvane: the adapter configuration program. One copy per machine; reads its command
// line, checks the host's plug-in folder and runs one unattended detection with -auto.
#include <cstdio>
#include <exception>
#include <string>

#include "CVstWrapperPluginMaker.h"
#include "CommandLine.h"
#include "FoundationLibrary.h"
#include "MessageBoxes.h"
#include "PluginDetection.h"
#include "VApplication.h"
#include "VCriticalSectionLite.h"
#include "VImage.h"
#include "win/error.h"
#include "win/module.h"
#include "win/sync_handles.h"

namespace {

constexpr const char* kFolderMessage =
    "The Velmar Plug-Ins folder [Program Files\\Common Files\\Velmar\\DAE\\Plug-Ins] does not exist or could not be "
    "written to.\nPlease make sure the plug-ins folder exists and that you have permission to write to it, and then "
    "run the adapter config program again.";

// The program's one light lock, built and destroyed with the program.
VCriticalSectionLite g_programLock;

int Run(int argc, char** argv) {
  VFoundation::InitializeLibrary();
  VApplication::InitializeLibrary();
  // The widget toolkit (VCtrl::InitializeLibrary) comes with the program's windows.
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
  SetUnattendedPrompts(options.unattended);
  if (!CVstWrapperPluginMaker::CanWritePluginFolder("%CommonProgramFiles%")) {
    AlertBox(kFolderMessage);
    return 0;
  }
  PluginDetection detection(options);
  detection.Initialize();
  if (!options.unattended) {
    std::fprintf(stderr, "Tolvane: this build has no window yet; run it with -auto.\n");
    return 0;
  }
  detection.DetectAndWrap();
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
