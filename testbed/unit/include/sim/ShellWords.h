#pragma once
// The unit runs its installer command under a POSIX shell. The simulated unit splits the
// command into words the way that shell would, and refuses a command that would make it
// do anything more than run one program with plain words: an unquoted ; | & < > ( ) $ `
// * ? [, a word starting with # or ~, an unfinished quote, or a control character anywhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simunit {

// Single quotes keep everything up to the next single quote; outside them a backslash
// keeps the next character (which is how '\'' puts a quote inside a quoted word);
// double quotes keep everything but ", \ and $ and ` up to the closing quote, where a
// backslash keeps the next of those four.
std::optional<std::vector<std::string>> SplitShellWords(std::string_view command);

}  // namespace simunit
