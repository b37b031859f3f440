#pragma once
// Where the probe keeps its log: the person's state folder, in a folder of our own,
// ${XDG_STATE_HOME:-~/.local/state}/pelorin. Never beside the program, which lies in a
// folder of the system's when installed: a probe run by root would leave a file there
// that no package owns. The state folder may lie where others can write (a shared home, a
// studio's shared account), so the folder counts only as the person's own: theirs, a
// folder and closed to everyone else, as found once opened.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

class ProbeLogFolder {
 public:
  // The folder's path; nothing is made. A relative XDG_STATE_HOME is ignored, as the
  // desktop's base-directory rules say.
  static std::string Path();
  // Makes the folder, and the state folder above it, with mode 0700 where missing, and
  // opens it without following a link: its descriptor (close-on-exec), or -1 with why not
  // in `why` when it cannot be made or opened or is not the person's own.
  static int Open(std::string& why);
  // Why the folder `path` looked at as `info` is not owned by `person` alone; empty when it is.
  static std::string WhyNotOwn(const std::string& path, const struct stat& info, uid_t person);
};
