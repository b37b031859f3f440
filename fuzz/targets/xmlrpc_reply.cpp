// A patch-protocol reply as the client library reads it: the text up to the first
// NUL, parsed with the library's depth limit, then read both as an address reply
// and as a bank list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "QuorvinXMLRPC.h"
#include "XmlRpcReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::string reply(text, strnlen(text, size));
  TiXmlDocument document;
  if (QuorvinXMLRPC::ParseReplyText(reply, QuorvinXMLRPC::Limits().maxElementDepth, document) != 0) return 0;
  const TiXmlElement* root = document.RootElement();
  if (QuorvinXMLRPC::CheckReply(root) == 0) {
    PatchAddress address;
    QuorvinXMLRPC::ReadPatchAddress(root, address);
  }
  BankList multis;
  BankList singles;
  QuorvinXMLRPC::ParseBanks(root, multis, singles);
  return 0;
}
