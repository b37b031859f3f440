#pragma once
// The configuration program's command line: the raw line is cut into tokens (a space
// ends a token unless a backslash precedes it; a backslash is dropped unless one
// precedes it) and the options are read from the tokens.
#include <cstdio>
#include <string>
#include <vector>

struct RunOptions {
  bool unattended = false;  // -auto
  bool noSplash = false;    // -nosplash
  std::string vendor;       // -vendor:
  std::string scanFolder;   // -path:
  std::string singleFile;   // -plug:
  int exitCode = 0;
};

inline constexpr std::size_t kMaxTokens = 64;
inline constexpr std::size_t kMaxTokenLength = 259;

// At most 64 tokens of at most 259 characters; the rest is ignored.
std::vector<std::string> TokenizeCommandLine(const std::string& raw);
// Applies each token in order; echoes the -vendor, -path and -plug values to `echo`.
void ReadCommandLine(const std::vector<std::string>& tokens, RunOptions& options, std::FILE* echo);
// The raw line of an argument vector: arguments joined by spaces, every space and
// backslash inside an argument preceded by a backslash, so that tokenizing it gives the
// vector back.
std::string RawCommandLine(int argc, const char* const* argv);
