/*
 * Turns registry handles into records of key folders and notices when such a folder is deleted or
 * replaced. Register numbers a record, Resolve finds it again and Unregister drops it, while
 * predefined keys live in a separate map by folder. A record holds the folder's identity from when
 * it was opened, which CheckAlive and EntryAt compare with what is on disk now. The table's mutex
 * guards both maps, and each record's own mutex guards its two listings.
 */
#include "registry_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "win/error.h"
#include "win/paths.h"
#include "win/registry.h"

namespace win::regkeys {

namespace {

// A listing begun after the folder's last change time (on the coarse clock that file
// systems stamp with) is trusted: any later change stamps a newer time. The margins
// cover clock rounding, and file systems that keep whole seconds only.
constexpr long long kSettleNanos = 5'000'000;
constexpr long long kSettleNanosWholeSeconds = 2'000'000'000;

// Handles are numbers, never reused, so a stale handle cannot reach a newer key.
// They start above the predefined keys' values.
constexpr std::uintptr_t kFirstHandle = std::uintptr_t{1} << 32;
static_assert(sizeof(std::uintptr_t) >= 8, "handle numbers need 64-bit pointers");

struct Table {
  std::mutex mutex;
  std::uintptr_t next = kFirstHandle;
  std::unordered_map<std::uintptr_t, KeyPtr> keys;
  // Keyed by path, so a change of root leads to another record instead of one for the old root.
  std::map<std::string, KeyPtr> predefined;  // by folder, so their snapshots survive calls
};

Table& TheTable() {
  static Table* table = new Table;  // outlives every static destructor that might close keys
  return *table;
}

// Reads which folder is at `dir` now. A missing path, or one that is not a folder, counts as a
// deleted key; other failures keep their own error.
DWORD Identify(const std::string& dir, FolderId& id, timespec* mtime = nullptr) {
  struct statx st {};
  if (::statx(AT_FDCWD, dir.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? ERROR_KEY_DELETED : ErrorFromErrno(errno);
  }
  if (!S_ISDIR(st.stx_mode)) return ERROR_KEY_DELETED;
  id.dev = makedev(st.stx_dev_major, st.stx_dev_minor);
  id.ino = st.stx_ino;
  // Not every file system reports a birth time; the mask tells whether the field was filled.
  id.hasBirth = (st.stx_mask & STATX_BTIME) != 0;
  id.birth = timespec{static_cast<time_t>(st.stx_btime.tv_sec), static_cast<long>(st.stx_btime.tv_nsec)};
  if (mtime) *mtime = timespec{static_cast<time_t>(st.stx_mtime.tv_sec), static_cast<long>(st.stx_mtime.tv_nsec)};
  return ERROR_SUCCESS;
}

std::string HiveDir(const char* hive) { return WinRoot() + "/registry/" + hive; }

DWORD PredefinedDir(HKEY key, std::string& dir) {
  if (key == HKEY_CURRENT_USER) {
    dir = HiveDir("HKEY_CURRENT_USER");
    return ERROR_SUCCESS;
  }
  dir = HiveDir("HKEY_LOCAL_MACHINE");
  if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  // HKEY_CLASSES_ROOT is the Software\Classes key of the local machine hive. Each round makes sure
  // the parent folder exists before creating the next key in it.
  for (const char* name : {"Software", "Classes"}) {
    std::string sub;
    bool created = false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    DWORD err = regstore::CreateSubKey(dir, name, sub, created);
    if (err != ERROR_SUCCESS) return err;
    dir = std::move(sub);
  }
  return ERROR_SUCCESS;
}

// From 10.9 s to 11.1 s the seconds give 1,000,000,000 and the nanoseconds -800,000,000, together
// 200,000,000.
long long NanosBetween(const timespec& from, const timespec& to) {
  return (static_cast<long long>(to.tv_sec) - from.tv_sec) * 1'000'000'000LL + (to.tv_nsec - from.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool IsPredefined(HKEY key) {
  return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT;
}

bool FolderId::operator==(const FolderId& other) const {
  if (dev != other.dev || ino != other.ino || hasBirth != other.hasBirth) return false;
  // Without birth times, device and inode number alone decide.
  return !hasBirth || SameTime(birth, other.birth);
}

DWORD MakeRecord(const std::string& dir, KeyPtr& out) {
  FolderId id;
  DWORD err = Identify(dir, id);
  // No key was open yet, so a missing folder is "not found" here, not "deleted".
  if (err != ERROR_SUCCESS) return err == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : err;
  out = std::make_shared<KeyRecord>();
  out->dir = dir;
  out->id = id;
  return ERROR_SUCCESS;
}

KeyPtr Resolve(HKEY key, DWORD& err) {
  Table& table = TheTable();
  if (IsPredefined(key)) {
    std::string dir;
    err = PredefinedDir(key, dir);
    if (err != ERROR_SUCCESS) return nullptr;
    std::lock_guard lock(table.mutex);
    KeyPtr& cached = table.predefined[dir];
    // A predefined key whose folder was deleted gets a new folder and a new record; callers still
    // holding the old record keep it.
    if (!cached || CheckAlive(*cached) != ERROR_SUCCESS) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);  // the hives exist from first use on
      err = MakeRecord(dir, cached);
      if (err != ERROR_SUCCESS) return nullptr;
      cached->predefined = true;
    }
    err = ERROR_SUCCESS;
    return cached;
  }
  std::lock_guard lock(table.mutex);
  auto it = table.keys.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == table.keys.end()) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  err = ERROR_SUCCESS;
  return it->second;
}

HKEY Register(KeyPtr record) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  std::uintptr_t id = table.next;
  // Handles run 0x100000000, 0x100000004 and so on; the counter only grows, which keeps closed
  // numbers from coming back.
  table.next += 4;
  table.keys.emplace(id, std::move(record));
  return reinterpret_cast<HKEY>(id);
}

bool Unregister(HKEY key) {
  Table& table = TheTable();
  KeyPtr doomed;  // released outside the lock
  std::lock_guard lock(table.mutex);
  auto it = table.keys.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == table.keys.end()) return false;
  // A call that resolved the handle earlier still holds its own KeyPtr, so closing does not pull
  // the record from under it.
  doomed = std::move(it->second);
  table.keys.erase(it);
  return true;
}

DWORD CheckAlive(const KeyRecord& record) {
  FolderId id;
  DWORD err = Identify(record.dir, id);
  if (err != ERROR_SUCCESS) return err;
  return id == record.id ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

DWORD EntryAt(KeyRecord& record, regstore::EntryKind kind, DWORD index, bool refresh, std::string& entry) {
  FolderId id;
  timespec mtime{};
  // The change time is read before the listing. A change made in between then shows up as a
  // different time on the next call and forces a new listing.
  DWORD err = Identify(record.dir, id, &mtime);
  if (err != ERROR_SUCCESS) return err;
  if (!(id == record.id)) return ERROR_KEY_DELETED;

  std::lock_guard lock(record.mutex);
  Snapshot& snap = kind == regstore::EntryKind::Values ? record.values : record.subKeys;
  bool reuse = !refresh && snap.trusted && SameTime(snap.mtime, mtime);
  if (!reuse) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Cleared before listing, so a failure cannot leave a partial listing marked as reusable.
    snap.trusted = false;
    err = regstore::ListEntries(record.dir, kind, snap.entries);
    if (err != ERROR_SUCCESS) return err == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : err;
    snap.mtime = mtime;
    // Changed at 100.500 s and listed at 100.503 s, the 3 ms gap is below 5 ms, so the next call
    // lists again; at 100.510 s the listing is kept. A time with zero nanoseconds may come from a
    // whole-second file system and needs 2 s.
    snap.trusted = NanosBetween(mtime, now) >= (mtime.tv_nsec == 0 ? kSettleNanosWholeSeconds : kSettleNanos);
  }
  if (index >= snap.entries.size()) return ERROR_NO_MORE_ITEMS;
  entry = snap.entries[index];
  return ERROR_SUCCESS;
}

}  // namespace win::regkeys
