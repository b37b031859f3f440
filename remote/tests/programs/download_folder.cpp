// Saves one file in the download folder and ends as the program does, by leaving main;
// prints the folder first, so that its caller can see that the folder went with it.
#include <cstdio>

#include "DownloadFolder.h"

int main() {
  const wxString folder = pelremote::DownloadFolder::Path();
  if (folder.empty()) return 1;
  std::FILE* file = std::fopen((folder.utf8_string() + "/fix.zip").c_str(), "w");
  if (file == nullptr) return 1;
  const bool written = std::fputs("payload", file) >= 0;
  if (std::fclose(file) != 0 || !written) return 1;
  std::printf("%s\n", folder.utf8_string().c_str());
  return 0;
}
