/*
 * Reads what is being dragged from a system data object, as one text or a list of file names, and
 * hands the items out one by one. Text wins when both formats are offered. first restarts the walk
 * and next moves it on; the container owns the returned buffer, which lasts until the following
 * call of either or the container's destruction.
 */
#include "vstgui/CDragContainer.h"

#include <strings.h>

#include <cstring>

namespace VSTGUI {

namespace {

CDragContainer* g_currentDrag = nullptr;

// Asks for the data in a global memory block, which the lock and file-query calls below rely on.
win::FORMATETC formatOf(win::CLIPFORMAT format) {
  return win::FORMATETC{format, nullptr, win::DVASPECT_CONTENT, -1, win::TYMED_HGLOBAL};
}

// On true the caller holds the medium and must release it with ReleaseStgMedium; on false there is
// nothing to release.
bool getData(win::IDataObject* data, win::CLIPFORMAT format, win::STGMEDIUM& medium) {
  if (!data) return false;
  win::FORMATETC f = formatOf(format);
  medium = win::STGMEDIUM{};
  return data->GetData(&f, &medium) == win::S_OK;
}

bool isShortcut(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot, ".lnk") == 0;
}

// Replaces a shortcut's name by its target's path; on any failure the name stays.
void resolveShortcut(char* name, std::size_t capacity) {
  win::IShellLink* link = nullptr;
  if (win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IShellLinkA,
                            reinterpret_cast<void**>(&link)) != win::S_OK ||
      !link)
    return;
  win::IPersistFile* file = nullptr;
  if (link->QueryInterface(win::IID_IPersistFile, reinterpret_cast<void**>(&file)) == win::S_OK && file) {
    win::WCHAR wide[2048];
    // Converts the name first because IPersistFile loads wide paths only. Resolve may not show a
    // dialog; with that flag the high word is its time limit, here 500 milliseconds.
    if (win::MultiByteToWideChar(win::CP_ACP, 0, name, -1, wide, 2048) > 0 &&
        file->Load(wide, win::STGM_READ) == win::S_OK &&
        link->Resolve(nullptr, win::SLR_NO_UI | win::SLR_ANY_MATCH | (500u << 16)) == win::S_OK) {
      char path[1024] = "";
      if (link->GetPath(path, sizeof path, nullptr, win::SLGP_SHORTPATH) == win::S_OK && path[0]) {
        // Cut to capacity - 1 bytes; zeroing the remainder terminates the name and clears the tail
        // of the old one.
        const std::size_t n = strnlen(path, capacity - 1);
        std::memcpy(name, path, n);
        std::memset(name + n, 0, capacity - n);
      }
    }
    file->Release();
  }
  link->Release();
}

}  // namespace

CDragContainer* currentDragContainer() { return g_currentDrag; }
void setCurrentDragContainer(CDragContainer* container) { g_currentDrag = container; }

CDragContainer::CDragContainer(win::IDataObject* drag) : platformDrag(drag) {
  win::STGMEDIUM medium;
  if (getData(platformDrag, win::CF_TEXT, medium)) {
    nbItems = 1;
    win::ReleaseStgMedium(&medium);
  } else if (getData(platformDrag, win::CF_HDROP, medium)) {
    // Index 0xFFFFFFFF makes DragQueryFile return the number of files instead of a name.
    nbItems = static_cast<std::int32_t>(win::DragQueryFile(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0));
    win::ReleaseStgMedium(&medium);
  }
}

CDragContainer::~CDragContainer() { freeLastItem(); }

void CDragContainer::freeLastItem() {
  delete[] lastItem;
  lastItem = nullptr;
}

// The index is ignored, and whatever does not offer text is reported as a file.
std::int32_t CDragContainer::getType(std::int32_t) const {
  win::STGMEDIUM medium;
  if (getData(platformDrag, win::CF_TEXT, medium)) {
    win::ReleaseStgMedium(&medium);
    return kText;
  }
  return kFile;
}

void* CDragContainer::first(std::int32_t& size, std::int32_t& type) {
  iterator = 0;
  return next(size, type);
}

void* CDragContainer::next(std::int32_t& size, std::int32_t& type) {
  // Invalidates the pointer returned last time, so a caller that needs an item longer must copy
  // it.
  freeLastItem();
  size = 0;
  type = kUnknown;
  win::STGMEDIUM medium;
  if (getData(platformDrag, win::CF_TEXT, medium)) {
    // One text per walk.
    if (iterator++ == 0) {
      const std::size_t bytes = win::GlobalSize(medium.hGlobal);
      const char* data = static_cast<const char*>(win::GlobalLock(medium.hGlobal));
      if (data && bytes > 0) {
        // One byte more than the block, for the terminator added below.
        lastItem = new char[bytes + 1];
        std::memcpy(lastItem, data, bytes);
        // Text from another program need not be terminated; its length ends at the
        // first zero, if any.
        lastItem[bytes] = '\0';
        size = static_cast<std::int32_t>(strnlen(lastItem, bytes));
        type = kText;
      }
      if (data) win::GlobalUnlock(medium.hGlobal);
    }
    win::ReleaseStgMedium(&medium);
    return lastItem;
  }
  if (!getData(platformDrag, win::CF_HDROP, medium)) return nullptr;
  char name[1024] = "";
  const win::UINT length = win::DragQueryFile(medium.hGlobal, static_cast<win::UINT>(iterator++), name, sizeof name);
  win::ReleaseStgMedium(&medium);
  // An index past the last file gives length 0, which ends the walk with size 0 and kUnknown.
  if (length == 0) return nullptr;
  if (isShortcut(name)) resolveShortcut(name, sizeof name);
  const std::size_t n = std::strlen(name);
  lastItem = new char[n + 1];
  // Copies the terminator too, though `size` leaves it out.
  std::memcpy(lastItem, name, n + 1);
  size = static_cast<std::int32_t>(n);
  type = kFile;
  return lastItem;
}

}  // namespace VSTGUI
