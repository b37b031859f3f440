/*
 * Keeps an XML document in memory with TinyXML and moves a cursor through it for reading or
 * writing. Opening for reading checks the nesting, parses the whole text and puts the cursor on
 * the document node; writing builds nodes under the cursor and touches the disk only in
 * SaveAndClose. The depth follows each move of the cursor: the document is at 0 and the root
 * element at 1. BeginChildren only notes that a descent is wanted, and the next Next call carries
 * it out. Closing clears the nodes, so text pointers handed out earlier end with it.
 */
#include "VXMLFileIOTinyXml.h"

#include <sys/stat.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "AtomicFileWrite.h"
#include "TextUtilities.h"
#include "xml/tinyxml_nesting.h"

namespace VFoundation {

namespace {

// A null name accepts any element. Comments, text and declarations are not elements, so the
// element searches step over them.
bool NameMatches(const TiXmlNode* node, const char* name) {
  return node->ToElement() && (!name || CompareNoCase(node->Value(), name) == 0);
}

TiXmlNode* FirstElementFrom(TiXmlNode* node, const char* name) {
  for (; node; node = node->NextSibling()) {
    if (NameMatches(node, name)) return node;
  }
  return nullptr;
}

TiXmlNode* FirstTextFrom(TiXmlNode* node) {
  for (; node; node = node->NextSibling()) {
    if (node->ToText()) return node;
  }
  return nullptr;
}

// The whole of a regular file; false for folders, devices and read errors.
bool ReadWholeFile(const char* path, std::string& contents) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  struct stat info {};
  // Asked of the open file and not of the path, so the answer is about the very file being read.
  // On Linux fopen can open a folder for reading, which is why the type is tested.
  bool ok = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    contents.append(buffer, got);
    // A short read means the end or an error, and ferror tells which. A file of exactly 65536
    // bytes fills the buffer once, and the next read of 0 bytes ends the loop.
    if (got < sizeof buffer) {
      ok = !std::ferror(file);
      break;
    }
  }
  std::fclose(file);
  return ok;
}

}  // namespace

VXMLFileIOTinyXml::VXMLFileIOTinyXml() : m_document(new (std::nothrow) TiXmlDocument()) {}

VXMLFileIOTinyXml::~VXMLFileIOTinyXml() = default;

bool VXMLFileIOTinyXml::ParseText(const char* text) {
  // Refused before parsing: the parser itself recurses once per level.
  if (!m_document || !xml::TinyXmlNestingWithin(text, kMaxDepth)) return false;
  m_document->Parse(text);
  // Closing drops whatever was parsed before the error, so no half-read document can be walked.
  if (m_document->Error()) {
    Close();
    return false;
  }
  // The cursor starts on the document itself, so the first EnterElement finds the root.
  m_current = m_document.get();
  m_mode = kReading;
  m_depth = 0;
  m_pendingDescent = false;
  return true;
}

bool VXMLFileIOTinyXml::OpenForReading(const char* path) {
  Close();
  if (!path) return false;
  std::string contents;
  if (!ReadWholeFile(path, contents)) return false;
  // Set after Close, which clears the name.
  m_fileName = path;
  if (ParseText(contents.c_str())) return true;
  Close();
  return false;
}

bool VXMLFileIOTinyXml::OpenFromText(const char* name, const char* text, std::uint32_t length) {
  Close();
  if (!text) return false;
  // The parser wants a terminated text; the caller's need not be.
  std::string copy(text, length);
  m_fileName = name ? name : "";
  if (ParseText(copy.c_str())) return true;
  Close();
  return false;
}

// The file is neither created nor checked here, so an unusable path shows only as a failed
// SaveAndClose.
bool VXMLFileIOTinyXml::OpenForWriting(const char* path) {
  Close();
  if (!path || !m_document) return false;
  m_fileName = path;
  m_current = m_document.get();
  m_mode = kWriting;
  m_pendingDescent = false;
  return true;
}

bool VXMLFileIOTinyXml::SaveAndClose() {
  bool result = true;
  if (m_mode == kWriting && m_document) {
    TiXmlPrinter printer;
    // The document is printed to memory first and written in one go. This must come before Close,
    // which clears both the nodes and the file name.
    result = m_document->Accept(&printer) && WriteFileAtomically(m_fileName.c_str(), printer.CStr(), printer.Size());
  }
  // Closes even when saving failed, so the content cannot be saved a second time. In any other
  // mode nothing is written and the result is true.
  Close();
  return result;
}

bool VXMLFileIOTinyXml::Close() {
  m_fileName.clear();
  m_mode = kClosed;
  if (m_document) {
    m_document->Clear();
    m_document->ClearError();
  }
  // The node it pointed to was deleted by Clear, unless it was the document itself.
  m_current = nullptr;
  m_depth = 0;
  m_pendingDescent = false;
  return true;
}

// The cursor does not move yet, so an element without children needs no special case in the
// caller's loop.
bool VXMLFileIOTinyXml::BeginChildren() {
  m_pendingDescent = true;
  return true;
}

bool VXMLFileIOTinyXml::EndChildren() {
  if (m_pendingDescent) {
    // No child was visited, so there is nothing to climb out of.
    m_pendingDescent = false;
    return true;
  }
  return GoToParent();
}

bool VXMLFileIOTinyXml::FirstChild() {
  if (!m_current) return false;
  TiXmlNode* child = m_current->FirstChild();
  if (!child) return false;
  m_current = child;
  ++m_depth;
  return true;
}

bool VXMLFileIOTinyXml::NextNode() {
  if (m_pendingDescent) {
    // When there is no child the descent stays pending, which tells EndChildren that the cursor
    // never left the parent.
    if (!FirstChild()) return false;
    m_pendingDescent = false;
    return true;
  }
  if (!m_current) return false;
  TiXmlNode* next = m_current->NextSibling();
  if (!next) return false;
  m_current = next;
  return true;
}

// Takes ownership of the child: it is either linked into the document or deleted, so callers need
// not clean up. A null from a failed allocation is refused here as well.
bool VXMLFileIOTinyXml::AppendChild(TiXmlNode* child) {
  if (!child) return false;
  // Only the document and elements hold children; the depth cap stops runaway writers.
  if (!m_current || (!m_current->ToElement() && !m_current->ToDocument()) || m_depth >= kMaxDepth) {
    delete child;
    return false;
  }
  // LinkEndChild adopts the node itself, where InsertEndChild would add a copy.
  TiXmlNode* linked = m_current->LinkEndChild(child);
  if (!linked) return false;
  m_current = linked;
  ++m_depth;
  return true;
}

// Writing appends a new element and needs a name. Reading enters the first matching child, and a
// miss leaves the cursor and depth unchanged.
bool VXMLFileIOTinyXml::EnterElement(const char* name) {
  if (!m_current) return false;
  if (m_mode == kWriting) return name && AppendChild(new (std::nothrow) TiXmlElement(name));
  TiXmlNode* child = FirstElementFrom(m_current->FirstChild(), name);
  if (!child) return false;
  m_current = child;
  ++m_depth;
  return true;
}

bool VXMLFileIOTinyXml::NextElement(const char* name) {
  if (m_pendingDescent) {
    if (!EnterElement(name)) return false;
    m_pendingDescent = false;
    return true;
  }
  if (!m_current) return false;
  // A new sibling is made by climbing to the parent and appending there, so the depth is the same
  // afterwards.
  if (m_mode == kWriting) return name && GoToParent() && EnterElement(name);
  TiXmlNode* next = FirstElementFrom(m_current->NextSibling(), name);
  if (!next) return false;
  m_current = next;
  return true;
}

bool VXMLFileIOTinyXml::EnterText() {
  if (!m_current) return false;
  // The text node starts out empty; SetText fills it while the cursor is on it.
  if (m_mode == kWriting) return AppendChild(new (std::nothrow) TiXmlText(""));
  TiXmlNode* child = FirstTextFrom(m_current->FirstChild());
  if (!child) return false;
  m_current = child;
  ++m_depth;
  return true;
}

bool VXMLFileIOTinyXml::NextText() {
  if (m_pendingDescent) {
    if (!EnterText()) return false;
    m_pendingDescent = false;
    return true;
  }
  if (!m_current) return false;
  if (m_mode == kWriting) return GoToParent() && EnterText();
  TiXmlNode* next = FirstTextFrom(m_current->NextSibling());
  if (!next) return false;
  m_current = next;
  return true;
}

bool VXMLFileIOTinyXml::GoToParent() {
  // The document node has no parent, so climbing stops there and the depth does not fall below 0.
  if (!m_current || !m_current->Parent()) return false;
  m_current = m_current->Parent();
  --m_depth;
  return true;
}

bool VXMLFileIOTinyXml::SetAttribute(const char* name, const char* value) {
  TiXmlElement* element = m_current ? m_current->ToElement() : nullptr;
  if (!element || !name || !value) return false;
  element->SetAttribute(name, value);
  return true;
}

// The pointer leads into the element's own storage and lasts until the attribute is changed or the
// document is cleared.
bool VXMLFileIOTinyXml::GetAttribute(const char* name, const char*& value) {
  TiXmlElement* element = m_current ? m_current->ToElement() : nullptr;
  value = nullptr;
  if (!element || !name) return false;
  value = element->Attribute(name);
  return value != nullptr;
}

bool VXMLFileIOTinyXml::SetText(const char* text) {
  TiXmlText* node = m_current ? m_current->ToText() : nullptr;
  if (!node || !text) return false;
  node->SetValue(text);
  // A CDATA section keeps blanks and line breaks exactly, which a plain text node
  // would condense on reading; it cannot hold its own terminator.
  node->SetCDATA(std::strstr(text, "]]>") == nullptr);
  return true;
}

bool VXMLFileIOTinyXml::GetText(const char*& text) {
  TiXmlText* node = m_current ? m_current->ToText() : nullptr;
  text = nullptr;
  if (!node) return false;
  text = node->Value();
  return true;
}

std::int32_t VXMLFileIOTinyXml::GetNodeType() {
  if (!m_current) return kUnknownNode;
  switch (m_current->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
      return kDocumentNode;
    case TiXmlNode::TINYXML_ELEMENT:
      return kElementNode;
    case TiXmlNode::TINYXML_COMMENT:
      return kCommentNode;
    case TiXmlNode::TINYXML_TEXT:
      return kTextNode;
    case TiXmlNode::TINYXML_DECLARATION:
      return kDeclarationNode;
    default:
      return kUnknownNode;
  }
}

void VXMLFileIOTinyXml::PrintIndent() {
  // Four blanks for each level below the root: depth 3 prints eight, depths 0 and 1 print none.
  for (std::int32_t level = 1; level < m_depth; ++level) std::fputs("    ", stdout);
}

}  // namespace VFoundation
