#include "OwnerMark.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace pelremote {

namespace {

constexpr char kBefore[] = " (process ";
constexpr char kStarted[] = " started ";

struct Owner {
  long id = 0;                   // 0: no mark
  unsigned long long start = 0;  // 0: the mark has no start time
};

// A process's start time in clock ticks after boot (field 22 of its stat line); 0 when
// it cannot be read, for instance because the process is gone.
unsigned long long StartTime(long id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The command name (field 2) may hold spaces and brackets: count from its end.
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(line.substr(end + 1));
  std::string field;
  for (int number = 3; number < 22; ++number) fields >> field;
  unsigned long long start = 0;
  return fields >> start ? start : 0;
}

bool ReadNumber(const wxString& digits, unsigned long long* value) {
  return !digits.empty() && digits.IsNumber() && digits.ToULongLong(value) && *value > 0;
}

// The process a mark names; an id of 0 when there is none.
Owner MarkedOwner(const wxString& marked) {
  const size_t at = marked.rfind(kBefore);
  if (at == wxString::npos || !marked.EndsWith(")")) return {};
  const wxString inside = marked.Mid(at + sizeof(kBefore) - 1).BeforeLast(')');
  const size_t started = inside.find(kStarted);
  unsigned long long id = 0, start = 0;
  if (!ReadNumber(started == wxString::npos ? inside : inside.Left(started), &id)) return {};
  if (started != wxString::npos && !ReadNumber(inside.Mid(started + sizeof(kStarted) - 1), &start)) return {};
  if (id > static_cast<unsigned long long>(LONG_MAX)) return {};
  return {static_cast<long>(id), start};
}

}  // namespace

wxString OwnerMark::Append(const wxString& text) {
  const long id = static_cast<long>(::getpid());
  const unsigned long long start = StartTime(id);
  if (start == 0) return wxString::Format("%s%s%ld)", text, kBefore, id);
  return wxString::Format("%s%s%ld%s%llu)", text, kBefore, id, kStarted, start);
}

bool OwnerMark::Matches(const wxString& marked, const wxString& text) {
  if (marked == text) return true;
  return marked.StartsWith(text + kBefore) && MarkedOwner(marked).id != 0 && marked.rfind(kBefore) == text.length();
}

bool OwnerMark::OwnerAlive(const wxString& marked) {
  const Owner owner = MarkedOwner(marked);
  if (owner.id == 0) return false;
  // A process of another user answers EPERM: it is there all the same.
  if (::kill(static_cast<pid_t>(owner.id), 0) != 0 && errno != EPERM) return false;
  if (owner.start == 0) return true;
  // A start time that cannot be read says nothing: the process is taken as the owner.
  const unsigned long long start = StartTime(owner.id);
  return start == 0 || start == owner.start;
}

bool OwnerMark::IsMine(const wxString& marked, const wxString& text) {
  if (marked == text || !Matches(marked, text)) return false;
  const Owner owner = MarkedOwner(marked);
  return owner.id == static_cast<long>(::getpid()) && owner.start == StartTime(owner.id);
}

}  // namespace pelremote
