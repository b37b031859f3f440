// A reply of a unit's control service as the remote-control program reads it: once
// for a call that wants two values, once for one that wants none.
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "PelorinXMLRPC.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  wxLog::EnableLogging(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The call reads up to the NUL that ends a document, and never more than its cap.
  if (size > pelremote::PelorinXMLRPC::kMaxReplyBytes) return 0;
  const std::string reply(reinterpret_cast<const char*>(data), size);
  pelremote::PelorinXMLRPC call;
  bool parsed = false;
  bool fault = false;
  wxString first;
  wxString second;
  call.Interpret(reply, parsed, fault, &first, &second);
  call.Interpret(reply, parsed, fault, nullptr, nullptr);
  return 0;
}
