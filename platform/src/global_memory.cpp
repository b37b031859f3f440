// Global memory blocks, file lists (CF_HDROP) and text conversion for drag and drop.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "utf8.h"
#include "win/dragdrop.h"
#include "win/error.h"

namespace win {

namespace {

// Keeps a process-wide table of memory blocks, each keyed by the address of its own bytes, so a
// handle and the pointer a lock returns are the same value. File lists are built on top of it as a
// header, zero-terminated names and a closing empty name, and the query calls parse that layout
// back out of the block. The two conversions between UTF-8 and UTF-16 stand apart from the table.
struct Block {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  // Counts nested GlobalLock calls; it does not hold back GlobalFree.
  int locks = 0;
};

// Must be held for each access to g_blocks. It is not recursive, so code holding it must not call
// the Global functions.
std::mutex g_globalMemoryMutex;
std::map<HGLOBAL, Block> g_blocks;

// The file-list header: offset of the names, drop point, non-client flag, wide flag.
struct FileListHeader {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
// The header is copied as raw bytes, so padding would shift its fields: 4 + 8 + 4 + 4 = 20.
static_assert(sizeof(FileListHeader) == 20);

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  Block b;
  // A request for zero bytes still allocates one, so the handle is a distinct address, while size
  // records the 0.
  b.bytes.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 1]);
  if (!b.bytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(b.bytes.get(), 0, bytes ? bytes : 1);
  b.size = bytes;
  // Taken before the move below, which leaves b.bytes null; the bytes themselves stay where they
  // are.
  HGLOBAL handle = b.bytes.get();
  std::lock_guard lock(g_globalMemoryMutex);
  g_blocks[handle] = std::move(b);
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  std::lock_guard lock(g_globalMemoryMutex);
  if (g_blocks.erase(memory) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Failure hands the handle back; success gives null.
    return memory;
  }
  return nullptr;
}

void* GlobalLock(HGLOBAL memory) {
  std::lock_guard lock(g_globalMemoryMutex);
  auto it = g_blocks.find(memory);
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return it->second.bytes.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard lock(g_globalMemoryMutex);
  auto it = g_blocks.find(memory);
  if (it == g_blocks.end() || it->second.locks == 0) return FALSE;
  // TRUE means still locked: after two locks the first unlock gives TRUE, the second FALSE.
  return --it->second.locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL memory) {
  std::lock_guard lock(g_globalMemoryMutex);
  auto it = g_blocks.find(memory);
  return it == g_blocks.end() ? 0 : it->second.size;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // With pUnkForRelease set, that object is responsible for the storage, so the block must not be
  // freed here as well. The fields are cleared afterwards, so a second call releases nothing
  // again.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

HGLOBAL CreateFileListBlock(const std::vector<std::string>& paths, POINT where) {
  // The extra byte is the empty name that ends the list: "/a" and "/bc" need 21 + 3 + 4 = 28
  // bytes. The loop below does not write it; GHND includes zero filling.
  std::size_t size = sizeof(FileListHeader) + 1;
  for (const auto& p : paths) size += p.size() + 1;
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  FileListHeader header{sizeof(FileListHeader), where, FALSE, FALSE};
  std::memcpy(bytes, &header, sizeof header);
  std::size_t at = sizeof header;
  for (const auto& p : paths) {
    std::memcpy(bytes + at, p.c_str(), p.size() + 1);
    at += p.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

namespace {

// The names in a file-list block, read only within the block's size.
bool ReadFileList(HDROP drop, std::vector<std::string>* names, POINT* where) {
  // Held throughout, so the block cannot be freed while its names are copied.
  std::lock_guard lock(g_globalMemoryMutex);
  auto it = g_blocks.find(drop);
  if (it == g_blocks.end() || it->second.size < sizeof(FileListHeader)) return false;
  const std::uint8_t* bytes = it->second.bytes.get();
  FileListHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (where) *where = header.pt;
  // Wide names are refused. An offset equal to the block's size passes and gives no names.
  if (header.fWide || header.pFiles > it->second.size) return false;
  std::size_t at = header.pFiles;
  while (names && at < it->second.size && bytes[at] != 0) {
    const char* start = reinterpret_cast<const char*>(bytes + at);
    std::size_t len = strnlen(start, it->second.size - at);
    if (at + len >= it->second.size) break;  // unterminated: not a name
    names->emplace_back(start, len);
    at += len + 1;
  }
  return true;
}

}  // namespace

UINT DragQueryFile(HDROP drop, UINT index, char* file, UINT size) {
  std::vector<std::string> names;
  if (!ReadFileList(drop, &names, nullptr)) return 0;
  // An index of all ones asks for the number of names.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  // The length leaves out the closing zero, so the caller's buffer needs one byte more.
  if (!file) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  // Keeps room for the zero: size 4 copies at most three bytes.
  std::size_t n = std::min<std::size_t>(name.size(), size - 1);
  std::memcpy(file, name.data(), n);
  file[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  POINT p{0, 0};
  if (!ReadFileList(drop, nullptr, &p)) return FALSE;
  if (point) *point = p;
  return TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(drop); }

int MultiByteToWideChar(UINT, DWORD, const char* text, int bytes, WCHAR* wide, int units) {
  if (!text) return 0;
  std::string s = bytes < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(bytes));
  std::u16string out;
  for (char32_t cp : detail::DecodeUtf8(s)) {
    // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  // The closing zero is added and counted only when the input length was left open.
  if (bytes < 0) out += u'\0';
  if (units == 0) return static_cast<int>(out.size());
  // A buffer that is too small fails as a whole; nothing is written in part.
  if (!wide || static_cast<std::size_t>(units) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT, DWORD, const WCHAR* wide, int units, char* text, int bytes, const char*,
                        BOOL* usedDefault) {
  if (!wide) return 0;
  std::size_t n = 0;
  if (units < 0) {
    while (wide[n]) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(units);
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = wide[i];
    // Only a complete pair is joined: 0xD83D and 0xDE00 give 0x1F600. Testing i + 1 first keeps
    // the look-ahead inside the input.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    out += cp == 0 ? std::string(1, '\0') : detail::EncodeUtf8(cp);
  }
  if (usedDefault) *usedDefault = FALSE;
  // Zero bytes asks for the size needed, so text may be null in that case.
  if (bytes == 0) return static_cast<int>(out.size());
  if (!text || static_cast<std::size_t>(bytes) < out.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace win
