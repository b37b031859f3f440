#pragma once
// For tests: the folders the editor looks in for the remote-control program in place of
// those beside the modules (the test program's own folder holds the real one). Empty
// restores the modules' folders.
#include <string>
#include <vector>

namespace quorvintesting {

void SetRemoteProgramFolders(const std::vector<std::string>& folders);
const std::vector<std::string>* RemoteProgramFoldersSet();

}  // namespace quorvintesting
