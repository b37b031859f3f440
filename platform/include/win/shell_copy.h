#pragma once
// The shell's file operation, copy only. Paths are native or network paths
// ("\\host\share\rest", resolved through the share table). Questions go through
// MessageBox, so unattended runs take its default answers and tests script them.
#include "win/api.h"
#include "win/error.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

using FILEOP_FLAGS = WORD;
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCT {
  HWND hwnd;          // owner of the questions
  UINT wFunc;         // FO_COPY
  const char* pFrom;  // sources, each NUL-terminated, the list ended by a second NUL
  const char* pTo;    // the destination, NUL-terminated, ended by a second NUL
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;  // set when the user cancelled a question
  void* hNameMappings;
  const char* lpszProgressTitle;
};

// Copies every source to the destination. A source ending in "*" stands for every entry
// of its folder (folders are copied with their contents). A destination that ends in a
// separator or names an existing folder receives each source under its own name;
// otherwise it is the new file's name. Missing folders are created, after asking unless
// FOF_NOCONFIRMMKDIR; existing files are replaced, after asking (Yes replaces, No skips,
// Cancel stops) unless FOF_NOCONFIRMATION. A file is written beside its target and
// renamed over it, so a failed copy never leaves a half file in its place.
// 0 on success. A Cancel or No to the folder question stops with ERROR_CANCELLED and sets
// fAnyOperationsAborted. Other failures answer their last-error code and leave errno set
// to the underlying error. Operations other than FO_COPY answer ERROR_NOT_SUPPORTED.
int SHFileOperation(SHFILEOPSTRUCT* operation);

}  // namespace win
