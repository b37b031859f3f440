#pragma once
// Tables of the machine state the stand-ins keep (network shares, local accounts,
// registered window messages): one file per table in a folder under $WIN_ROOT, read and
// replaced whole (temporary file plus rename) under a lock, so that the program and the
// simulated unit in another process see whole tables only.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "win/error.h"
#include "win/types.h"

namespace win::detail {

using StateRecord = std::map<std::string, std::string>;

class StateTable {
 public:
  // Locks the table `name` in $WIN_ROOT/`folder` and reads it; Status() tells whether
  // that worked. The file is created with `mode` when saved.
  StateTable(const char* folder, const char* name, mode_t mode);
  ~StateTable();
  StateTable(const StateTable&) = delete;
  StateTable& operator=(const StateTable&) = delete;

  DWORD Status() const { return status_; }
  std::vector<StateRecord>& Records() { return records_; }
  // The record whose "name" equals `name` ignoring ASCII case, or end().
  std::vector<StateRecord>::iterator Find(const std::string& name);
  DWORD Save();

 private:
  std::string dir_;
  std::string file_;
  mode_t mode_;
  int lockFd_ = -1;
  DWORD status_ = ERROR_SUCCESS;
  std::vector<StateRecord> records_;
};

// A record's field as a number (0 when absent) or as text (empty when absent).
DWORD NumberField(const StateRecord& record, const char* key);
const std::string& TextField(const StateRecord& record, const char* key);

// A field can be stored when it holds no control character.
bool IsStorableText(const std::string& text);

}  // namespace win::detail
