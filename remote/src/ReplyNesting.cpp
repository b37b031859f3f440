#include "ReplyNesting.h"

#include <expat.h>

#include <climits>

namespace pelremote {

namespace {

struct Count {
  XML_Parser parser;
  int limit;
  int depth = 0;
  bool refused = false;
};

void Refuse(Count& count) {
  count.refused = true;
  XML_StopParser(count.parser, XML_FALSE);
}

void XMLCALL StartElement(void* data, const XML_Char*, const XML_Char**) {
  Count& count = *static_cast<Count*>(data);
  if (++count.depth > count.limit) Refuse(count);
}

void XMLCALL EndElement(void* data, const XML_Char*) { --static_cast<Count*>(data)->depth; }

// Entities that refer to entities nest too, and expat expands them by recursion; the
// protocol's replies declare no document type, so none gets that far.
void XMLCALL StartDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Refuse(*static_cast<Count*>(data));
}

}  // namespace

bool ReplyNestingWithin(const std::string& reply, int limit) {
  if (reply.size() > static_cast<std::size_t>(INT_MAX)) return false;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return false;
  Count count{parser, limit};
  XML_SetUserData(parser, &count);
  XML_SetElementHandler(parser, StartElement, EndElement);
  XML_SetStartDoctypeDeclHandler(parser, StartDocumentType);
  const XML_Status status = XML_Parse(parser, reply.data(), static_cast<int>(reply.size()), XML_TRUE);
  XML_ParserFree(parser);
  return status == XML_STATUS_OK && !count.refused;
}

}  // namespace pelremote
