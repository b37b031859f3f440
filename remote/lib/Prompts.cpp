/*
 * Supplies the toolkit's own dialogs as the default answers to the launchers' questions, held in
 * one shared object whose functions can be replaced.
 */
#include "Prompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace pelremote {

Prompts& Prompts::Current() {
  static Prompts prompts{[](wxWindow* parent, const wxString& text, const wxString& caption) {
                           // Only an explicit yes counts; any other result is a no.
                           return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
                         },
                         [](wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                            const wxString& filter) {
                           // The file must exist to be accepted, and cancelling gives an empty
                           // string.
                           return wxFileSelector(title, folder, file, wxString(), filter,
                                                 wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
                         },
                         [](wxWindow* parent, const wxString& message, const wxString& folder) {
                           return wxDirSelector(message, folder, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
                         }};
  // Returned by reference, so a replaced function applies to all later callers.
  return prompts;
}

}  // namespace pelremote
