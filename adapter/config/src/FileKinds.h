#pragma once
// What a path names on disk, without following errors into exceptions.
#include <string>

// A folder, or a link to one.
bool IsFolder(const std::string& path);
// A regular file, or a link to one.
bool IsFile(const std::string& path);
// Whether both paths lead to one file, through whatever links: a plug-in found in a host's
// folder and through a link in a person's is one plug-in. False when either leads nowhere.
bool SameFile(const std::string& a, const std::string& b);
