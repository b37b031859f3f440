/*
 * Splits a raw command line into tokens and sets run options from them; RawCommandLine goes the
 * other way and builds such a line from separate arguments. Options are applied in token order, so
 * a later one overwrites an earlier one, and a token that matches none is passed over silently.
 */
#include "CommandLine.h"

#include <strings.h>

#include <cstring>

namespace {

// Copies what follows the first ':' when there is one.
void TakeValue(const std::string& token, std::string& value) {
  std::size_t colon = token.find(':');
  if (colon != std::string::npos) value = token.substr(colon + 1);
}

}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& raw) {
  // The list starts with one empty token so that back() is valid from the first character; an
  // empty line therefore yields one empty token.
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
  for (const std::string& token : tokens) {
    if (strcasecmp(token.c_str(), "-auto") == 0) {
      options.unattended = true;
    } else if (strcasecmp(token.c_str(), "-nosplash") == 0) {
      options.noSplash = true;
    } else if (token.size() >= 7 && token.compare(0, 7, "-vendor") == 0) {
      TakeValue(token, options.vendor);
      if (echo) std::fprintf(echo, "Rendaro: -vendor: %s\n", options.vendor.c_str());
    } else if (token.size() >= 7 && token.compare(0, 5, "-path") == 0) {
      // A bare "-path:" has six characters, under the minimum of seven, and changes nothing; a
      // bare "-vendor:" has eight and empties the vendor.
      TakeValue(token, options.scanFolder);
      if (echo) std::fprintf(echo, "Rendaro: -path: %s\n", options.scanFolder.c_str());
    } else if (token.size() >= 7 && token.compare(0, 5, "-plug") == 0) {
      TakeValue(token, options.singleFile);
      if (echo) std::fprintf(echo, "Rendaro: -plug: %s\n", options.singleFile.c_str());
    }
  }
}

std::string RawCommandLine(int argc, const char* const* argv) {
  std::string raw;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) raw += ' ';
    for (const char* p = argv[i]; p && *p; ++p) {
      if (*p == ' ' || *p == '\\') raw += '\\';
      raw += *p;
    }
  }
  return raw;
}
