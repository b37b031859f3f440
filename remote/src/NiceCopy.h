#pragma once
// Copies a file from the PC into a folder of a unit's disk share with the shell's copy,
// which asks before replacing a file or creating a folder when told to.
#include <wx/string.h>

#include "PelorinDescription.h"

class wxWindow;

namespace pelremote {

class NiceCopyInterface {
 public:
  virtual ~NiceCopyInterface() = default;
  // 0: copied (a file the user chose not to replace counts as there); -1: no folder
  // chosen, the user stopped the copy in a question, or the copy failed (reported).
  virtual int Copy(const PelorinDescription& description, const wxString& source, const wxString& folder,
                   bool confirmOverwrite, bool askFolder, bool confirmFolderCreation) = 0;
};

class NiceCopy : public NiceCopyInterface {
 public:
  explicit NiceCopy(wxWindow* owner) : owner_(owner) {}

  int Copy(const PelorinDescription& description, const wxString& source, const wxString& folder, bool confirmOverwrite,
           bool askFolder, bool confirmFolderCreation) override;

  // \\host\drive\folder\ on the unit's share.
  static wxString Destination(const PelorinDescription& description, const wxString& folder);

 private:
  wxWindow* owner_;
};

}  // namespace pelremote
