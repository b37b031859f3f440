#pragma once
// Debian's Qtractor 0.9.31 as the tests run it: a home of its own (its configuration in
// $HOME/.config/rncbc.org/Qtractor.conf, with the plug-in folder as its only VST path),
// copies of Quorvin FX, Quorvin Instrument and the libraries they find beside them, and the environment to run it
// headless with: Qt's offscreen platform (no display), the test's JACK server, and the empty
// ALSA sequencer preloaded where the kernel has none (tests/programs/empty_alsa_sequencer.cpp).
#include <string>
#include <vector>

namespace qtractortest {

class QtractorHome {
 public:
  static constexpr const char* kQtractor = "/usr/bin/qtractor";

  static bool Installed();

  // Makes the home's folders under `root`.
  explicit QtractorHome(std::string root);

  // Writes the configuration and copies the plug-in; false with the reason.
  bool Prepare(std::string* why) const;
  // The test's environment with this home and the server `jackServer` in place of the
  // caller's.
  std::vector<std::string> Environment(const std::string& jackServer) const;

  const std::string& Root() const { return root_; }
  // The copies of Quorvin FX and Quorvin Instrument that sessions name.
  std::string Effect() const { return plugins_ + "/QuorvinFX.so"; }
  std::string Instrument() const { return plugins_ + "/QuorvinInstrument.so"; }

 private:
  std::string root_, home_, plugins_;
};

}  // namespace qtractortest
