/*
 * Wraps library loading, sleeping and folder making, and does the arithmetic for clamping and
 * packed points.
 */
#include "SupportUtilities.h"

#include <sys/stat.h>

#include "win/clock.h"
#include "win/module.h"

namespace {

constexpr int kFirstNegativeHalf = 13001;

// Examples: 13000 stays 13000, 13001 becomes -52535 and 65535 becomes -1.
int SignedHalf(win::DWORD half) {
  const int value = static_cast<int>(half & 0xFFFF);
  return value >= kFirstNegativeHalf ? value - 65536 : value;
}

}  // namespace

void* LoadLibraryEntry(const char* path, const char* entryName, LibraryHolder* holder) {
  if (!holder) return nullptr;
  // Cleared first, so every failure leaves an empty holder that FreeLibraryHolder ignores.
  holder->module = nullptr;
  if (!path || !entryName) return nullptr;
  win::HMODULE module = win::LoadLibrary(path);
  if (!module) return nullptr;
  void* entry = reinterpret_cast<void*>(win::GetProcAddress(module, entryName));
  if (!entry) {
    win::FreeLibrary(module);
    return nullptr;
  }
  holder->module = module;
  return entry;
}

void FreeLibraryHolder(LibraryHolder* holder) {
  if (!holder || !holder->module) return;
  win::FreeLibrary(holder->module);
  holder->module = nullptr;
}

void SleepMilliseconds(unsigned milliseconds) { win::Sleep(milliseconds); }

bool CreateFolder(const char* path) {
  if (!path || !*path) return false;
  ::mkdir(path, 0777);
  // The result of mkdir is not consulted, since it also fails for a folder that already exists;
  // what stands at the path decides.
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// When the limits cross, the maximum wins: 5 with minimum 10 and maximum 3 gives 3. A NaN fails
// both comparisons and comes back unchanged.
float ClampValue(float value, float minimum, float maximum) {
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return value;
}

int ClampValue(int value, int minimum, int maximum) {
  if (value < minimum) value = minimum;
  if (value > maximum) value = maximum;
  return value;
}

void SplitPackedPoint(win::DWORD packed, int* x, int* y) {
  if (x) *x = SignedHalf(packed);
  if (y) *y = SignedHalf(packed >> 16);
}

int ReservedSupportRoutineOne() { return 0; }

int ReservedSupportRoutineTwo() { return 0; }
