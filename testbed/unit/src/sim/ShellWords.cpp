/*
 * Splits a command line into words with a subset of shell quoting, without running a shell. One
 * pass collects characters into a word, and spaces or tabs outside quotes end it. Single quotes,
 * double quotes and backslashes each consume their own stretch and move the index past it.
 * Unclosed quotes, control characters other than a tab between words, and the listed shell
 * operators make the whole result nullopt, never a partial list.
 */
#include "sim/ShellWords.h"

#include <cstring>

namespace simunit {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (IsControl(c) && c != '\t') return std::nullopt;
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    const bool wordStart = !inWord;
    // Set before the quotes are looked at, so that an empty pair still makes a word: a '' b gives
    // three words, the second empty.
    inWord = true;
    if (c == '\'') {
      const std::size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      for (std::size_t k = i + 1; k < end; ++k)
        if (IsControl(command[k])) return std::nullopt;
      word.append(command.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '"') {
      std::size_t k = i + 1;
      for (; k < command.size() && command[k] != '"'; ++k) {
        char d = command[k];
        if (IsControl(d) || d == '$' || d == '`') return std::nullopt;
        // Only these four characters lose their backslash inside double quotes; before another
        // character, as in "a\qb", the backslash stays in the word.
        if (d == '\\' && k + 1 < command.size() && std::strchr("\"\\$`", command[k + 1]) != nullptr) d = command[++k];
        word.push_back(d);
      }
      if (k == command.size()) return std::nullopt;
      i = k;
    } else if (c == '\\') {
      if (i + 1 == command.size() || IsControl(command[i + 1])) return std::nullopt;
      word.push_back(command[++i]);
    } else if (std::strchr(";|&<>()$`*?[", c) != nullptr || (wordStart && (c == '#' || c == '~'))) {
      // Anything the shell would act on rather than pass on as text.
      return std::nullopt;
    } else {
      word.push_back(c);
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace simunit
