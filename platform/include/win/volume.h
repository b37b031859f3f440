#pragma once
// Drives and volumes. A drive is a letter with a root folder below the machine-state
// root ($WIN_ROOT/drives/<letter>/), a type, a label and a disc that is in or out; the
// state lives under $WIN_ROOT/volumes/<letter>/, so every process of a test sees the
// same drives. Roots are native paths ending in "/". Failures leave errno matching the
// last error. Tests make drives, insert and hold discs through win/testing/volumes.h;
// nothing here touches a real device.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FSCTL_LOCK_VOLUME = 0x00090018u;
inline constexpr DWORD FSCTL_UNLOCK_VOLUME = 0x0009001Cu;
inline constexpr DWORD FSCTL_DISMOUNT_VOLUME = 0x00090020u;
inline constexpr DWORD IOCTL_STORAGE_MEDIA_REMOVAL = 0x002D4804u;
inline constexpr DWORD IOCTL_STORAGE_EJECT_MEDIA = 0x002D4808u;

// The input of IOCTL_STORAGE_MEDIA_REMOVAL.
struct PREVENT_MEDIA_REMOVAL {
  BYTE PreventMediaRemoval;
};

// The roots of all drives in letter order, each NUL-terminated, the list ended by a
// second NUL. Answers the length without the final NUL, or the size needed (with it)
// when `buffer` is too small; 0 with the last error when the list cannot be read.
DWORD GetLogicalDriveStrings(DWORD bufferLength, char* buffer);

// The type of the drive whose root is `root` (with or without its trailing "/");
// DRIVE_NO_ROOT_DIR for any other path.
UINT GetDriveType(const char* root);

// The root of the drive that holds `path` (an existing path or not). FALSE with
// ERROR_PATH_NOT_FOUND when the path lies on no drive, ERROR_INSUFFICIENT_BUFFER when
// the root does not fit.
BOOL GetVolumePathName(const char* path, char* buffer, DWORD bufferLength);

// The label of the disc in the drive at `root` and fixed facts of its file system. FALSE
// with ERROR_NOT_READY when no disc is in, ERROR_PATH_NOT_FOUND for a path that is not a
// root. Any output may be null.
BOOL GetVolumeInformation(const char* root, char* volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                          DWORD* maximumComponentLength, DWORD* fileSystemFlags, char* fileSystemName,
                          DWORD fileSystemNameSize);

// Opens a volume device "\\.\<letter>:" (OPEN_EXISTING only); other names fail with
// ERROR_FILE_NOT_FOUND. Answers INVALID_HANDLE_VALUE on failure; CloseHandle releases
// the volume and its lock.
HANDLE CreateFile(const char* name, DWORD access, DWORD shareMode, void* security, DWORD disposition, DWORD flags,
                  HANDLE templateFile);

// Volume control on a handle from CreateFile:
// - FSCTL_LOCK_VOLUME fails with ERROR_ACCESS_DENIED while the disc is in use;
// - FSCTL_DISMOUNT_VOLUME and IOCTL_STORAGE_MEDIA_REMOVAL are recorded;
// - IOCTL_STORAGE_EJECT_MEDIA takes the disc out (the root folder becomes empty), and
//   fails with ERROR_ACCESS_DENIED while it is in use and ERROR_NOT_READY without one.
// Each step is recorded (win/testing/volumes.h). Other codes: ERROR_INVALID_FUNCTION.
BOOL DeviceIoControl(HANDLE device, DWORD controlCode, const void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* bytesReturned, void* overlapped);

}  // namespace win
