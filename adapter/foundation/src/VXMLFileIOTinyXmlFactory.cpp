/*
 * Makes a new TinyXML backend per call, null when memory runs out.
 */
#include "VXMLFileIOTinyXmlFactory.h"

#include <new>

#include "VXMLFileIOTinyXml.h"

namespace VFoundation {

IXMLFileIO* VXMLFileIOTinyXmlFactory::CreateFileIO() { return new (std::nothrow) VXMLFileIOTinyXml(); }

}  // namespace VFoundation
