#pragma once
// Makes the document back end of every new VXMLFile.
#include "IXMLFileIO.h"

namespace VFoundation {

class IXMLFileIOFactory {
 public:
  virtual ~IXMLFileIOFactory() = default;
  // A new back end the caller owns; null when memory is short.
  virtual IXMLFileIO* CreateFileIO() = 0;
};

}  // namespace VFoundation
