/*
 * Turns the argument list into one CommandLine value that holds the outcome and the settings read
 * so far. Parse walks the arguments once from left to right; a help option or an error ends the
 * walk at once, while a version request is only noted and settled after the last argument. Help
 * and VersionLine supply the text for two of the outcomes.
 */
#include "CommandLine.h"

#include "PelorinVersion.h"

namespace pelremote {

const char* CommandLine::Help() {
  return "Usage: PelorinRemoteControl [--display=DISPLAY] [--verbose] [HOST]\n"
         "Lists the Pelorin units on the network and opens the chosen unit's editor (Open Viewer),\n"
         "its hard drive (Show Drive), Forvane (plug-in installation) and the help pages.\n"
         "\n"
         "  HOST                 the unit to select: its name as the list shows it, or its IP\n"
         "                       address (a.b.c.d; a.b.c.d:N opens the editor on display N).\n"
         "                       An address is used at once, also when the unit is not announced\n"
         "                       on the network. Without HOST, the unit chosen last is selected\n"
         "                       when it is found.\n"
         "  --display=DISPLAY    the X display to show the window on (default: $DISPLAY)\n"
         "  --verbose            also write the toolkit's detailed log messages\n"
         "  --version            print the program's name and version and exit\n"
         "  -h, --help, /?       show this help and exit\n"
         "\n"
         "Exit status: 0 when the window was closed or help or the version was shown; 1 when the\n"
         "window could not be shown; 2 for a usage error.\n";
}

std::string CommandLine::VersionLine() { return std::string("PelorinRemoteControl ") + pelorin::kVersion + "\n"; }

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  // Returns a copy of line, so each check below can refuse an argument with a single return
  // statement.
  const auto fail = [&line](const std::string& error) {
    line.outcome_ = Outcome::kUsageError;
    line.error_ = error;
    return line;
  };
  bool hostGiven = false;
  // Help wins wherever it stands; the version is asked for alone or beside other options.
  bool versionAsked = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-h" || a == "--help" || a == "/?" || a == "-?") {
      line.outcome_ = Outcome::kHelp;
      return line;
    }
    if (a == "--version") {
      versionAsked = true;
    } else if (a == "--verbose") {
      line.verbose_ = true;
    } else if (a == "--display" || a.rfind("--display=", 0) == 0) {
      std::string value;
      if (a == "--display") {
        if (i + 1 >= arguments.size()) return fail("option '--display' needs a display name (--display=:0)");
        // Stepping i past the value keeps the loop from reading it again as a HOST.
        value = arguments[++i];
      } else {
        // The prefix --display= is ten characters long, so --display=:0 leaves :0 and a bare
        // --display= leaves an empty value, which the next check refuses.
        value = a.substr(10);
      }
      if (value.empty()) return fail("option '--display' needs a display name (--display=:0)");
      line.display_ = value;
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option '" + a + "'");
    } else if (a.empty() || a[0] == '/') {
      // The help word /? was taken further up, so this refuses an empty argument and other words
      // with a leading slash.
      return fail("HOST '" + a + "' is neither a unit's name nor an IP address");
    } else if (hostGiven) {
      return fail("only one HOST may be given; '" + a + "' is one too many");
    } else {
      line.host_ = a;
      hostGiven = true;
    }
  }
  // Set only after the loop, so an unknown option that follows --version still gives kUsageError.
  if (versionAsked) line.outcome_ = Outcome::kVersion;
  return line;
}

}  // namespace pelremote
