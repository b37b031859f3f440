#pragma once
// What a registry key holds, straight from the store.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/registry.h"

namespace PELORIN_PLATFORM_API win {
namespace registry_debug {

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string bytes;  // exactly as stored, without the NUL a text read adds
};

// The values and the subkey names of `subKey` below `key`, in enumeration order;
// empty when the key cannot be opened.
std::vector<Value> ListValues(HKEY key, const char* subKey);
std::vector<std::string> ListSubKeys(HKEY key, const char* subKey);

}  // namespace registry_debug
}  // namespace win
