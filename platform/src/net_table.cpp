/*
 * Stores named records in a text file that several processes may share. The constructor takes an
 * exclusive lock and reads the file, the caller edits the records, and Save replaces the file as a
 * whole. The lock lasts until the destructor, so reading, editing and saving through one NetTable
 * form a single step for others that use the same lock. The conversion and buffer functions at the
 * end prepare texts for the callers' result blocks.
 */
#include "net_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "utf8.h"
#include "win/error.h"
#include "win/paths.h"

namespace win::detail {

namespace {

// Bytes outside A to Z stay as they are, so UTF-8 sequences are not damaged and the locale plays
// no part.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Records are blocks of "key=value" lines separated by an empty line; values hold no
// control characters, so a line is always one field.
std::vector<NetRecord> Parse(std::istream& in) {
  std::vector<NetRecord> records;
  NetRecord current;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (!current.empty()) records.push_back(std::move(current));
      // A moved-from map has no specified content, so it is emptied before the next record.
      current.clear();
      continue;
    }
    std::size_t eq = line.find('=');
    // Splits at the first '=', so "path=a=b" gives the value "a=b". A line without '=' is ignored.
    if (eq != std::string::npos) current[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // The last record may lack its closing empty line.
  if (!current.empty()) records.push_back(std::move(current));
  return records;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // write may take only part of the bytes, so it continues from where it stopped.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

NetTable::NetTable(const char* name, mode_t mode) : dir_(WinRoot() + "/net"), file_(dir_ + "/" + name), mode_(mode) {
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    status_ = ErrorFromErrno(errno);
    return;
  }
  // The lock has its own file because Save renames a new file over the table; a lock on the table
  // would stay with the replaced one.
  lockFd_ = ::open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    status_ = ErrorFromErrno(errno);
    return;
  }
  // Waits for the current holder; a signal only restarts the wait.
  while (::flock(lockFd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      status_ = ErrorFromErrno(errno);
      return;
    }
  }
  // With no table file yet, the table starts empty and the status is left unchanged.
  std::ifstream in(file_);
  if (in) records_ = Parse(in);
}

NetTable::~NetTable() {
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
}

std::vector<NetRecord>::iterator NetTable::Find(const std::string& name) {
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    auto field = it->find("name");
    // Records without a name are passed over.
    if (field != it->end() && SameNameIgnoringCase(field->second, name)) return it;
  }
  return records_.end();
}

DWORD NetTable::Save() {
  std::ostringstream out;
  for (const NetRecord& record : records_) {
    for (const auto& [key, value] : record) out << key << '=' << value << '\n';
    out << '\n';
  }
  // Made in the same folder, so the rename stays on one file system and readers see either the old
  // or the new table.
  std::string temp = file_ + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  // mkostemp creates the file for its owner alone; fchmod sets the wanted mode regardless of the
  // umask.
  bool written = ::fchmod(fd, mode_) == 0 && WriteAll(fd, out.str());
  int err = errno;
  // close can report a late write error, which counts unless an earlier one is already held in
  // err.
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (written && ::rename(temp.c_str(), file_.c_str()) == 0) return ERROR_SUCCESS;
  if (written) err = errno;
  ::unlink(temp.c_str());
  return ErrorFromErrno(err);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsStorableText(const std::string& text) {
  // The bytes are taken as unsigned, so those of multi-byte characters pass.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string NarrowText(LPCWSTR text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) out += EncodeUtf8(static_cast<char32_t>(*text));
  return out;
}

std::wstring WidenText(const std::string& text) {
  std::wstring out;
  for (char32_t cp : DecodeUtf8(text)) out += static_cast<wchar_t>(cp);
  return out;
}

NetBuffer::NetBuffer(std::size_t count, std::size_t recordSize, const std::vector<std::string>& texts)
    : recordSize_(recordSize) {
  std::size_t chars = 0;
  for (const std::string& text : texts) {
    texts_.push_back(WidenText(text));
    // One more for each terminator: "ab" and an empty text need 3 + 1 = 4.
    chars += texts_.back().size() + 1;
  }
  std::size_t head = count * recordSize;
  head = (head + alignof(wchar_t) - 1) / alignof(wchar_t) * alignof(wchar_t);
  data_ = static_cast<BYTE*>(std::calloc(1, head + chars * sizeof(wchar_t) + 1));
  if (data_) cursor_ = reinterpret_cast<wchar_t*>(data_ + head);
}

LPWSTR NetBuffer::NextText() {
  // at throws when more texts are asked for than were given.
  const std::wstring& text = texts_.at(next_++);
  wchar_t* out = cursor_;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  cursor_ += text.size() + 1;
  return out;
}

}  // namespace win::detail

namespace win {

NET_API_STATUS NetApiBufferFree(void* buffer) {
  std::free(buffer);
  return NERR_Success;
}

}  // namespace win
