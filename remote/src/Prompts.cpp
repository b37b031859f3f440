/*
 * Builds the set of prompts the launchers ask through, each entry wrapping a modal toolkit dialog
 * that returns once the user has answered. Current() creates the set on its first call and hands
 * out a modifiable reference, so a replaced entry stays in force for later callers until it is put
 * back.
 */
#include "Prompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace pelremote {

namespace {

// A label of the request's, or the toolkit's own button.
wxMessageDialog::ButtonLabel Label(const wxString& text, int stock) {
  return text.empty() ? wxMessageDialog::ButtonLabel(stock) : wxMessageDialog::ButtonLabel(text);
}

int ShowMessage(const MessageRequest& request) {
  wxMessageDialog dialog(request.parent, request.text, request.caption, request.style);
  const auto cancel = Label(request.cancel, wxID_CANCEL);
  // The labels set must match the buttons in the style. wxYES_NO is tested first, so such a box
  // ignores request.ok.
  if (request.style & wxYES_NO) {
    if (request.style & wxCANCEL)
      dialog.SetYesNoCancelLabels(Label(request.yes, wxID_YES), Label(request.no, wxID_NO), cancel);
    else
      dialog.SetYesNoLabels(Label(request.yes, wxID_YES), Label(request.no, wxID_NO));
  } else if (request.style & wxCANCEL) {
    dialog.SetOKCancelLabels(Label(request.ok, wxID_OK), cancel);
  } else {
    dialog.SetOKLabel(Label(request.ok, wxID_OK));
  }
  return dialog.ShowModal();
}

}  // namespace

Prompts& Prompts::Current() {
  static Prompts prompts{
      [](wxWindow* parent, const wxString& text, const wxString& caption) {
        // wxMessageBox answers wxYES, not the wxID_YES that ShowModal() returns above; the two
        // constants differ. An answer other than wxYES counts as no.
        return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
      },
      ShowMessage,
      [](wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
         const wxString& extension, const wxString& filter) {
        return wxFileSelector(title, folder, file, extension, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
      },
      [](wxWindow* parent, const wxString& message, const wxString& folder) {
        return wxDirSelector(message, folder, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
      },
      [](wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
         const wxString& extension) {
        return wxFileSelector(title, folder, file, extension, extension, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent);
      }};
  return prompts;
}

}  // namespace pelremote
