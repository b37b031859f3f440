/*
 * Stores registry keys as folders and values as small binary files, and reads them back. Names go
 * through regnames to find an entry in one step; the original name kept inside the file or folder
 * then confirms the match where a hash could mislead. Writers prepare everything under a temporary
 * name in the same folder and publish it with rename, and deleting a key runs the same trick
 * backwards. ListEntries also clears out old temporaries. No state is held in memory, so the file
 * system alone coordinates processes.
 */
#include "registry_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "registry_names.h"
#include "win/error.h"

namespace win::regstore {

namespace {

constexpr char kMagic[4] = {'W', 'R', 'V', '1'};
// Four magic bytes and three 32-bit fields: 4 + 3 * 4 = 16, with the fields at offsets 4, 8 and
// 12.
constexpr std::size_t kHeaderSize = 16;
// A temporary this old belongs to a writer that died; live writers keep theirs for microseconds.
constexpr time_t kStaleTempSeconds = 60;

void PutU32(std::string& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

DWORD GetU32(const std::string& in, std::size_t at) {
  DWORD v = 0;
  // Going through unsigned char keeps a byte such as 0xFF from being sign-extended over the higher
  // bytes.
  for (int i = 0; i < 4; ++i) v |= static_cast<DWORD>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// write may take only part of the bytes, so the rest is offered again until nothing is left. On
// false, errno still holds the cause for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

DWORD ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st {};
  // Opening a folder read-only succeeds, so the type has to be checked here before its size is
  // trusted as a length.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ERROR_BADDB;
  }
  out.clear();
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != out.size()) return ERROR_READ_FAULT;  // the file never shrinks: it is replaced whole
  return ERROR_SUCCESS;
}

// Writes `bytes` under a temporary name in `dir` and renames it onto `entry`.
DWORD ReplaceFile(const std::string& dir, std::string_view entry, std::string_view bytes) {
  std::string temp = dir + "/" + std::string(regnames::kTempPrefix) + "XXXXXX";
  // Fills in the X's in place and creates the file exclusively, so two writers never share a
  // temporary.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  bool written = WriteAll(fd, bytes);
  // Saved now because close and unlink may overwrite errno.
  int writeErr = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    writeErr = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    return ErrorFromErrno(writeErr);
  }
  std::string target = dir + "/" + std::string(entry);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return ErrorFromErrno(err);
  }
  return ERROR_SUCCESS;
}

// lstat does not follow links, so a symbolic link to a folder does not count as a key.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasSubKeys(const std::string& keyDir) {
  std::vector<std::string> subKeys;
  return ListEntries(keyDir, EntryKind::SubKeys, subKeys) == ERROR_SUCCESS && !subKeys.empty();
}

// Errors are ignored on purpose: callers pass temporary names, so whatever remains is skipped by
// listings and retried by ListEntries once it is old.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void RemoveIfStale(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  // A modification time in the future gives a negative age, and the entry is kept.
  if (std::time(nullptr) - st.st_mtime >= kStaleTempSeconds) RemoveTree(path);
}

}  // namespace

DWORD ReadValueFile(const std::string& path, StoredValue& out) {
  std::string bytes;
  DWORD err = ReadWholeFile(path, bytes);
  if (err == ERROR_PATH_NOT_FOUND) err = ERROR_FILE_NOT_FOUND;
  if (err != ERROR_SUCCESS) return err;
  // The size test comes first, so neither memcmp nor the GetU32 calls below read past a short
  // file.
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return ERROR_BADDB;
  DWORD type = GetU32(bytes, 4);
  std::size_t nameLength = GetU32(bytes, 8);
  std::size_t dataLength = GetU32(bytes, 12);
  // The two lengths must account for the file exactly: a 3-byte name with 4 bytes of data needs 16
  // + 7 = 23 bytes. `out` is filled only after this passes, so a bad file leaves it untouched.
  if (bytes.size() - kHeaderSize != nameLength + dataLength) return ERROR_BADDB;
  out.type = type;
  out.name = bytes.substr(kHeaderSize, nameLength);
  out.data = bytes.substr(kHeaderSize + nameLength);
  return ERROR_SUCCESS;
}

DWORD ReadValue(const std::string& keyDir, std::string_view name, StoredValue& out) {
  DWORD err = ReadValueFile(keyDir + "/" + regnames::ValueEntry(name), out);
  // Two long names could share a hashed entry; a file stored for the other name means this one is
  // absent.
  if (err == ERROR_SUCCESS && !regnames::SameName(out.name, name)) return ERROR_FILE_NOT_FOUND;
  return err;
}

DWORD WriteValue(const std::string& keyDir, std::string_view name, DWORD type, std::string_view data) {
  // The header stores both lengths in 32 bits, so a longer one would be truncated.
  if (name.size() > 0xFFFFFFFFu || data.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  std::string entry = regnames::ValueEntry(name);
  // An existing value keeps the name it was created with.
  std::string storedName(name);
  StoredValue existing;
  // Any read failure falls through to the write, so a damaged value file is replaced under the
  // caller's spelling of the name.
  if (ReadValueFile(keyDir + "/" + entry, existing) == ERROR_SUCCESS) {
    if (!regnames::SameName(existing.name, name)) return ERROR_ALREADY_EXISTS;  // hash collision
    storedName = existing.name;
  }
  std::string bytes(kMagic, sizeof kMagic);
  bytes.reserve(kHeaderSize + storedName.size() + data.size());
  PutU32(bytes, type);
  PutU32(bytes, static_cast<DWORD>(storedName.size()));
  PutU32(bytes, static_cast<DWORD>(data.size()));
  bytes += storedName;
  bytes += data;
  return ReplaceFile(keyDir, entry, bytes);
}

DWORD DeleteValue(const std::string& keyDir, std::string_view name) {
  StoredValue existing;
  DWORD err = ReadValue(keyDir, name, existing);
  // ERROR_BADDB is let through so that a damaged value can still be deleted.
  if (err != ERROR_SUCCESS && err != ERROR_BADDB) return err;
  std::string path = keyDir + "/" + regnames::ValueEntry(name);
  if (::unlink(path.c_str()) != 0) return ErrorFromErrno(errno == ENOTDIR ? ENOENT : errno);
  return ERROR_SUCCESS;
}

namespace {

// ERROR_SUCCESS when `entry` is the folder of key `name`; ERROR_FILE_NOT_FOUND when
// absent; ERROR_ALREADY_EXISTS when a hashed entry belongs to another name.
DWORD ProbeSubKey(const std::string& path, std::string_view entry, std::string_view name) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_BADDB;
  // The path is the key folder, a slash and the entry, so the folder's length follows: "/r/k/run"
  // with entry "run" gives 8 - 3 - 1 = 4, which is "/r/k".
  std::size_t slash = path.size() - entry.size() - 1;
  // An entry that was not cut spells out the whole folded name, so only a hashed one costs a read
  // of the stored name.
  if (regnames::IsHashedEntry(entry) && !regnames::SameName(SubKeyName(path.substr(0, slash), entry), name)) {
    return ERROR_ALREADY_EXISTS;
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD FindSubKey(const std::string& keyDir, std::string_view name, std::string& subDir) {
  std::string entry = regnames::KeyEntry(name);
  std::string path = keyDir + "/" + entry;
  DWORD err = ProbeSubKey(path, entry, name);
  // For a lookup, an entry taken by another name is the same as no such key.
  if (err == ERROR_ALREADY_EXISTS) return ERROR_FILE_NOT_FOUND;
  if (err == ERROR_SUCCESS) subDir = std::move(path);
  return err;
}

DWORD CreateSubKey(const std::string& keyDir, std::string_view name, std::string& subDir, bool& created) {
  created = false;
  std::string entry = regnames::KeyEntry(name);
  std::string path = keyDir + "/" + entry;
  DWORD err = ProbeSubKey(path, entry, name);
  if (err == ERROR_SUCCESS) subDir = std::move(path);
  // Only an absent key goes on to creation. `path` is moved from on success alone, so it is still
  // intact below.
  if (err != ERROR_FILE_NOT_FOUND) return err;

  std::string temp = keyDir + "/" + std::string(regnames::kTempPrefix) + "XXXXXX";
  if (!::mkdtemp(temp.data())) return ErrorFromErrno(errno);
  std::string nameFile = temp + "/" + std::string(regnames::kKeyNameFile);
  int fd = ::open(nameFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The name is written unfolded, which is how the original case survives for SubKeyName.
  bool written = fd >= 0 && WriteAll(fd, name);
  int writeErr = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    RemoveTree(temp);
    return ErrorFromErrno(writeErr);
  }
  // A key folder is never empty (it holds ".key"), so rename cannot replace one that
  // another process made meanwhile: it fails, and that key is simply opened.
  if (::rename(temp.c_str(), path.c_str()) == 0) {
    created = true;
    subDir = std::move(path);
    return ERROR_SUCCESS;
  }
  int renameErr = errno;
  RemoveTree(temp);
  if (renameErr != EEXIST && renameErr != ENOTEMPTY) return ErrorFromErrno(renameErr);
  // The folder that won the race may belong to another name with the same hash, so it is probed
  // again instead of being taken as this key.
  err = ProbeSubKey(path, entry, name);
  if (err == ERROR_SUCCESS) subDir = std::move(path);
  return err;
}

DWORD DeleteSubKey(const std::string& keyDir, std::string_view entry) {
  std::string path = keyDir + "/" + std::string(entry);
  if (!IsDirectory(path)) return ERROR_FILE_NOT_FOUND;
  if (HasSubKeys(path)) return ERROR_ACCESS_DENIED;
  // Move the key out of sight in one step, then clear it at leisure.
  std::string tomb = keyDir + "/" + std::string(regnames::kTempPrefix) + "XXXXXX";
  // Renaming a folder onto an empty folder replaces it, so mkdtemp serves to reserve a unique name
  // for the move.
  if (!::mkdtemp(tomb.data())) return ErrorFromErrno(errno);
  if (::rename(path.c_str(), tomb.c_str()) != 0) {
    int err = errno;
    ::rmdir(tomb.c_str());
    return ErrorFromErrno(err);
  }
  RemoveTree(tomb);
  return ERROR_SUCCESS;
}

std::string SubKeyName(const std::string& keyDir, std::string_view entry) {
  std::string name;
  std::string path = keyDir + "/" + std::string(entry) + "/" + std::string(regnames::kKeyNameFile);
  // With the name file missing or empty, the name is rebuilt from the entry, which has lost its
  // original case.
  if (ReadWholeFile(path, name) == ERROR_SUCCESS && !name.empty()) return name;
  return regnames::NameOfEntry(entry);
}

DWORD ListEntries(const std::string& keyDir, EntryKind kind, std::vector<std::string>& out) {
  out.clear();
  DIR* dir = ::opendir(keyDir.c_str());
  if (!dir) return errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    if (regnames::IsTempEntry(entry)) {
      // Checked before the kind, so either kind of listing cleans up.
      RemoveIfStale(keyDir + "/" + std::string(entry));
      continue;
    }
    bool wanted = kind == EntryKind::Values ? regnames::IsValueEntry(entry) : regnames::IsKeyEntry(entry);
    if (!wanted) continue;
    unsigned char type = e->d_type;
    // Some file systems do not report a type, so lstat supplies it; an entry that vanished
    // meanwhile is left out.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat((keyDir + "/" + std::string(entry)).c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if ((kind == EntryKind::Values && type == DT_REG) || (kind == EntryKind::SubKeys && type == DT_DIR)) {
      out.emplace_back(entry);
    }
  }
  ::closedir(dir);
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(out.size());
  // std::move is only a cast here: NameOfEntry has read the entry before the pair takes its
  // contents, in whichever order the arguments are evaluated.
  for (auto& entry : out) keyed.emplace_back(regnames::NameOfEntry(entry), std::move(entry));
  // Sorting by entry would put "a%7E" before "ab", though '~' comes after 'b'; the decoded names
  // give the right order, and the entry settles ties.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = std::move(keyed[i].second);
  return ERROR_SUCCESS;
}

}  // namespace win::regstore
