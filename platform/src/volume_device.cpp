/*
 * Opens drives by device name and carries out lock, dismount and eject requests on them.
 * CreateFile checks the name and the stored drive type, then registers a VolumeObject;
 * DeviceIoControl finds it again by handle and passes the code to Control. The state of the disc
 * lives in the volume store, while the lock flag belongs to the open handle. Completed steps, and
 * some refused ones, are recorded in the store.
 */
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "volume_store.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/volume.h"

namespace win {

namespace {

// An open volume device. Its lock lasts until the handle is closed or unlocked.
class VolumeObject : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Volume;
  explicit VolumeObject(char letter) : HandleObject(kKind), letter_(letter) {}
  // Closing a handle that still holds the lock is recorded as an unlock, just like an explicit
  // one.
  ~VolumeObject() override {
    if (locked_) detail::RecordVolumeStep(letter_, "unlock");
  }

  BOOL Control(DWORD code, const void* in, DWORD inSize) {
    switch (code) {
      case FSCTL_LOCK_VOLUME:
        // A disc in use cannot be locked; the refusal is recorded as a step too.
        if (detail::DiscInUse(letter_)) return Refuse("lock refused", ERROR_ACCESS_DENIED);
        locked_ = true;
        return Done("lock");
      case FSCTL_UNLOCK_VOLUME:
        // A null step means that the refusal sets the last error but leaves no record.
        if (!locked_) return Refuse(nullptr, ERROR_NOT_LOCKED);
        locked_ = false;
        return Done("unlock");
      case FSCTL_DISMOUNT_VOLUME:
        return Done("dismount");
      case IOCTL_STORAGE_MEDIA_REMOVAL: {
        // The buffer must be present and large enough before it is read as the structure.
        if (in == nullptr || inSize < sizeof(PREVENT_MEDIA_REMOVAL)) return Refuse(nullptr, ERROR_INVALID_PARAMETER);
        const bool prevent = static_cast<const PREVENT_MEDIA_REMOVAL*>(in)->PreventMediaRemoval != 0;
        return Done(prevent ? "prevent removal" : "allow removal");
      }
      case IOCTL_STORAGE_EJECT_MEDIA:
        // A missing disc is tested first, so an empty drive reports not ready even if it is also
        // marked in use. Holding the lock is not required for ejecting.
        if (!detail::DiscLabel(letter_)) return Refuse("eject refused", ERROR_NOT_READY);
        if (detail::DiscInUse(letter_)) return Refuse("eject refused", ERROR_ACCESS_DENIED);
        detail::RemoveDisc(letter_);
        return Done("eject");
      default:
        return Refuse(nullptr, ERROR_INVALID_FUNCTION);
    }
  }

 private:
  BOOL Done(const char* step) {
    detail::RecordVolumeStep(letter_, step);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  BOOL Refuse(const char* step, DWORD error) {
    if (step) detail::RecordVolumeStep(letter_, step);
    SetLastError(error);
    return FALSE;
  }

  char letter_;
  bool locked_ = false;
};

// The drive letter of a device name "\\.\X:", if it is one.
std::optional<char> VolumeDeviceLetter(const std::string& name) {
  // Four characters of prefix, the letter at index 4 and the colon at index 5: \\.\e: gives E. A
  // trailing backslash makes the name too long and is refused.
  if (name.size() != 6 || name.compare(0, 4, "\\\\.\\") != 0 || name[5] != ':') return std::nullopt;
  // The character functions need a non-negative value, which a plain char may not be.
  const unsigned char letter = static_cast<unsigned char>(name[4]);
  if (!std::isalpha(letter)) return std::nullopt;
  return static_cast<char>(std::toupper(letter));
}

}  // namespace

HANDLE CreateFile(const char* name, DWORD /*access*/, DWORD /*shareMode*/, void* /*security*/, DWORD disposition,
                  DWORD /*flags*/, HANDLE /*templateFile*/) {
  std::optional<char> letter = VolumeDeviceLetter(name ? name : "");
  // A drive without a readable type file has stored type 0, which is DRIVE_UNKNOWN, so it cannot
  // be opened.
  if (!letter || detail::StoredDriveType(*letter) == DRIVE_UNKNOWN) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A device already exists or does not; dispositions that would create or truncate are refused.
  if (disposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return RegisterHandle(std::make_shared<VolumeObject>(*letter));
}

BOOL DeviceIoControl(HANDLE device, DWORD controlCode, const void* in, DWORD inSize, void* /*out*/, DWORD /*outSize*/,
                     DWORD* bytesReturned, void* /*overlapped*/) {
  // The shared pointer keeps the object alive during the call, even if another thread closes the
  // handle.
  std::shared_ptr<VolumeObject> volume = LookupHandleAs<VolumeObject>(device);
  if (!volume) return FALSE;
  // No control code here produces output, so the count is 0 on success and on refusal.
  if (bytesReturned) *bytesReturned = 0;
  return volume->Control(controlCode, in, inSize);
}

}  // namespace win
