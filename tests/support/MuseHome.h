#pragma once
// Debian's MusE 4.1 as the tests run it: a home of its own (its configuration and plug-in
// cache under the home's XDG folders), copies of Quorvin FX and the libraries it finds beside
// it in a folder that is MusE's only Linux VST path, no other plug-in kind loaded, and the
// environment to run it headless with: Qt's offscreen platform (no display) and the test's
// JACK server, which MusE is told to use and never to start.
#include <string>
#include <vector>

namespace musetest {

class MuseHome {
 public:
  static constexpr const char* kMuse = "/usr/bin/muse";

  static bool Installed();

  // Makes the home's folders under `root`.
  explicit MuseHome(std::string root);

  // Copies the plug-in; false with the reason.
  bool Prepare(std::string* why) const;
  // The test's environment with this home and the server `jackServer` in place of the
  // caller's.
  std::vector<std::string> Environment(const std::string& jackServer) const;
  // MusE's command line to open `project`.
  std::vector<std::string> Command(const std::string& project) const;

  // The copy of Quorvin FX that projects name.
  std::string Effect() const { return plugins_ + "/QuorvinFX.so"; }

 private:
  std::string root_, home_, plugins_, noPlugins_;
};

}  // namespace musetest
