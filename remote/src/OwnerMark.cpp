#include "OwnerMark.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pelremote {

namespace {

constexpr char kBefore[] = " (process ";

// The process id a mark names; 0 when there is none.
long MarkedProcess(const wxString& marked) {
  const size_t at = marked.rfind(kBefore);
  if (at == wxString::npos || !marked.EndsWith(")")) return 0;
  const wxString digits = marked.Mid(at + sizeof(kBefore) - 1).BeforeLast(')');
  long id = 0;
  if (digits.empty() || !digits.IsNumber() || !digits.ToLong(&id) || id <= 0) return 0;
  return id;
}

}  // namespace

wxString OwnerMark::Append(const wxString& text) {
  return wxString::Format("%s%s%ld)", text, kBefore, static_cast<long>(::getpid()));
}

bool OwnerMark::Matches(const wxString& marked, const wxString& text) {
  if (marked == text) return true;
  return marked.StartsWith(text + kBefore) && MarkedProcess(marked) != 0 && marked.rfind(kBefore) == text.length();
}

bool OwnerMark::OwnerAlive(const wxString& marked) {
  const long id = MarkedProcess(marked);
  if (id == 0) return false;
  // A process of another user answers EPERM: it is there all the same.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace pelremote
