#pragma once
// The folder this run of the program saves its downloads in. Servers choose the names of
// the files, so they must not land where other users may write (the shared temporary
// folder): there a name may already hold someone else's link or file. The folder is made
// afresh under the temporary folder with a name nobody can take first, only its owner
// may enter it (0700), and it goes with everything in it when the run ends.
// GUI thread only.
#include <wx/string.h>

namespace pelremote {

class DownloadFolder {
 public:
  // The folder, made on first use (and again when it has gone); empty, errno set, when
  // it cannot be made.
  static wxString Path();
  // Removes the folder with its files; the next Path makes a new one. Also done when the
  // program ends.
  static void Remove();
};

}  // namespace pelremote
