#pragma once
// Starting a child: fork on the service thread, exec in the child, and an honest answer
// about exec through a close-on-exec pipe.
#include <sys/types.h>

#include <string>
#include <vector>

#include "win/process.h"
#include "win/types.h"

namespace win::detail {

struct LaunchResult {
  pid_t pid = -1;
  int pidfd = -1;  // -1 where the kernel has no pidfds
  DWORD error = 0;
};

LaunchResult LaunchChild(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options);

}  // namespace win::detail
