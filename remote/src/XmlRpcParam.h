#pragma once
// One parameter of a control call: a text (sent as string) or an integer.
#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace pelremote {

struct XmlRpcParam {
  bool isString = true;
  wxString text;
  std::int32_t number = 0;

  XmlRpcParam() = default;
  explicit XmlRpcParam(const wxString& value) : isString(true), text(value) {}
  explicit XmlRpcParam(std::int32_t value) : isString(false), number(value) {}
};

using XmlRpcParams = std::vector<XmlRpcParam>;

}  // namespace pelremote
