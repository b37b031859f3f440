#include <X11/Xlib.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>

#include "CommandLine.h"
#include "PelorinRemoteApp.h"

wxIMPLEMENT_APP_NO_MAIN(pelremote::PelorinRemoteApp);

int main(int argc, char** argv) {
  using pelremote::CommandLine;
  const CommandLine line = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.GetOutcome()) {
    case CommandLine::Outcome::kHelp:
      std::fputs(CommandLine::Help(), stdout);
      return 0;
    case CommandLine::Outcome::kVersion:
      std::fputs(CommandLine::VersionLine().c_str(), stdout);
      return 0;
    case CommandLine::Outcome::kUsageError:
      std::fprintf(stderr, "PelorinRemoteControl: %s\nTry 'PelorinRemoteControl --help'.\n", line.Error().c_str());
      return 2;
    case CommandLine::Outcome::kRun:
      break;
  }
  // The window searches of the launchers read $DISPLAY too: one display for everything.
  if (!line.Display().empty()) setenv("DISPLAY", line.Display().c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  if (Display* probe = XOpenDisplay(nullptr)) {
    XCloseDisplay(probe);
  } else {
    std::fprintf(stderr, "PelorinRemoteControl: cannot open the display '%s'; set DISPLAY or give --display\n",
                 display ? display : "");
    return 1;
  }
  // The toolkit sees only its own options and the host, already checked.
  std::vector<std::string> kept{argv[0]};
  if (line.Verbose()) kept.push_back("--verbose");
  if (!line.Host().empty()) kept.push_back(line.Host());
  std::vector<char*> toolkitArgs;
  for (std::string& a : kept) toolkitArgs.push_back(a.data());
  toolkitArgs.push_back(nullptr);
  int toolkitArgc = static_cast<int>(kept.size());
  const int status = wxEntry(toolkitArgc, toolkitArgs.data());
  // The toolkit says -1 for a start that failed; statuses stay within 0-127.
  return status >= 0 && status <= 127 ? status : 1;
}
