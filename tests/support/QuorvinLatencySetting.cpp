/*
 * Opens or creates the registry key of the plug-ins' settings, writes the given number there
 * unchanged as a DWORD, and returns true only when both steps worked; halving the latency is the
 * caller's part.
 */
#include "QuorvinLatencySetting.h"

#include "win/registry.h"

namespace realhosts {

bool StoreQuorvinHalfLatency(std::uint32_t half) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Oramel Research\\Quorvin", 0, nullptr,
                          win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
    return false;
  }
  const win::DWORD value = half;
  const bool stored = win::RegSetValueEx(key, "Latency", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value),
                                         sizeof value) == 0;
  win::RegCloseKey(key);
  return stored;
}

}  // namespace realhosts
