/*
 * Splits a command line at blanks outside double quotes, treating backslashes as special only
 * before a quote.
 */
#include <string>
#include <vector>

#include "win/process.h"

namespace win {

std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> args;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (i < n && blank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !blank(text[i]))) {
      char c = text[i];
      if (c == '\\') {
        std::size_t count = 0;
        while (i < n && text[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && text[i] == '"') {
          // Each pair before a quote yields one backslash. Three and a quote give one backslash
          // and a literal quote; after two, the quote is left to open or close quoting.
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (c == '"') {
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // Added even when empty, so a bare pair of quotes yields an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace win
