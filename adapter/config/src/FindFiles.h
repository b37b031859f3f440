#pragma once
// Lists a folder's entries (not "." and ".."), in the file system's order, each
// subfolder's content where the subfolder is met. Folders that cannot be listed give
// nothing. Symbolic links to folders are not followed, so a link loop cannot recurse.
#include <string>
#include <vector>

void FindFiles(const std::string& folder, bool descend, bool collectFiles, bool collectFolders,
               std::vector<std::string>& list);
