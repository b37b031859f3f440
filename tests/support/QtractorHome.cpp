/*
 * Lays out a home folder for a headless Qtractor and builds the environment that points a process
 * at it. The constructor makes the folders, Prepare fills them with module copies and a
 * configuration, and Environment only returns strings. Prepare must therefore have succeeded
 * before a program started with that environment can find its plug-ins. All of them work from the
 * paths fixed at construction.
 */
#include "QtractorHome.h"

#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace qtractortest {
namespace {

const char* const kSequencerModule = "libempty_alsa_sequencer.so";

}  // namespace

bool QtractorHome::Installed() { return access(kQtractor, X_OK) == 0; }

QtractorHome::QtractorHome(std::string root)
    : root_(std::move(root)), home_(root_ + "/home"), plugins_(root_ + "/plugins") {
  // Folders that already exist are accepted; any other failure here throws, unlike those in
  // Prepare, which come back as a reason.
  std::filesystem::create_directories(home_ + "/.config/rncbc.org");
  std::filesystem::create_directories(home_ + "/runtime");
  // Qt takes a runtime folder only when no one else may enter it.
  std::filesystem::permissions(home_ + "/runtime", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(plugins_);
}

bool QtractorHome::Prepare(std::string* why) const {
  for (const char* file :
       {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1", "libpelorin-platform.so.1"}) {
    // With an error code the copy reports instead of throwing, and overwriting lets Prepare run
    // again on the same home.
    std::error_code ec;
    std::filesystem::copy_file(testsupport::BinDir() + "/" + file, plugins_ + "/" + file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      *why = "cannot copy " + std::string(file) + ": " + ec.message();
      return false;
    }
  }
  // The version keeps Qtractor from greeting a first start; the plug-in editor stays closed.
  const std::string config = "[Program]\nVersion=0.9.31\n\n[Plugins]\nVst2Paths=" + plugins_ +
                             "\nOpenEditor=false\n\n[Options]\nTransport\\TransportMode=3\n";
  if (!testsupport::WriteFile(home_ + "/.config/rncbc.org/Qtractor.conf", config)) {
    *why = "cannot write Qtractor's configuration";
    return false;
  }
  return true;
}

std::vector<std::string> QtractorHome::Environment(const std::string& jackServer) const {
  // The caller's values go first, since a name listed twice would leave it to the reading program
  // which one counts.
  std::vector<std::string> list = testsupport::EnvironmentWithout(
      {"HOME=", "XDG_", "LD_LIBRARY_PATH=", "LD_PRELOAD=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_", "JACK_"});
  list.push_back("HOME=" + home_);
  list.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
  list.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
  list.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
  list.push_back("XDG_RUNTIME_DIR=" + home_ + "/runtime");
  list.push_back("QT_QPA_PLATFORM=offscreen");
  list.push_back("JACK_DEFAULT_SERVER=" + jackServer);
  // Only a kernel without ALSA's sequencer needs the empty one.
  if (access("/dev/snd/seq", F_OK) != 0) list.push_back("LD_PRELOAD=" + testsupport::BinDir() + "/" + kSequencerModule);
  return list;
}

}  // namespace qtractortest
