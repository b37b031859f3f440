#pragma once
// File and folder choosers. Headless they never block: they answer cancel unless a test
// scripted an answer. Under the X11 driver a person sees a small dialog with a path
// field, OK and Cancel.

#include "win/api.h"
#include "win/com.h"
#include "win/message.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_LONGNAMES = 0x00200000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // "Text\0*.txt\0All\0*\0\0"
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  char* lpstrFile;  // in: initial name; out: the chosen path
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
};

// With OFN_ENABLEHOOK, lpfnHook is an LPOFNHOOKPROC. It is called with the dialog's child
// window and WM_NOTIFY (lParam an OFNOTIFY, code CDN_FOLDERCHANGE) whenever the dialog
// shows another folder: first the one it opens in (lpstrInitialDir, else the current
// directory), then each the user goes to, the chosen file's last. CDM_GETFOLDERPATH sent
// to the child's parent copies that folder into lParam (wParam bytes with the NUL) and
// answers the bytes it needs, or -1 when they do not fit.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-601 - 2);
inline constexpr UINT CDM_GETFOLDERPATH = WM_USER + 100 + 2;
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct OFNOTIFY {
  NMHDR hdr;
  OPENFILENAME* lpOFN;
  char* pszFile;
};

// FALSE on cancel, or when the path does not fit nMaxFile (cut nowhere: nothing written),
// or when OFN_FILEMUSTEXIST / OFN_PATHMUSTEXIST is not met.
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

// Folder chooser.
struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
struct BROWSEINFO {
  HWND hwndOwner;
  PIDLIST_ABSOLUTE pidlRoot;
  char* pszDisplayName;  // receives the folder's own name; MAX_PATH bytes
  const char* lpszTitle;
  UINT ulFlags;
  void* lpfn;
  LPARAM lParam;
  int iImage;
};
// Null on cancel. Free the result with CoTaskMemFree (win/com.h).
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* info);
// Copies the folder path (at most MAX_PATH bytes with the terminator).
BOOL SHGetPathFromIDList(PIDLIST_ABSOLUTE list, char* path);

}  // namespace win
