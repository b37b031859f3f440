#pragma once
// Where the editor finds the remote-control program on this system: its App Paths entry,
// else beside the plug-in or the client library as a build or a copy into a VST folder
// leaves it, else on PATH, under the program's file name or the short name the entry uses.
// Never in the host's working folder; what cannot run on the way is passed over, and so is
// a program another user could have put or changed there (a studio's shared VST folder).
#include <string>
#include <vector>

class RemoteProgram {
 public:
  // The names it is looked for under, in order.
  static constexpr const char* kNames[] = {"PelorinRemoteControl", "pelremote"};

  // The folders of the plug-in's file and of the client library's, each also as its
  // links lead (a plug-in linked into ~/.vst from where it was built), without repeats.
  static std::vector<std::string> FoldersBesideModules();
  // The registered program, else the first of kNames in `folders`, then in PATH's
  // folders; empty when none can run. `passedOver`, when given, gets a line for each
  // program found in those folders that another user could change, saying why.
  static std::string Find(const std::vector<std::string>& folders, std::string* passedOver = nullptr);
  // Where it was looked for, for a person: one folder a line, then "and on PATH".
  static std::string Places(const std::vector<std::string>& folders);
  // The real folder of the client library these plug-ins load; empty when unknown.
  static std::string ClientLibraryFolder();
  // How a person gets the program, for plug-ins whose client library lies in
  // `libraryFolder`: installed plug-ins (the library in a "pelorin" folder of its own, as
  // the packages and `cmake --install` lay them out) name the package that brings it; a
  // build's (the library beside the plug-ins) name the build's target, built beside them.
  static std::string HowToGet(const std::string& libraryFolder);
};
