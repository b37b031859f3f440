#include "CommandLine.h"

#include <strings.h>

#include <cstring>

#include "win/paths.h"

namespace {

// Copies what follows the first ':' when there is one.
void TakeValue(const std::string& token, std::string& value) {
  std::size_t colon = token.find(':');
  if (colon != std::string::npos) value = token.substr(colon + 1);
}

// Plug-in paths are recorded and patched into wrappers that other programs load from
// their own folders, and a bare file name would be looked for along the library path:
// both are taken from the current folder here. `given` keeps the text as written, which
// is what the echo shows.
void TakePath(const std::string& token, std::string& given, std::string& path) {
  if (token.find(':') == std::string::npos) return;
  TakeValue(token, given);
  path = given.empty() ? given : win::FullPath(given);
}

}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& raw) {
  std::vector<std::string> tokens(1);
  char previous = 0;
  for (char c : raw) {
    char before = previous;
    previous = c;
    if (c == ' ' && before != '\\') {
      if (tokens.size() >= kMaxTokens) break;
      tokens.emplace_back();
      continue;
    }
    if (c == '\\' && before != '\\') continue;
    if (tokens.back().size() < kMaxTokenLength) tokens.back() += c;
  }
  return tokens;
}

void ReadCommandLine(const std::vector<std::string>& tokens, RunOptions& options, std::FILE* echo) {
  std::string scanFolderGiven, singleFileGiven;
  for (const std::string& token : tokens) {
    if (strcasecmp(token.c_str(), "-auto") == 0) {
      options.unattended = true;
    } else if (strcasecmp(token.c_str(), "-nosplash") == 0) {
      options.noSplash = true;
    } else if (token.size() >= 7 && token.compare(0, 7, "-vendor") == 0) {
      TakeValue(token, options.vendor);
      if (echo) std::fprintf(echo, "Rendaro: -vendor: %s\n", options.vendor.c_str());
    } else if (token.size() >= 7 && token.compare(0, 5, "-path") == 0) {
      TakePath(token, scanFolderGiven, options.scanFolder);
      if (echo) std::fprintf(echo, "Rendaro: -path: %s\n", scanFolderGiven.c_str());
    } else if (token.size() >= 7 && token.compare(0, 5, "-plug") == 0) {
      TakePath(token, singleFileGiven, options.singleFile);
      if (echo) std::fprintf(echo, "Rendaro: -plug: %s\n", singleFileGiven.c_str());
    }
  }
}

bool RawCommandLine(int argc, const char* const* argv, std::string& raw, std::string& refusal) {
  raw.clear();
  refusal.clear();
  if (argc < 1) {
    refusal = "The command line holds no program name.";
  } else if (static_cast<std::size_t>(argc) > kMaxTokens) {
    refusal = "The command line holds more than 64 words (the program's name and 63 arguments).";
  }
  for (int i = 0; i < argc && refusal.empty(); ++i) {
    const std::string word = argv[i] ? argv[i] : "";
    if (word.size() > kMaxTokenLength) {
      refusal = "The argument \"" + word + "\" is longer than 259 characters.";
    } else if (i + 1 < argc && word.ends_with('\\')) {
      refusal = "The argument \"" + word +
                "\" ends in a backslash, which would join it to the next argument; remove the backslash or give "
                "this argument last.";
    }
    if (i > 0) raw += ' ';
    // The tokenizer looks at the raw character before each one: a backslash after a
    // backslash is kept and so is a space after one, so only the first of a run of
    // backslashes and a space after anything else need an escape of their own.
    bool afterBackslash = false;
    for (char c : word) {
      if ((c == '\\' || c == ' ') && !afterBackslash) raw += '\\';
      raw += c;
      afterBackslash = c == '\\';
    }
  }
  if (!refusal.empty()) raw.clear();
  return refusal.empty();
}
