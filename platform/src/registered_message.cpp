/*
 * Gives each message name a number and saves the pair in a table, so that later calls with the
 * same name find the same number. A rejected name, a failed load or save, or a full range sets the
 * last error and returns 0.
 */
#include "win/registered_message.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "state_table.h"
#include "win/error.h"

namespace win {

UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name || !detail::IsStorableText(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  detail::StateTable table("window", "messages", 0644);
  if (table.Status() != ERROR_SUCCESS) {
    SetLastError(table.Status());
    return 0;
  }
  auto it = table.Find(name);
  if (it != table.Records().end()) return static_cast<UINT>(std::strtoul((*it)["number"].c_str(), nullptr, 10));
  // Takes one more than the highest number on record, so gaps stay unused: records at first and
  // first + 2 give first + 3.
  UINT number = kFirstRegisteredMessage;
  for (const detail::StateRecord& record : table.Records()) {
    auto field = record.find("number");
    if (field != record.end()) number = std::max<UINT>(number, std::strtoul(field->second.c_str(), nullptr, 10) + 1);
  }
  if (number > kLastRegisteredMessage) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  table.Records().push_back({{"name", name}, {"number", std::to_string(number)}});
  DWORD status = table.Save();
  if (status != ERROR_SUCCESS) {
    SetLastError(status);
    return 0;
  }
  return number;
}

}  // namespace win
