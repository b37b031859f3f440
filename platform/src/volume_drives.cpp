#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "hook_resets.h"
#include "volume_store.h"
#include "win/error.h"
#include "win/testing/volumes.h"
#include "win/volume.h"

namespace win {

namespace {

std::atomic<bool> g_failDriveStrings{false};

// Sets the last error and a matching errno, which the toolkit's system-error log reads.
void FailDriveCall(DWORD code, int err) {
  SetLastError(code);
  errno = err;
}

// Copies `text` with its NUL into `buffer`, or sets ERROR_INSUFFICIENT_BUFFER.
bool CopyOut(const std::string& text, char* buffer, DWORD size) {
  if (buffer == nullptr || text.size() + 1 > size) {
    FailDriveCall(ERROR_INSUFFICIENT_BUFFER, ERANGE);
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

namespace detail {

void ResetVolumeHooks() { g_failDriveStrings = false; }

}  // namespace detail

namespace testing {

void FailLogicalDriveStrings(bool fail) { g_failDriveStrings = fail; }

}  // namespace testing

DWORD GetLogicalDriveStrings(DWORD bufferLength, char* buffer) {
  if (g_failDriveStrings) {
    FailDriveCall(ERROR_NOT_READY, ENOMEDIUM);
    return 0;
  }
  std::string list;
  for (char letter : detail::DriveLetters()) {
    list += detail::DriveRoot(letter);
    list += '\0';
  }
  // The list's own length excludes the final NUL; with it, it needs one byte more.
  if (buffer == nullptr || list.size() + 1 > bufferLength) return static_cast<DWORD>(list.size() + 1);
  std::memcpy(buffer, list.data(), list.size());
  buffer[list.size()] = '\0';
  return static_cast<DWORD>(list.size());
}

UINT GetDriveType(const char* root) {
  std::optional<char> letter = detail::DriveOfRoot(root ? root : "");
  return letter ? detail::StoredDriveType(*letter) : DRIVE_NO_ROOT_DIR;
}

BOOL GetVolumePathName(const char* path, char* buffer, DWORD bufferLength) {
  std::optional<char> letter = detail::DriveOfPath(path ? path : "");
  if (!letter) {
    FailDriveCall(ERROR_PATH_NOT_FOUND, ENOENT);
    return FALSE;
  }
  return CopyOut(detail::DriveRoot(*letter), buffer, bufferLength) ? TRUE : FALSE;
}

BOOL GetVolumeInformation(const char* root, char* volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                          DWORD* maximumComponentLength, DWORD* fileSystemFlags, char* fileSystemName,
                          DWORD fileSystemNameSize) {
  std::optional<char> letter = detail::DriveOfRoot(root ? root : "");
  if (!letter) {
    FailDriveCall(ERROR_PATH_NOT_FOUND, ENOENT);
    return FALSE;
  }
  std::optional<std::string> label = detail::DiscLabel(*letter);
  if (!label) {
    FailDriveCall(ERROR_NOT_READY, ENOMEDIUM);
    return FALSE;
  }
  if (volumeName && !CopyOut(*label, volumeName, volumeNameSize)) return FALSE;
  // Optical discs: a fixed serial, names up to 255 bytes, read-only, CDFS.
  if (serialNumber) *serialNumber = 0x1F2E3D4Cu + static_cast<DWORD>(*letter);
  if (maximumComponentLength) *maximumComponentLength = 255;
  if (fileSystemFlags) *fileSystemFlags = 0x00080000u;
  if (fileSystemName && !CopyOut("CDFS", fileSystemName, fileSystemNameSize)) return FALSE;
  return TRUE;
}

}  // namespace win
