#pragma once
// The stand-in tables of network shares and local accounts: one file per table under
// $WIN_ROOT/net, read and replaced whole (temporary file plus rename) under a lock, so
// that the program and the simulated unit in another process see whole tables only.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/net_api.h"

namespace win::detail {

using NetRecord = std::map<std::string, std::string>;

class NetTable {
 public:
  // Locks the table `name` and reads it; Status() tells whether that worked. The file
  // is created with `mode` when saved.
  NetTable(const char* name, mode_t mode);
  ~NetTable();
  NetTable(const NetTable&) = delete;
  NetTable& operator=(const NetTable&) = delete;

  DWORD Status() const { return status_; }
  std::vector<NetRecord>& Records() { return records_; }
  // The record whose "name" equals `name` ignoring ASCII case, or end().
  std::vector<NetRecord>::iterator Find(const std::string& name);
  DWORD Save();

 private:
  std::string dir_;
  std::string file_;
  mode_t mode_;
  int lockFd_ = -1;
  DWORD status_ = ERROR_SUCCESS;
  std::vector<NetRecord> records_;
};

bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// A field can be stored when it holds no control character.
bool IsStorableText(const std::string& text);

// Wide strings of the calls to and from UTF-8; null gives an empty text.
std::string NarrowText(LPCWSTR text);
std::wstring WidenText(const std::string& text);

// Builds one buffer that NetApiBufferFree releases: `count` records of `recordSize`
// bytes followed by the wide strings they point to.
class NetBuffer {
 public:
  NetBuffer(std::size_t count, std::size_t recordSize, const std::vector<std::string>& texts);
  BYTE* Data() const { return data_; }
  BYTE* Record(std::size_t index) const { return data_ + index * recordSize_; }
  // Copies the next text (in the order given to the constructor) and returns it.
  LPWSTR NextText();

 private:
  BYTE* data_ = nullptr;
  std::size_t recordSize_;
  std::vector<std::wstring> texts_;
  std::size_t next_ = 0;
  wchar_t* cursor_ = nullptr;
};

}  // namespace win::detail
