#pragma once
// A file the program is to read: named with the reason when it is missing, a folder,
// something other than a regular file, or unreadable.
#include <string>

bool InputFileUsable(const std::string& path, std::string& error);
