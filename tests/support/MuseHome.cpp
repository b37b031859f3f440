#include "MuseHome.h"

#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace musetest {

bool MuseHome::Installed() { return access(kMuse, X_OK) == 0; }

MuseHome::MuseHome(std::string root)
    : root_(std::move(root)), home_(root_ + "/home"), plugins_(root_ + "/plugins"), noPlugins_(root_ + "/no-plugins") {
  std::filesystem::create_directories(home_ + "/.config");
  std::filesystem::create_directories(home_ + "/runtime");
  // Qt takes a runtime folder only when no one else may enter it.
  std::filesystem::permissions(home_ + "/runtime", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(plugins_);
  std::filesystem::create_directories(noPlugins_);
}

bool MuseHome::Prepare(std::string* why) const {
  for (const char* file : {"QuorvinFX.so", "libQuorvinClientLib.so.1", "libpelorin-platform.so.1"}) {
    std::error_code ec;
    std::filesystem::copy_file(testsupport::BinDir() + "/" + file, plugins_ + "/" + file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      *why = "cannot copy " + std::string(file) + ": " + ec.message();
      return false;
    }
  }
  return true;
}

std::vector<std::string> MuseHome::Environment(const std::string& jackServer) const {
  std::vector<std::string> list = testsupport::EnvironmentWithout(
      {"HOME=", "XDG_", "LD_LIBRARY_PATH=", "LD_PRELOAD=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_", "JACK_",
       "LXVST_PATH=", "VST_PATH=", "LADSPA_PATH=", "DSSI_PATH=", "LV2_PATH=", "MESS_PATH="});
  list.push_back("HOME=" + home_);
  list.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
  list.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
  list.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
  list.push_back("XDG_RUNTIME_DIR=" + home_ + "/runtime");
  list.push_back("QT_QPA_PLATFORM=offscreen");
  list.push_back("JACK_DEFAULT_SERVER=" + jackServer);
  // MusE scans its VST paths for Linux VST plug-ins too: only the test's copy is found.
  list.push_back("LXVST_PATH=" + plugins_);
  list.push_back("VST_PATH=" + noPlugins_);
  return list;
}

std::vector<std::string> MuseHome::Command(const std::string& project) const {
  // JACK, never started by MusE; no MIDI devices; no LADSPA, MESS, DSSI or LV2 plug-ins.
  return {kMuse, "-j", "-J", "-F", "-p", "-S", "-I", "-2", project};
}

}  // namespace musetest
