/*
 * Keeps a last-error code for each thread and turns Win32 and network codes into English text.
 * Failures from POSIX calls enter through an errno translation, which can also store its result as
 * the thread's last error. Both text functions search one table but treat an unknown code
 * differently: ErrorText makes up a fallback string, while FormatMessage returns zero and sets the
 * last error. That failure overwrites the earlier code, so callers should save GetLastError's
 * value before formatting it.
 */
#include "win/error.h"

#include <cerrno>
#include <cstring>

#include "win/net_api.h"

namespace win {

namespace {
// One copy per thread, so a failure on one thread cannot disturb the code another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrorEntry {
  DWORD code;
  const char* text;
};

// Searched from the top, so order matters only if a code were listed twice, when the first entry
// would win. A new entry serves both ErrorText and FormatMessage. The texts carry no trailing line
// break, so callers have none to strip.
constexpr ErrorEntry kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_NO_ASSOCIATION, "No application is associated with the specified file for this operation."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_LOGON_FAILURE, "Logon failure: unknown user name or bad password."},
    {ERROR_ACCOUNT_RESTRICTION, "Logon failure: user account restriction."},
    {ERROR_ACCOUNT_DISABLED, "Logon failure: account currently disabled."},
    {ERROR_ACCOUNT_EXPIRED, "Logon failure: user account expired."},
    {NERR_DuplicateShare, "The share name is already in use on this server."},
    {NERR_UserNotFound, "The user name could not be found."},
    {NERR_UserExists, "The account already exists."},
    {NERR_NetNameNotFound, "This shared resource does not exist."},
    {NERR_DeviceNotShared, "The device is not shared."},
};

// Returns null for an unlisted code; the text is a literal, so the pointer never expires.
const char* FindText(DWORD code) {
  for (const auto& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}
}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

// Pure translation that leaves the last error alone. Several errno values share one code, so the
// original cannot be recovered: EACCES, EPERM and EROFS all become ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    case EEXIST:
      // Callers must test for this code, not ERROR_FILE_EXISTS, which this mapping never produces.
      return ERROR_ALREADY_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case ENOSPC:
    case EIO:
      // A full disk and a general I/O failure look the same from here on, even when the failing
      // call was a read.
      return ERROR_WRITE_FAULT;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// Takes errno as an argument so that the caller can save it before other calls change it. Zero
// stores ERROR_SUCCESS and so clears an earlier error.
DWORD SetLastErrorFromErrno(int err) {
  DWORD code = ErrorFromErrno(err);
  SetLastError(code);
  return code;
}

// Always gives printable text; an unlisted 12345 becomes "Unknown error 12345".
std::string ErrorText(DWORD code) {
  if (const char* text = FindText(code)) return text;
  return "Unknown error " + std::to_string(code);
}

// Supports only system messages written to a buffer the caller supplies; source, language and
// arguments have no effect. Zero means failure, with the reason in the last error. Success leaves
// the last error as it was.
DWORD FormatMessage(DWORD flags, const void* /*source*/, DWORD messageId, DWORD /*languageId*/, char* buffer,
                    DWORD size, void* /*arguments*/) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = FindText(messageId);
  if (!text) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // no text for that code, as the system answers
    return 0;
  }
  std::size_t length = std::strlen(text);
  // The text is never cut: "Access is denied." has 17 characters, so it needs a size of at least
  // 18, and a smaller buffer is left untouched.
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, length + 1);
  // The returned length leaves out the terminator that was copied with the text.
  return static_cast<DWORD>(length);
}

}  // namespace win
