#pragma once
// One unit found on the network.
#include <cstdint>
#include <string>

struct ServerEntry {
  std::string name;
  std::string type;
  std::string domain;
  std::uint32_t address = 0;  // IPv4, host byte order
  bool resolved = false;
};
