#pragma once
// A system root of the test's own that apt and dpkg install packages into as they install
// them on a person's machine: the machine's package database copied in, so that what the
// packages depend on counts as installed, and apt told to read no configuration of the
// machine's and to touch nothing outside the root. Nothing is installed on the machine.
#include <string>
#include <vector>

#include "ConfigTestSupport.h"

namespace installtest {

class PackageRoot {
 public:
  // Below the test's root, under `name`.
  explicit PackageRoot(const std::string& name);

  // `apt-get -y install` of the package files, as `apt install ./FILE.deb` does.
  configtest::ProgramResult Install(const std::vector<std::string>& debs) const;
  // `apt-get -y remove` or `purge` of the packages by name.
  configtest::ProgramResult Remove(const std::vector<std::string>& packages, bool purge = false) const;
  // The package's status line in the root's database ("install ok installed"), empty when
  // the database does not know it.
  std::string Status(const std::string& package) const;
  // Every file and link the root holds below /usr, as InstalledTree::Entries() lists them.
  std::vector<std::string> Entries() const;
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

 private:
  configtest::ProgramResult Apt(std::vector<std::string> args) const;

  std::string root_;
  std::string config_;
};

}  // namespace installtest
