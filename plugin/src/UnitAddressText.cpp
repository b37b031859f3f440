#include "UnitAddressText.h"

#include <arpa/inet.h>

bool ParseUnitAddress(const char* text, std::uint32_t* address) {
  in_addr parsed{};
  if (!text || !address || inet_aton(text, &parsed) == 0) return false;
  *address = ntohl(parsed.s_addr);
  return true;
}
