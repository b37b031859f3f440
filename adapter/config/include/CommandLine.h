#pragma once
// The configuration program's command line: the raw line is cut into tokens (a space
// ends a token unless a backslash precedes it; a backslash is dropped unless one
// precedes it) and the options are read from the tokens. The first token is the
// program's name.
#include <cstdio>
#include <string>
#include <vector>

struct RunOptions {
  bool unattended = false;  // -auto, --auto
  bool noSplash = false;    // -nosplash, --nosplash
  bool help = false;        // --help, -help, -h, -?
  bool version = false;     // --version, -version
  std::string vendor;       // -vendor:NAME, --vendor=NAME
  std::string scanFolder;   // -path:FOLDER, --path=FOLDER, absolute
  std::string singleFile;   // -plug:FILE, --plug=FILE, absolute
  int exitCode = 0;
  // Where an unattended run reports its progress and what it wrapped; none when null.
  std::FILE* report = nullptr;
  // Where an unattended run that wrapped nothing says why; none when null.
  std::FILE* failures = nullptr;
};

inline constexpr std::size_t kMaxTokens = 64;
inline constexpr std::size_t kMaxTokenLength = 259;

// At most 64 tokens of at most 259 characters; the rest is ignored.
std::vector<std::string> TokenizeCommandLine(const std::string& raw);
// Applies each token after the program's name in order (a later one overrides an earlier
// one); echoes the -vendor, -path and -plug values as given to `echo`. The -path and -plug
// values are made absolute from the current folder. False, with a message naming the
// argument in `refusal`, for an argument that is no option, an option without its value,
// or -auto without a vendor to wrap for.
bool ReadCommandLine(const std::vector<std::string>& tokens, RunOptions& options, std::FILE* echo,
                     std::string& refusal);
// The raw line of an argument vector, made so that TokenizeCommandLine gives exactly the
// vector back. False, with a message naming the cause in `refusal`, for a vector that no
// line can carry: no words, more than 64 words, a word longer than 259 characters, or a
// word other than the last that ends in a backslash (no space after one can end a token).
bool RawCommandLine(int argc, const char* const* argv, std::string& raw, std::string& refusal);
// What --help prints: every option, where the wrappers go and the exit statuses.
std::string CommandLineHelp(const std::string& pluginFolder);
// What --version prints: the program's name and the product's version, one line.
std::string CommandLineVersion();

// Exit statuses of the program.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNothingWrapped = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCannotRun = 3;
