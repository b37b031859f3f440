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
  std::string scanFolder;   // -path:, absolute
  std::string singleFile;   // -plug:, absolute
  int exitCode = 0;
  // Where an unattended run that wrapped nothing says so; none when null.
  std::FILE* report = nullptr;
};

inline constexpr std::size_t kMaxTokens = 64;
inline constexpr std::size_t kMaxTokenLength = 259;

// At most 64 tokens of at most 259 characters; the rest is ignored.
std::vector<std::string> TokenizeCommandLine(const std::string& raw);
// Applies each token in order; echoes the -vendor, -path and -plug values as given to
// `echo`. The -path and -plug values are then made absolute from the current folder.
void ReadCommandLine(const std::vector<std::string>& tokens, RunOptions& options, std::FILE* echo);
// The raw line of an argument vector, made so that TokenizeCommandLine gives exactly the
// vector back. False, with a message naming the cause in `refusal`, for a vector that no
// line can carry: no words, more than 64 words, a word longer than 259 characters, or a
// word other than the last that ends in a backslash (no space after one can end a token).
bool RawCommandLine(int argc, const char* const* argv, std::string& raw, std::string& refusal);
