#pragma once
// What a path names on disk, without following errors into exceptions.
#include <string>

// A folder, or a link to one.
bool IsFolder(const std::string& path);
// A regular file, or a link to one.
bool IsFile(const std::string& path);
