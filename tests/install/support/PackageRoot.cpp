/*
 * Gives a test its own dpkg database and apt configuration, runs apt-get against them and reads
 * back the result. The constructor lays out the folders and writes the configuration; installs and
 * removals only build an argument list for one shared runner, which points apt at that
 * configuration. The queries read the root's files directly, without running dpkg. The object
 * holds just two paths, so its state lives on disk and changes with each apt run.
 */
#include "PackageRoot.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace fs = std::filesystem;

namespace installtest {

PackageRoot::PackageRoot(const std::string& name) {
  const std::string base = testsupport::WinRoot() + "/" + name;
  root_ = base + "/root";
  const std::string admin = root_ + "/var/lib/dpkg";
  // These come first because neither the copy nor the streams below create missing parent folders.
  for (const std::string& folder : {admin + "/info", admin + "/updates", base + "/apt/state/lists/partial",
                                    base + "/apt/cache/archives/partial", base + "/apt/log", base + "/apt/parts"})
    fs::create_directories(folder);
  // Throws if the target already exists, so a name serves only once under the same test root.
  fs::copy_file("/var/lib/dpkg/status", admin + "/status");
  std::ofstream(admin + "/available").flush();
  // Read first (APT_CONFIG): the machine's own configuration, its sources and its hooks,
  // are never read, and every folder apt writes in is the test's.
  config_ = base + "/apt.conf";
  std::ofstream conf(config_);
  // Dir::State::status and dpkg's --root must lead to the same database: given a root, dpkg keeps
  // its own in var/lib/dpkg below it, which is the folder `admin` names.
  conf << "Dir::Etc::parts \"" << base << "/apt/parts\";\n"
       << "Dir::Etc::main \"/dev/null\";\n"
       << "Dir::Etc::SourceList \"/dev/null\";\n"
       << "Dir::Etc::SourceParts \"" << base << "/apt/parts\";\n"
       << "Dir::Etc::Preferences \"/dev/null\";\n"
       << "Dir::Etc::PreferencesParts \"" << base << "/apt/parts\";\n"
       << "Dir::State \"" << base << "/apt/state\";\n"
       << "Dir::State::status \"" << admin << "/status\";\n"
       << "Dir::Cache \"" << base << "/apt/cache\";\n"
       << "Dir::Log \"" << base << "/apt/log\";\n"
       << "DPkg::Options { \"--root=" << root_ << "\"; };\n"
       << "Debug::NoLocking \"true\";\n"
       << "APT::Sandbox::User \"root\";\n";
}

configtest::ProgramResult PackageRoot::Apt(std::vector<std::string> args) const {
  // The command line is built back to front. For a user who is not root, installing a.deb ends as:
  // unshare --map-root-user /usr/bin/env APT_CONFIG=... DEBIAN_FRONTEND=noninteractive apt-get -y
  // install a.deb.
  args.insert(args.begin(), {"APT_CONFIG=" + config_, "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y"});
  // dpkg installs as root only; a person who is not root is root in a namespace of their own.
  if (::geteuid() != 0) args.insert(args.begin(), {"--map-root-user", "/usr/bin/env"});
  return configtest::RunProgram(::geteuid() != 0 ? "/usr/bin/unshare" : "/usr/bin/env", args, 240);
}

configtest::ProgramResult PackageRoot::Install(const std::vector<std::string>& debs) const {
  std::vector<std::string> args = {"install"};
  args.insert(args.end(), debs.begin(), debs.end());
  return Apt(args);
}

configtest::ProgramResult PackageRoot::Remove(const std::vector<std::string>& packages, bool purge) const {
  std::vector<std::string> args = {purge ? "purge" : "remove"};
  args.insert(args.end(), packages.begin(), packages.end());
  return Apt(args);
}

std::string PackageRoot::Status(const std::string& package) const {
  std::istringstream lines(testsupport::ReadFile(root_ + "/var/lib/dpkg/status"));
  std::string line;
  bool inPackage = false;
  while (std::getline(lines, line)) {
    // Comparing the whole line keeps "foo" from matching "foo-bar"; the flag then holds until the
    // next Package line.
    if (line.rfind("Package: ", 0) == 0) inPackage = line == "Package: " + package;
    if (inPackage && line.rfind("Status: ", 0) == 0) return line.substr(8);
  }
  return {};
}

std::vector<std::string> PackageRoot::Entries() const {
  std::vector<std::string> entries;
  const std::string usr = root_ + "/usr";
  std::error_code error;
  // A missing usr folder sets `error`, which gives an empty list instead of an exception.
  for (auto it = fs::recursive_directory_iterator(usr, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string relative = it->path().lexically_relative(usr).string();
    // Links are tested first because is_directory() follows them: a link to a folder would
    // otherwise go unlisted.
    if (it->is_symlink()) {
      entries.push_back(relative + " -> " + fs::read_symlink(it->path()).string());
      it.disable_recursion_pending();
    } else if (!it->is_directory()) {
      entries.push_back(relative);
    }
  }
  // Directory iteration has no defined order, so sorting makes two listings comparable.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace installtest
