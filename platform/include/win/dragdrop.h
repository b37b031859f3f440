#pragma once
// OLE drag and drop: the COM-style interfaces in their slot order, global memory blocks,
// file lists (CF_HDROP), registration of drop targets, and the shell-link stand-in used
// to resolve dropped ".lnk" names. There is no bridge to X11 drag and drop; drags come
// from the headless control interface.
#include <cstddef>
#include <string>
#include <vector>

#include "win/api.h"
#include "win/com.h"
#include "win/ole.h"
#include "win/resource.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr GUID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IPersistFile{0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IShellLinkA{0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID CLSID_ShellLink{0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);

// Clipboard formats.
using CLIPFORMAT = WORD;
inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr CLIPFORMAT CF_HDROP = 15;
inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};
struct STGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
};
// Frees the medium's memory (or releases pUnkForRelease when set).
void ReleaseStgMedium(STGMEDIUM* medium);

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, void** enumerator) = 0;
  virtual HRESULT DAdvise(FORMATETC* format, DWORD advf, void* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(void** enumerator) = 0;

 protected:
  ~IDataObject() = default;
};

struct POINTL {
  LONG x;
  LONG y;
};
inline constexpr DWORD DROPEFFECT_NONE = 0;
inline constexpr DWORD DROPEFFECT_COPY = 1;
inline constexpr DWORD DROPEFFECT_MOVE = 2;
inline constexpr DWORD DROPEFFECT_LINK = 4;

class IDropTarget : public IUnknown {
 public:
  // keyState: MK_* bits; point: screen coordinates.
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// Registration keeps one reference (AddRef); revoking drops it (Release).
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

// Global memory.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// Blocks are registered: a stale or foreign value is refused, never followed.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalFree(HGLOBAL memory);  // null on success
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
std::size_t GlobalSize(HGLOBAL memory);

// File lists (CF_HDROP): a global block holding the dropped names.
using HDROP = HGLOBAL;
// Builds the block a drop source hands over.
HGLOBAL CreateFileListBlock(const std::vector<std::string>& paths, POINT where = {0, 0});
// index 0xFFFFFFFF: the number of files. Otherwise copies name `index` (cut to size - 1
// bytes) and returns its length; null `file` returns the length without copying.
UINT DragQueryFile(HDROP drop, UINT index, char* file, UINT size);
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
void DragAcceptFiles(HWND hwnd, BOOL accept);

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
// Narrow texts are UTF-8 whatever the code page; returns the UTF-16 units written
// (terminator included when bytes is -1), 0 when `wide` is too small.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int bytes, WCHAR* wide, int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int units, char* text, int bytes,
                        const char* defaultChar, BOOL* usedDefault);

// Shell links: on this system a link is a symbolic link. Load succeeds only for one,
// Resolve resolves it locally (no search of volumes or the network), and GetPath gives
// the resolved path (there are no short names: the path itself stands for its short form).
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD SLR_NO_UI = 0x0001;
inline constexpr DWORD SLR_ANY_MATCH = 0x0002;
inline constexpr DWORD SLGP_SHORTPATH = 0x0001;

class IPersistFile : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(const WCHAR* fileName, DWORD mode) = 0;
  virtual HRESULT Save(const WCHAR* fileName, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(const WCHAR* fileName) = 0;
  virtual HRESULT GetCurFile(WCHAR** fileName) = 0;

 protected:
  ~IPersistFile() = default;
};

class IShellLink : public IUnknown {
 public:
  virtual HRESULT GetPath(char* file, int size, void* findData, DWORD flags) = 0;
  virtual HRESULT Resolve(HWND hwnd, DWORD flags) = 0;

 protected:
  ~IShellLink() = default;
};

}  // namespace win
