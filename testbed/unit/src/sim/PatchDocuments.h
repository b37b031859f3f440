#pragma once
// The patch service's documents, written by hand apart from the client library:
// reading a request and printing the replies.

#include <optional>
#include <string>
#include <vector>

#include "sim/PatchConfig.h"

namespace simunit {

struct PatchCall {
  std::string method;
  std::vector<int> arguments;  // the <int> (or <i4>) parameters in order
};

// None when the text is not a methodCall with a methodName.
std::optional<PatchCall> ParsePatchCall(const std::string& text);

// A methodResponse with an empty params element.
std::string EmptyResponse();
// faultCode first, faultString second.
std::string FaultResponse(int code, const std::string& text);
// The selection, with the bank's and the patch's names looked up in banks.
std::string SelectionResponse(const PatchSelection& selection, const std::vector<SimBank>& banks);
// Every bank with its patches, inside the first member of the reply's struct.
std::string BanksResponse(const std::vector<SimBank>& banks);

}  // namespace simunit
