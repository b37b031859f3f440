#pragma once
// An XML object file: objects write themselves into it as attributes of the current
// element and as nested "object" elements, and read themselves back the same way.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class IXMLFileIO;
class IXMLFileIOFactory;
class VImage;
struct SRect;

class VXMLFile : public VObject {
 public:
  // The back end comes from the installed factory; without one every operation fails.
  VXMLFile();
  ~VXMLFile() override;
  VXMLFile(const VXMLFile&) = delete;
  VXMLFile& operator=(const VXMLFile&) = delete;

  static VClass* StaticClass();

  // Takes ownership of factory and deletes the one installed before; null uninstalls.
  static void SetFileIOFactory(IXMLFileIOFactory* factory);
  static bool HasFileIOFactory();

  // VObject: a new, unopened file with the same error code.
  VXMLFile* Copy() override;

  // Discards the document.
  virtual bool Close();
  // Each opens the document and then enters its root element of that name.
  virtual bool OpenForReading(const char* path, const char* rootName);
  virtual bool OpenFromText(const char* name, const char* text, std::uint32_t length, const char* rootName);
  virtual bool OpenForWriting(const char* path, const char* rootName);
  // Writes the file when writing, then closes.
  virtual bool SaveAndClose();

  virtual bool BeginChildren();
  virtual bool EndChildren();
  virtual bool FirstChild();
  virtual bool NextNode();
  // Reading: enters the first child elementName whose "name" matches, ignoring case.
  // Writing: adds such an element carrying that name.
  virtual bool FindElementWithName(const char* elementName, const char* name);
  virtual bool EnterElement(const char* name);
  // Reading: moves on to the next sibling elementName whose "name" matches.
  // Writing: as FindElementWithName.
  virtual bool FindNextElementWithName(const char* elementName, const char* name);
  virtual bool NextElement(const char* name);
  virtual bool EnterText();
  virtual bool NextText();
  virtual bool GoToParent();

  // Typed attributes of the current element. A read of an absent or empty attribute
  // leaves value unchanged and gives false.
  virtual bool ReadBool(const char* name, bool& value);
  virtual bool ReadDouble(const char* name, double& value);
  virtual bool ReadFloat(const char* name, float& value);
  virtual bool ReadInt(const char* name, std::int32_t& value);
  virtual bool ReadString(const char* name, VString& value);
  // value points into the document (it may be empty); true when the attribute is there.
  virtual bool ReadCString(const char* name, const char*& value);
  virtual bool WriteBool(const char* name, bool value);
  // Numbers are written so that they read back exactly.
  virtual bool WriteDouble(const char* name, double value);
  virtual bool WriteFloat(const char* name, float value);
  virtual bool WriteInt(const char* name, std::int32_t value);
  virtual bool WriteString(const char* name, const VString& value);
  // A null text is not written.
  virtual bool WriteCString(const char* name, const char* value);

  // The current text node.
  virtual bool GetText(const char*& text);
  virtual bool SetText(const char* text);
  virtual std::int32_t GetDepth();
  virtual std::int32_t GetMode();
  virtual bool IsOpen();
  virtual std::int32_t GetNodeType();

  // Write when writing, else read.
  virtual bool SerializeBool(const char* name, bool* value);
  virtual bool SerializeDouble(const char* name, double* value);
  virtual bool SerializeFloat(const char* name, float* value);
  virtual bool SerializeInt(const char* name, std::int32_t* value);
  virtual bool SerializeString(const char* name, VString* value);

  // One bit group of a flag word as a boolean. Reading sets or clears the mask bits from
  // the value read, or from the default when there is none. Writing skips a value equal
  // to the default.
  virtual bool ReadFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue);
  virtual bool WriteFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue);
  virtual bool SerializeFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue);

  // An image by its file name. Reading replaces (and releases) the image in the slot
  // when the named file loads.
  virtual bool ReadImage(const char* name, VImage** image);
  virtual bool WriteImage(const char* name, VImage* image);
  virtual bool SerializeImage(const char* name, VImage** image);

  // A rectangle in its text form "[x:1 y:2 w:3 h:4]".
  virtual bool ReadRect(const char* name, SRect& rect);
  virtual bool WriteRect(const char* name, const SRect& rect);
  virtual bool SerializeRect(const char* name, SRect* rect);

  // Nested objects: an "object" element with "class", "name" when one is given, and
  // "version" above 1, holding the object's own form. The cursor ends on the parent.
  // Reading takes the first element of the object's class (and name), ignoring case.
  virtual bool ReadObject(const char* name, VObject* object);
  virtual bool WriteObject(const char* name, VObject* object);
  virtual bool SerializeObject(const char* name, VObject* object);
  // A new object (the caller's) from the first "object" element whose class is base or
  // descends from it and whose name matches; null when none. Reading only.
  virtual VObject* ReadNewObjectOfClass(const char* name, VClass* base);

  virtual const char* GetErrorName();
  virtual bool IsReading();
  virtual bool IsWriting();

  std::int32_t GetErrorCode() const { return m_errorCode; }

 private:
  std::int32_t m_errorCode = 0;
  IXMLFileIO* m_fileIO = nullptr;
};

}  // namespace VFoundation
