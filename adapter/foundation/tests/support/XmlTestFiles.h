#pragma once
// Files for the XML object file tests: temporary paths, raw contents, and an
// independent look at written files through xmllint.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FoundationLibrary.h"
#include "VXMLFile.h"

namespace xmltest {

inline std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// xmllint --xpath expression path; the output without its line break, or "<failed>" when xmllint fails.
inline std::string XPath(const char* xmllint, const std::string& path, const std::string& expression) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "<failed>";
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, 2);
    ::close(pipeFds[0]);
    ::execl(xmllint, xmllint, "--xpath", expression.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<failed>";
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace xmltest
