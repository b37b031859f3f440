// Test child: opens the program given as its second argument through the shell, shown or
// hidden as its first argument says, with the parameter "60000"; writes the started
// process's id to the file named by its third argument, then ends without waiting for it.
#include <cstdio>
#include <cstring>
#include <string>

#include "win/handle.h"
#include "win/process.h"
#include "win/show_command.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  win::SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = argv[2];
  info.lpParameters = "60000";
  info.nShow = std::strcmp(argv[1], "hidden") == 0 ? win::SW_HIDE : win::SW_SHOWNORMAL;
  if (!win::ShellExecuteEx(&info) || !info.hProcess) return 1;
  const std::string temporary = std::string(argv[3]) + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) return 1;
  std::fprintf(out, "%lu", static_cast<unsigned long>(win::GetProcessId(info.hProcess)));
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[3]) != 0) return 1;
  return 0;
}
