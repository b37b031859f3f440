#pragma once
// The TinyXML back end of VXMLFile: one document, a current node and a mode.
#include <cstdint>
#include <memory>
#include <string>

#include "IXMLFileIO.h"

class TiXmlDocument;
class TiXmlNode;

namespace VFoundation {

class VXMLFileIOTinyXml : public IXMLFileIO {
 public:
  // Deeper documents are refused on opening, and writing stops there, so that nothing
  // that walks a document recursively can run out of stack.
  static constexpr std::int32_t kMaxDepth = 256;

  VXMLFileIOTinyXml();
  ~VXMLFileIOTinyXml() override;
  VXMLFileIOTinyXml(const VXMLFileIOTinyXml&) = delete;
  VXMLFileIOTinyXml& operator=(const VXMLFileIOTinyXml&) = delete;

  bool OpenForReading(const char* path) override;
  bool OpenFromText(const char* name, const char* text, std::uint32_t length) override;
  bool OpenForWriting(const char* path) override;
  // Prints the document to memory and replaces the file atomically.
  bool SaveAndClose() override;
  bool Close() override;

  bool BeginChildren() override;
  bool EndChildren() override;
  bool FirstChild() override;
  bool NextNode() override;
  bool EnterElement(const char* name) override;
  bool NextElement(const char* name) override;
  bool EnterText() override;
  bool NextText() override;
  bool GoToParent() override;

  bool SetAttribute(const char* name, const char* value) override;
  bool GetAttribute(const char* name, const char*& value) override;
  bool SetText(const char* text) override;
  bool GetText(const char*& text) override;

  std::int32_t GetDepth() override { return m_depth; }
  std::int32_t GetMode() override { return m_mode; }
  bool IsOpen() override { return m_current != nullptr; }
  std::int32_t GetNodeType() override;
  void PrintIndent() override;

 private:
  // Parses a NUL-terminated text into the document; on success the file is open for reading.
  bool ParseText(const char* text);
  // Adds an element or an empty text as the last child of the current node and enters it.
  bool AppendChild(TiXmlNode* child);

  std::unique_ptr<TiXmlDocument> m_document;
  TiXmlNode* m_current = nullptr;
  std::int32_t m_mode = kClosed;
  std::int32_t m_depth = 0;
  bool m_pendingDescent = false;
  std::string m_fileName;
};

}  // namespace VFoundation
