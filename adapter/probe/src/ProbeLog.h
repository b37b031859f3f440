#pragma once
// The probe's log "sondrel.log" in a folder it is given (the person's state folder,
// ProbeLogFolder), opened for appending. Every write goes straight to the file, so nothing
// is lost when the probe has to stop at once.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

class ProbeLog {
 public:
  // Opens "sondrel.log" in the open folder `folder` (its path `folderPath`) as the
  // person's own regular file: never through a link planted at its name, never waiting on
  // a pipe or device put there. False with why not in `why`; a log that is not open drops
  // its lines.
  static bool Open(int folder, const std::string& folderPath, std::string& why);
  static void Close();
  static bool IsOpen();
  // The log's path as last opened.
  static const std::string& Path();
  // Why the log `path` looked at as `info` is not a regular file owned by `person`; empty
  // when it is.
  static std::string WhyNotOwn(const std::string& path, const struct stat& info, uid_t person);
  // Formats into 1024 bytes and writes the text unchanged.
  static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// 37 '>' and 37 '<' with their line ends.
inline constexpr const char* kLogOpenLine = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n";
inline constexpr const char* kLogCloseLine = "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n";
