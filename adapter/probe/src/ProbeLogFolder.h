#pragma once
// Where the probe keeps its log: the person's state folder, in a folder of our own,
// ${XDG_STATE_HOME:-~/.local/state}/pelorin. Never beside the program, which lies in a
// folder of the system's when installed: a probe run by root would leave a file there
// that no package owns.
#include <string>

class ProbeLogFolder {
 public:
  // The folder's path; nothing is made. A relative XDG_STATE_HOME is ignored, as the
  // desktop's base-directory rules say.
  static std::string Path();
  // Makes the folder, and the state folder above it, with mode 0700 where missing; the
  // path, or empty when it could not be made.
  static std::string Make();
};
