// The configuration program's command line: the raw line is cut into tokens and
// the options read from them. A line made from the tokens must cut back into them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const echo = std::fopen("/dev/null", "w");
  const char* text = reinterpret_cast<const char*>(data);
  const std::vector<std::string> tokens = TokenizeCommandLine(std::string(text, strnlen(text, size)));
  RunOptions options;
  std::string refused;
  ReadCommandLine(tokens, options, echo, refused);

  std::vector<const char*> argv;
  for (const std::string& token : tokens) argv.push_back(token.c_str());
  std::string raw;
  std::string refusal;
  if (RawCommandLine(static_cast<int>(argv.size()), argv.data(), raw, refusal) && TokenizeCommandLine(raw) != tokens)
    __builtin_trap();
  return 0;
}
