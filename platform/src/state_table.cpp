/*
 * Loads one table of key=value records into memory under an exclusive file lock and writes it back
 * whole. The constructor takes the lock and parses the file; callers then change the records in
 * place and call Save. The lock is held until destruction, so a read, change and save sequence
 * cannot interleave with that of another StateTable on the same file. When locking fails, the
 * status holds the error and no records are read.
 */
#include "state_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "win/error.h"
#include "win/paths.h"

namespace win::detail {

namespace {

// Records are blocks of "key=value" lines separated by an empty line; values hold no
// control characters, so a line is always one field.
std::vector<StateRecord> Parse(std::istream& in) {
  std::vector<StateRecord> records;
  StateRecord current;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (!current.empty()) records.push_back(std::move(current));
      current.clear();
      continue;
    }
    // The first equals sign splits the line, so "path=a=b" gives the key "path" and the value
    // "a=b". A line without one is skipped.
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) current[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (!current.empty()) records.push_back(std::move(current));
  return records;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

StateTable::StateTable(const char* folder, const char* name, mode_t mode)
    : dir_(WinRoot() + "/" + folder), file_(dir_ + "/" + name), mode_(mode) {
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    status_ = ErrorFromErrno(errno);
    return;
  }
  // The lock has a file of its own because Save replaces the table file by rename: a lock on the
  // old file would not exclude a process that opens the new one.
  lockFd_ = ::open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    status_ = ErrorFromErrno(errno);
    return;
  }
  while (::flock(lockFd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      status_ = ErrorFromErrno(errno);
      return;
    }
  }
  std::ifstream in(file_);
  // A table file that does not open leaves the records empty and the status a success, which is
  // how a new table starts.
  if (in) records_ = Parse(in);
}

StateTable::~StateTable() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
}

std::vector<StateRecord>::iterator StateTable::Find(const std::string& name) {
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    auto field = it->find("name");
    if (field != it->end() && SameNameIgnoringCase(field->second, name)) return it;
  }
  return records_.end();
}

DWORD StateTable::Save() {
  std::ostringstream out;
  for (const StateRecord& record : records_) {
    for (const auto& [key, value] : record) out << key << '=' << value << '\n';
    out << '\n';
  }
  std::string temp = file_ + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  bool written = ::fchmod(fd, mode_) == 0 && WriteAll(fd, out.str());
  // Kept now, because the close below can overwrite errno.
  int err = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && ::rename(temp.c_str(), file_.c_str()) == 0) return ERROR_SUCCESS;
  if (written) err = errno;
  ::unlink(temp.c_str());
  return ErrorFromErrno(err);
}

DWORD NumberField(const StateRecord& record, const char* key) {
  auto it = record.find(key);
  return it == record.end() ? 0 : static_cast<DWORD>(std::strtoul(it->second.c_str(), nullptr, 10));
}

const std::string& TextField(const StateRecord& record, const char* key) {
  // Static, so that the reference returned for an absent field outlives the call.
  static const std::string kEmpty;
  auto it = record.find(key);
  return it == record.end() ? kEmpty : it->second;
}

bool IsStorableText(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace win::detail
