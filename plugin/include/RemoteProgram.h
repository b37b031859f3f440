#pragma once
// Where the editor finds the remote-control program on this system: its App Paths entry,
// else beside the plug-in or the client library as a build or a copy into a VST folder
// leaves it, else on PATH, under the program's file name or the short name the entry uses.
// Never in the host's working folder; what cannot run on the way is passed over.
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
  // folders; empty when none can run.
  static std::string Find(const std::vector<std::string>& folders);
  // Where it was looked for, for a person: one folder a line, then "and on PATH".
  static std::string Places(const std::vector<std::string>& folders);
};
