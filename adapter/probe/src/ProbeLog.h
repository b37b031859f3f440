#pragma once
// The probe's log "sondrel.log" in a folder it is given (the person's state folder,
// ProbeLogFolder), opened for appending. Every write goes straight to the file, so nothing
// is lost when the probe has to stop at once.
#include <string>

class ProbeLog {
 public:
  // Opens "<folder>/sondrel.log", never through a link planted at its name; a log that
  // cannot be opened (or an empty folder) drops its lines.
  static void Open(const std::string& folder);
  static void Close();
  static bool IsOpen();
  // The log's path as last opened.
  static const std::string& Path();
  // Formats into 1024 bytes and writes the text unchanged.
  static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// 37 '>' and 37 '<' with their line ends.
inline constexpr const char* kLogOpenLine = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n";
inline constexpr const char* kLogCloseLine = "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n";
