#pragma once
// The factory that VFoundation::InitializeLibrary installs: TinyXML documents.
#include "IXMLFileIOFactory.h"

namespace VFoundation {

class VXMLFileIOTinyXmlFactory : public IXMLFileIOFactory {
 public:
  IXMLFileIO* CreateFileIO() override;
};

}  // namespace VFoundation
