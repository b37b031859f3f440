#pragma once
// The document side of an XML object file: a cursor over one document that is either
// read from a file or text, or built up and saved. VXMLFile drives it.
#include <cstdint>

namespace VFoundation {

class IXMLFileIO {
 public:
  // Modes.
  static constexpr std::int32_t kClosed = 0;
  static constexpr std::int32_t kReading = 1;
  static constexpr std::int32_t kWriting = 2;

  // Node types, numbered as TinyXML numbers them.
  static constexpr std::int32_t kDocumentNode = 0;
  static constexpr std::int32_t kElementNode = 1;
  static constexpr std::int32_t kCommentNode = 2;
  static constexpr std::int32_t kUnknownNode = 3;
  static constexpr std::int32_t kTextNode = 4;
  static constexpr std::int32_t kDeclarationNode = 5;

  virtual ~IXMLFileIO() = default;

  virtual bool OpenForReading(const char* path) = 0;
  // Parses length bytes of text; name stands in for the path.
  virtual bool OpenFromText(const char* name, const char* text, std::uint32_t length) = 0;
  virtual bool OpenForWriting(const char* path) = 0;
  // Writes the document when writing, then closes.
  virtual bool SaveAndClose() = 0;
  virtual bool Close() = 0;

  // After BeginChildren the next NextNode, NextElement or NextText descends to the
  // first matching child instead of moving to a sibling.
  virtual bool BeginChildren() = 0;
  virtual bool EndChildren() = 0;
  virtual bool FirstChild() = 0;
  virtual bool NextNode() = 0;
  // Element names are matched without regard to case; null means any element.
  virtual bool EnterElement(const char* name) = 0;
  virtual bool NextElement(const char* name) = 0;
  virtual bool EnterText() = 0;
  virtual bool NextText() = 0;
  virtual bool GoToParent() = 0;

  virtual bool SetAttribute(const char* name, const char* value) = 0;
  // value points into the document and stays valid until the document changes.
  virtual bool GetAttribute(const char* name, const char*& value) = 0;
  virtual bool SetText(const char* text) = 0;
  virtual bool GetText(const char*& text) = 0;

  virtual std::int32_t GetDepth() = 0;
  virtual std::int32_t GetMode() = 0;
  virtual bool IsOpen() = 0;
  virtual std::int32_t GetNodeType() = 0;
  // Four blanks per level below the first, to standard output.
  virtual void PrintIndent() = 0;
};

}  // namespace VFoundation
