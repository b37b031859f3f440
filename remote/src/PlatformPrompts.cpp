// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/hosted_window.h"
#include "win/prompt.h"

#include "PlatformPrompts.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>

#include "Prompts.h"

namespace pelremote {

namespace {

// A box type as a message dialog: the dialog's buttons, the labels that replace the
// toolkit's Yes, No and OK, the box's answer for the dialog's Yes, No, OK and Cancel, and
// the dialog's default for MB_DEFBUTTON1 to 3. Boxes whose buttons the toolkit lacks
// borrow its own under their labels, with Cancel (what closing the dialog gives) on the
// box's safe answer.
struct BoxShape {
  win::UINT type;
  long buttons;
  std::array<const char*, 3> labels;
  std::array<int, 4> answers;
  std::array<long, 3> defaults;
};

using win::IDABORT, win::IDCANCEL, win::IDCONTINUE, win::IDIGNORE, win::IDNO, win::IDOK, win::IDRETRY, win::IDTRYAGAIN,
    win::IDYES;

constexpr BoxShape kShapes[] = {
    {win::MB_OK, wxOK, {}, {0, 0, IDOK, 0}, {}},
    {win::MB_OKCANCEL, wxOK | wxCANCEL, {}, {0, 0, IDOK, IDCANCEL}, {0, wxCANCEL_DEFAULT, 0}},
    {win::MB_ABORTRETRYIGNORE,
     wxYES_NO | wxCANCEL,
     {"Retry", "Ignore", nullptr},
     {IDRETRY, IDIGNORE, 0, IDABORT},
     {wxCANCEL_DEFAULT, 0, wxNO_DEFAULT}},
    {win::MB_YESNOCANCEL, wxYES_NO | wxCANCEL, {}, {IDYES, IDNO, 0, IDCANCEL}, {0, wxNO_DEFAULT, wxCANCEL_DEFAULT}},
    {win::MB_YESNO, wxYES_NO, {}, {IDYES, IDNO, 0, 0}, {0, wxNO_DEFAULT, 0}},
    {win::MB_RETRYCANCEL,
     wxOK | wxCANCEL,
     {nullptr, nullptr, "Retry"},
     {0, 0, IDRETRY, IDCANCEL},
     {0, wxCANCEL_DEFAULT, 0}},
    {win::MB_CANCELTRYCONTINUE,
     wxYES_NO | wxCANCEL,
     {"Try Again", "Continue", nullptr},
     {IDTRYAGAIN, IDCONTINUE, 0, IDCANCEL},
     {wxCANCEL_DEFAULT, 0, wxNO_DEFAULT}},
};

const BoxShape& ShapeOf(win::UINT type) {
  for (const BoxShape& shape : kShapes)
    if (shape.type == (type & win::MB_TYPEMASK)) return shape;
  return kShapes[0];
}

long IconOf(win::UINT type) {
  switch (type & win::MB_ICONMASK) {
    case win::MB_ICONHAND:
      return wxICON_ERROR;
    case win::MB_ICONQUESTION:
      return wxICON_QUESTION;
    case win::MB_ICONEXCLAMATION:
      return wxICON_WARNING;
    case win::MB_ICONASTERISK:
      return wxICON_INFORMATION;
    default:
      return wxICON_NONE;
  }
}

wxString LabelOf(const char* label) { return label ? wxGetTranslation(label) : wxString(); }

std::optional<int> Ask(win::HWND owner, const char* text, const char* caption, win::UINT type) {
  // Dialogs live on the GUI thread only.
  if (!wxIsMainThread()) return std::nullopt;
  const BoxShape& shape = ShapeOf(type);
  const auto defaultButton = static_cast<std::size_t>((type & win::MB_DEFMASK) >> 8);
  MessageRequest request;
  request.parent = static_cast<wxWindow*>(win::HostedToolkitWindow(owner));
  request.text = wxString::FromUTF8(text);
  request.caption = wxString::FromUTF8(caption);
  request.style = shape.buttons | IconOf(type);
  if (defaultButton < shape.defaults.size()) request.style |= shape.defaults[defaultButton];
  request.yes = LabelOf(shape.labels[0]);
  request.no = LabelOf(shape.labels[1]);
  request.ok = LabelOf(shape.labels[2]);
  const int chosen = Prompts::Current().message(request);
  const int dialogAnswers[] = {wxID_YES, wxID_NO, wxID_OK, wxID_CANCEL};
  for (std::size_t i = 0; i < std::size(dialogAnswers); ++i)
    if (chosen == dialogAnswers[i] && shape.answers[i] != 0) return shape.answers[i];
  // A dialog closed without a choice the box has takes the box's safe answer.
  return win::UnattendedAnswer(type);
}

}  // namespace

void InstallPlatformPrompts() { win::SetPromptHandler(Ask); }

void RemovePlatformPrompts() { win::SetPromptHandler({}); }

}  // namespace pelremote
