/*
 * Asks the file system what a path leads to, and turns a failed query into false.
 */
#include "FileKinds.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  // Inode numbers are unique only within one file system, so the device has to match too.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
