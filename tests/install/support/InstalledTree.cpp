/*
 * Runs `cmake --install` on the build in a child process, then reads the resulting tree back from
 * disk. The constructor fixes the root and keeps the run's status and output; the listings walk
 * that root afresh at each call, so they show what is there at that moment. The expected list is
 * built apart from the installed tree, in the same spelling and order, so that the two can be
 * compared directly.
 */
#include "InstalledTree.h"

#include <algorithm>
#include <filesystem>

#include "ConfigTestSupport.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace installtest {

InstalledTree::InstalledTree(const std::string& prefix, Staging staging, const std::string& component) {
  const std::string destdir = staging == Staging::kDestdir ? testsupport::WinRoot() + "/destdir" : std::string();
  // The two are joined without a separator, so `prefix` must start with a slash: "<root>/destdir"
  // and "/usr" give "<root>/destdir/usr". In place, `destdir` is empty and the root is the prefix
  // itself.
  root_ = destdir + prefix;
  // DESTDIR is set even when empty, so that one inherited from the caller's environment cannot
  // move an in-place install.
  std::vector<std::string> args = {"DESTDIR=" + destdir, PELORIN_CMAKE, "--install",
                                   PELORIN_BINARY_DIR,   "--prefix",    prefix};
  if (!component.empty()) args.insert(args.end(), {"--component", component});
  const auto run = configtest::RunProgram("/usr/bin/env", args, 120);
  status_ = run.status;
  output_ = run.output + run.errorOutput;
}

InstalledTree InstalledTree::InPlace() {
  return InstalledTree(testsupport::WinRoot() + "/installed", Staging::kInPlace);
}

InstalledTree InstalledTree::PlugInsInPlace() {
  return InstalledTree(testsupport::WinRoot() + "/plug-ins", Staging::kInPlace, "vst");
}

// A root that does not exist gives an empty list, not an exception, because the walk starts with
// an error code.
std::vector<std::string> InstalledTree::Entries() const {
  std::vector<std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root_, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    const std::string relative = path.lexically_relative(root_).string();
    // Links are asked about first: is_directory() follows them, so a link to a folder would
    // otherwise go unlisted.
    if (it->is_symlink()) {
      entries.push_back(relative + " -> " + fs::read_symlink(path).string());
      // A link to a folder is listed, not followed.
      it.disable_recursion_pending();
    } else if (!it->is_directory()) {
      entries.push_back(relative);
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> InstalledTree::Files() const {
  std::vector<std::string> files;
  std::error_code error;
  // is_regular_file() follows links too, hence the second condition, which keeps a link to a file
  // out.
  for (auto it = fs::recursive_directory_iterator(root_, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file() && !it->is_symlink()) files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ExpectedEntries() {
  std::vector<std::string> entries = {
      "bin/PelorinRemoteControl -> ../lib/pelorin/PelorinRemoteControl",
      "bin/Tolvane -> ../lib/pelorin/Tolvane",
      "lib/pelorin/HTML -> ../../share/pelorin/HTML",
      "lib/pelorin/PelorinRemoteControl",
      "lib/pelorin/Sondrel",
      "lib/pelorin/Tolvane",
      "lib/pelorin/libQuorvinClientLib.so.1",
      "lib/pelorin/libZanShared.so",
      "lib/pelorin/libpelorin-browser.so",
      "lib/pelorin/libpelorin-platform.so.1",
      "lib/pelorin/template.dpm",
      "lib/pelorin/template.dpm.rsr",
      "lib/vst/QuorvinFX.so",
      "lib/vst/QuorvinInstrument.so",
      "share/applications/PelorinRemoteControl.desktop",
      "share/applications/Tolvane.desktop",
      "share/man/man1/PelorinRemoteControl.1.gz",
      "share/man/man1/Tolvane.1.gz",
  };
  for (const std::string package : {"pelorin-vst", "pelorin-remote", "pelorin-adapter"}) {
    entries.push_back("share/doc/" + package + "/" + PELORIN_DOC_CHANGELOG);
    entries.push_back("share/doc/" + package + "/copyright");
  }
  // The pages are read from the source folder, so a page added there is expected without a change
  // here.
  for (const auto& page : fs::directory_iterator(std::string(PELORIN_SOURCE_ROOT) + "/remote/HTML"))
    entries.push_back("share/pelorin/HTML/" + page.path().filename().string());
  for (const int size : IconSizes()) {
    const std::string folder = "share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/";
    entries.push_back(folder + "PelorinRemoteControl.png");
    entries.push_back(folder + "Tolvane.png");
  }
  // Sorted as whole strings, link targets included, as Entries() sorts its own.
  std::sort(entries.begin(), entries.end());
  return entries;
}

const std::vector<int>& IconSizes() {
  static const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
  return sizes;
}

}  // namespace installtest
