#pragma once
// The build installed as a person installs it, with `cmake --install` under a prefix and a
// DESTDIR below the test's root, and what the installed tree holds.
#include <string>
#include <vector>

namespace installtest {

class InstalledTree {
 public:
  // Into a DESTDIR, as a package is made: the files as they will lie under the prefix,
  // though the plug-ins there look for their libraries under the prefix itself. In place:
  // installed where it runs, under a prefix of the test's own.
  enum class Staging { kDestdir, kInPlace };

  // Installs the build the test program belongs to under `prefix` (an absolute path) into
  // a DESTDIR of its own below the test's root, or in place; Installed() says whether that
  // ended well.
  // With `component`, only that component's files ("vst": what the plug-ins' package holds).
  explicit InstalledTree(const std::string& prefix = "/usr", Staging staging = Staging::kDestdir,
                         const std::string& component = {});
  // In place under "<root>/installed", for the cases that run what was installed.
  static InstalledTree InPlace();
  // The plug-ins alone, as their package installs them, in place under "<root>/plug-ins".
  static InstalledTree PlugInsInPlace();

  bool Installed() const { return status_ == 0; }
  // What cmake --install said, for a failure's message.
  const std::string& Output() const { return output_; }
  // The prefix inside the DESTDIR, e.g. "<root>/destdir/usr", or the prefix in place.
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Every file and link below the prefix, relative to it and sorted: "lib/vst/QuorvinFX.so",
  // a link as "bin/Tolvane -> ../lib/pelorin/Tolvane". Folders are not listed.
  std::vector<std::string> Entries() const;
  // The regular files below the prefix, as full paths.
  std::vector<std::string> Files() const;

 private:
  std::string root_;
  int status_ = -1;
  std::string output_;
};

// The files every install holds, as Entries() lists them: the plug-ins, the private
// libraries and programs, the links a person starts the programs by, the pages, the
// desktop entries, icons and manual pages, each package's copyright notice and changelog.
std::vector<std::string> ExpectedEntries();

// The icon sizes installed under share/icons/hicolor.
const std::vector<int>& IconSizes();

}  // namespace installtest
