/*
 * Stores typed values, flags, images, rectangles and whole objects as attributes and elements of
 * an XML document. Navigation is forwarded to a backend made by the registered factory; that
 * backend owns the document and its cursor, so every call here acts on the current node. Typed
 * values are turned into text or back and pass through WriteCString and ReadCString. The Serialize
 * functions choose the direction from the current mode, which lets one SerializeAsXML of an object
 * serve both loading and saving. A factory has to be set before a file is constructed, and a file
 * has to be opened before values are moved.
 */
#include "VXMLFile.h"

#include <cctype>
#include <charconv>
#include <mutex>
#include <new>
#include <system_error>

#include "IXMLFileIO.h"
#include "IXMLFileIOFactory.h"
#include "NumberParsing.h"
#include "SRect.h"
#include "TextUtilities.h"
#include "VImage.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_xmlFileRecord{nullptr};

// Guards g_factory both while it is swapped and while a constructor calls CreateFileIO on it, so a
// factory cannot be deleted in the middle of that call.
std::mutex g_factoryLock;
// Owned here: SetFileIOFactory deletes the factory it replaces. Null means that new files get no
// backend.
IXMLFileIOFactory* g_factory = nullptr;

VObject* MakeFile(VClass*) { return new (std::nothrow) VXMLFile(); }

constexpr const char* kObjectElement = "object";

// Shortest texts that read back to the same number.
template <typename Number>
bool WriteNumber(VXMLFile& file, const char* name, Number value) {
  char text[64];
  // to_chars writes no terminator, so one byte of the buffer is held back for it.
  auto [end, error] = std::to_chars(text, text + sizeof text - 1, value);
  if (error != std::errc()) return false;
  *end = '\0';
  return file.WriteCString(name, text);
}

// A float read as a float, so that the shortest text written for it gives it back
// exactly; anything from_chars does not take is read as atof would.
float ParseFloat(const char* text) {
  // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first: "
  // +1.5" is parsed from the "1".
  const char* start = text;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  if (*start == '+') ++start;
  float value = 0.0f;
  const char* end = start + std::char_traits<char>::length(start);
  auto [stop, error] = std::from_chars(start, end, value);
  // from_chars would read "0x10" as 0 and stop at the x, so a hexadecimal prefix goes to
  // ParseDouble instead. So does a value outside the range of a float, such as "1e50", which
  // from_chars reports as an error.
  if (error == std::errc() && stop != start && (*start != '0' || (start[1] != 'x' && start[1] != 'X'))) {
    return value;
  }
  return static_cast<float>(ParseDouble(text));
}

}  // namespace

VClass* VXMLFile::StaticClass() {
  return VClass::Obtain(g_xmlFileRecord,
                        {"VXMLFile", &VObject::StaticClass, &MakeFile, nullptr, nullptr, sizeof(VXMLFile)});
}

// Takes ownership of the factory. Null is accepted and leaves later files without a backend; files
// already constructed keep the one they have.
void VXMLFile::SetFileIOFactory(IXMLFileIOFactory* factory) {
  IXMLFileIOFactory* previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    previous = g_factory;
    g_factory = factory;
  }
  // Deleted after the lock is released, so the factory's destructor does not run while other
  // threads wait for the lock.
  delete previous;
}

bool VXMLFile::HasFileIOFactory() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  return g_factory != nullptr;
}

// The backend is chosen once, here. A factory set later does not reach a file that already exists.
VXMLFile::VXMLFile() : VObject(VXMLFile::StaticClass()) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  if (g_factory) m_fileIO = g_factory->CreateFileIO();
}

VXMLFile::~VXMLFile() { delete m_fileIO; }

// The copy gets a fresh backend from the current factory and takes over only the error code, not
// the open document or the cursor. Null when memory runs out.
VXMLFile* VXMLFile::Copy() {
  auto* copy = new (std::nothrow) VXMLFile();
  if (copy) copy->m_errorCode = m_errorCode;
  return copy;
}

bool VXMLFile::Close() { return m_fileIO && m_fileIO->Close(); }

// Succeeds only when the root element is entered as well, so the caller starts on the root and not
// on the document above it.
bool VXMLFile::OpenForReading(const char* path, const char* rootName) {
  return m_fileIO && m_fileIO->OpenForReading(path) && EnterElement(rootName);
}

bool VXMLFile::OpenFromText(const char* name, const char* text, std::uint32_t length, const char* rootName) {
  return m_fileIO && m_fileIO->OpenFromText(name, text, length) && EnterElement(rootName);
}

// The root element is created at once, which makes it the parent of whatever the caller enters
// next.
bool VXMLFile::OpenForWriting(const char* path, const char* rootName) {
  return m_fileIO && m_fileIO->OpenForWriting(path) && EnterElement(rootName);
}

bool VXMLFile::SaveAndClose() {
  if (!m_fileIO) return false;
  // Leaves the root that OpenForWriting entered. The result does not matter, since saving covers
  // the whole document wherever the cursor stands.
  m_fileIO->GoToParent();
  return m_fileIO->SaveAndClose();
}

// BeginChildren, a loop over one of the Next functions, then EndChildren is the usual walk over
// children. The first Next call goes down a level and the later ones move sideways.
bool VXMLFile::BeginChildren() { return m_fileIO && m_fileIO->BeginChildren(); }
bool VXMLFile::EndChildren() { return m_fileIO && m_fileIO->EndChildren(); }
bool VXMLFile::FirstChild() { return m_fileIO && m_fileIO->FirstChild(); }
bool VXMLFile::NextNode() { return m_fileIO && m_fileIO->NextNode(); }
bool VXMLFile::EnterElement(const char* name) { return m_fileIO && m_fileIO->EnterElement(name); }
bool VXMLFile::NextElement(const char* name) { return m_fileIO && m_fileIO->NextElement(name); }
bool VXMLFile::EnterText() { return m_fileIO && m_fileIO->EnterText(); }
bool VXMLFile::NextText() { return m_fileIO && m_fileIO->NextText(); }
bool VXMLFile::GoToParent() { return m_fileIO && m_fileIO->GoToParent(); }

// When writing, this creates the element and gives it the name. When reading, it looks through the
// children of the current element and stays on the match; if there is none it climbs back, so the
// cursor ends where it began.
bool VXMLFile::FindElementWithName(const char* elementName, const char* name) {
  if (IsWriting()) {
    if (!EnterElement(elementName)) return false;
    WriteCString("name", name);
    return true;
  }
  if (!EnterElement(elementName)) return false;
  do {
    const char* found = nullptr;
    // A null name matches nothing, and an element without a name attribute is passed over.
    if (ReadCString("name", found) && name && CompareNoCase(found, name) == 0) return true;
  } while (NextElement(elementName));
  GoToParent();
  return false;
}

bool VXMLFile::FindNextElementWithName(const char* elementName, const char* name) {
  if (IsWriting()) return FindElementWithName(elementName, name);
  // The search starts after the current element, or at the first child directly after
  // BeginChildren. A miss leaves the cursor at this level instead of climbing, unlike
  // FindElementWithName.
  while (NextElement(elementName)) {
    const char* found = nullptr;
    if (ReadCString("name", found) && name && CompareNoCase(found, name) == 0) return true;
  }
  return false;
}

bool VXMLFile::ReadBool(const char* name, bool& value) {
  const char* text = nullptr;
  // A missing or empty attribute leaves the value untouched, so a caller can put its default there
  // beforehand. The other typed readers below keep to the same rule.
  if (!ReadCString(name, text) || !*text) return false;
  // Other non-empty text counts as a false that was read: "no" and "1" both store false and return
  // true.
  value = CompareNoCase(text, "yes") == 0 || CompareNoCase(text, "true") == 0;
  return true;
}

bool VXMLFile::ReadDouble(const char* name, double& value) {
  const char* text = nullptr;
  if (!ReadCString(name, text) || !*text) return false;
  value = ParseDouble(text);
  return true;
}

bool VXMLFile::ReadFloat(const char* name, float& value) {
  const char* text = nullptr;
  if (!ReadCString(name, text) || !*text) return false;
  // Parsed as a float directly, because going through double first could round twice.
  value = ParseFloat(text);
  return true;
}

bool VXMLFile::ReadInt(const char* name, std::int32_t& value) {
  const char* text = nullptr;
  if (!ReadCString(name, text) || !*text) return false;
  value = ParseInt(text);
  return true;
}

bool VXMLFile::ReadString(const char* name, VString& value) {
  const char* text = nullptr;
  if (!ReadCString(name, text) || !*text) return false;
  value.SetString(text);
  return true;
}

// The text is borrowed from the backend's document, so copy it if it must outlive a change to the
// attribute or the closing of the file. On failure the caller's pointer is left as it was.
bool VXMLFile::ReadCString(const char* name, const char*& value) {
  if (!name || !IsOpen()) return false;
  const char* text = nullptr;
  if (!m_fileIO->GetAttribute(name, text) || !text) return false;
  value = text;
  return true;
}

bool VXMLFile::WriteBool(const char* name, bool value) { return WriteCString(name, value ? "true" : "false"); }
bool VXMLFile::WriteDouble(const char* name, double value) { return WriteNumber(*this, name, value); }
// Kept as a float for the shortest text: 0.1f is written as "0.1", while the same value widened to
// double would need "0.10000000149011612".
bool VXMLFile::WriteFloat(const char* name, float value) { return WriteNumber(*this, name, value); }
bool VXMLFile::WriteInt(const char* name, std::int32_t value) { return WriteNumber(*this, name, value); }
bool VXMLFile::WriteString(const char* name, const VString& value) { return WriteCString(name, value.CString()); }

bool VXMLFile::WriteCString(const char* name, const char* value) {
  if (!name || !value || !IsOpen()) return false;
  return m_fileIO->SetAttribute(name, value);
}

bool VXMLFile::GetText(const char*& text) { return m_fileIO && m_fileIO->GetText(text); }
bool VXMLFile::SetText(const char* text) { return m_fileIO && m_fileIO->SetText(text); }
std::int32_t VXMLFile::GetDepth() { return m_fileIO ? m_fileIO->GetDepth() : 0; }
std::int32_t VXMLFile::GetMode() { return m_fileIO ? m_fileIO->GetMode() : IXMLFileIO::kClosed; }
bool VXMLFile::IsOpen() { return m_fileIO && m_fileIO->IsOpen(); }
std::int32_t VXMLFile::GetNodeType() { return m_fileIO ? m_fileIO->GetNodeType() : IXMLFileIO::kUnknownNode; }

// Reading is the branch for any mode other than writing. On a closed file it fails in ReadCString,
// and the value stays as it was.
bool VXMLFile::SerializeBool(const char* name, bool* value) {
  if (!value) return false;
  return IsWriting() ? WriteBool(name, *value) : ReadBool(name, *value);
}

bool VXMLFile::SerializeDouble(const char* name, double* value) {
  if (!value) return false;
  return IsWriting() ? WriteDouble(name, *value) : ReadDouble(name, *value);
}

bool VXMLFile::SerializeFloat(const char* name, float* value) {
  if (!value) return false;
  return IsWriting() ? WriteFloat(name, *value) : ReadFloat(name, *value);
}

bool VXMLFile::SerializeInt(const char* name, std::int32_t* value) {
  if (!value) return false;
  return IsWriting() ? WriteInt(name, *value) : ReadInt(name, *value);
}

bool VXMLFile::SerializeString(const char* name, VString* value) {
  if (!value) return false;
  return IsWriting() ? WriteString(name, *value) : ReadString(name, *value);
}

// The bits are set or cleared even when the attribute is missing; the result only tells whether it
// was there. With flags 0x1, mask 0x4, a default of true and no attribute, flags becomes 0x5 and
// the result is false.
bool VXMLFile::ReadFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue) {
  if (!flags) return false;
  bool value = false;
  bool read = ReadBool(name, value);
  if (read ? value : defaultValue) {
    *flags |= mask;
  } else {
    *flags &= ~mask;
  }
  return read;
}

bool VXMLFile::WriteFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue) {
  if (!flags) return false;
  // With a mask of several bits, one set bit is enough for true; reading that back sets all bits
  // of the mask.
  bool value = (*flags & mask) > 0;
  // A flag at its default is not written, and that counts as success. ReadFlag must be given the
  // same default, or the flag comes back inverted.
  if (value == defaultValue) return true;
  return WriteBool(name, value);
}

bool VXMLFile::SerializeFlag(const char* name, std::uint32_t* flags, std::uint32_t mask, bool defaultValue) {
  return IsWriting() ? WriteFlag(name, flags, mask, defaultValue) : ReadFlag(name, flags, mask, defaultValue);
}

bool VXMLFile::ReadImage(const char* name, VImage** image) {
  const char* fileName = nullptr;
  if (!image || !ReadCString(name, fileName)) return false;
  // The old image is released only once the new one has loaded, so a failed load leaves the caller
  // with the image it had.
  if (VImage* loaded = VImage::ImageFromFile(fileName)) {
    if (*image) (*image)->Release();
    *image = loaded;
  }
  return true;
}

// Only the image's name is stored, not its pixels; ReadImage passes that name to ImageFromFile.
bool VXMLFile::WriteImage(const char* name, VImage* image) {
  if (!image) return false;
  return WriteString(name, *image->GetName());
}

bool VXMLFile::SerializeImage(const char* name, VImage** image) {
  if (!image) return false;
  return IsWriting() ? WriteImage(name, *image) : ReadImage(name, image);
}

bool VXMLFile::ReadRect(const char* name, SRect& rect) {
  const char* text = nullptr;
  if (!ReadCString(name, text)) return false;
  return rect.FromText(text);
}

bool VXMLFile::WriteRect(const char* name, const SRect& rect) {
  char text[64];
  if (!rect.ToText(text, sizeof text)) return false;
  return WriteCString(name, text);
}

bool VXMLFile::SerializeRect(const char* name, SRect* rect) {
  if (!rect) return false;
  return IsWriting() ? WriteRect(name, *rect) : ReadRect(name, *rect);
}

// Adds an object element under the current one, writes the class and the optional name, then lets
// the object add its own data. The class attribute is what the readers use to find the element
// again.
bool VXMLFile::WriteObject(const char* name, VObject* object) {
  if (!object || !IsWriting()) return false;
  // Remembered before the descent, so the climb at the end is measured against the caller's level
  // and not against what the object did.
  const std::int32_t depth = GetDepth();
  if (!EnterElement(kObjectElement)) return false;
  WriteCString("class", object->GetClassName());
  if (name) WriteCString("name", name);
  VClass* record = object->GetClass();
  // An element without a version attribute stands for version 1.
  if (record && record->GetVersion() > 1) WriteInt("version", record->GetVersion());
  object->SerializeAsXML(*this);
  // Back to the parent even when the object left the cursor below its own element.
  while (GetDepth() > depth && GoToParent()) {
  }
  return true;
}

// Fills an existing object from the first child element whose class matches and, when a name is
// given, whose name matches too. A null name accepts the first element of the class.
bool VXMLFile::ReadObject(const char* name, VObject* object) {
  if (!object || !IsReading()) return false;
  const std::int32_t depth = GetDepth();
  if (!EnterElement(kObjectElement)) return false;
  bool read = false;
  do {
    std::int32_t version = 1;
    ReadInt("version", version);
    const char* className = nullptr;
    // In a do loop, continue goes on to the condition, so a mismatch moves to the next sibling and
    // does not test the same element again.
    if (!ReadCString("class", className) || CompareNoCase(className, object->GetClassName()) != 0) continue;
    const char* objectName = nullptr;
    if (name && (!ReadCString("name", objectName) || CompareNoCase(objectName, name) != 0)) continue;
    object->SerializeAsXML(*this);
    read = true;
    break;
  } while (NextElement(kObjectElement));
  // Undoes the descent whether or not a match was found. If the caller was at depth 1 and the
  // object stopped at depth 4, this climbs three times. A failing GoToParent also ends the loop,
  // so it cannot spin.
  while (GetDepth() > depth && GoToParent()) {
  }
  return read;
}

bool VXMLFile::SerializeObject(const char* name, VObject* object) {
  return IsWriting() ? WriteObject(name, object) : ReadObject(name, object);
}

// Unlike ReadObject, this creates the object: the class attribute is looked up in the class
// registry and its factory makes the instance. Null means that no child element fitted or that no
// instance could be made.
VObject* VXMLFile::ReadNewObjectOfClass(const char* name, VClass* base) {
  if (!IsReading()) return nullptr;
  const std::int32_t depth = GetDepth();
  if (!EnterElement(kObjectElement)) return nullptr;
  VObject* object = nullptr;
  do {
    const char* className = nullptr;
    ReadCString("class", className);
    VClass* record = VClass::FindClass(className);
    // Checked before anything is created, so a file cannot make the caller receive an object of an
    // unrelated class.
    if (!record || !base || !record->IsSubclassOf(base) || !record->GetFactory()) continue;
    const char* objectName = nullptr;
    if (name && (!ReadCString("name", objectName) || CompareNoCase(objectName, name) != 0)) continue;
    // Created only after the name matched too, so skipped elements cost no instance that would
    // have to be released.
    object = record->CreateInstance();
    if (!object) continue;
    object->SerializeAsXML(*this);
    break;
  } while (NextElement(kObjectElement));
  while (GetDepth() > depth && GoToParent()) {
  }
  return object;
}

const char* VXMLFile::GetErrorName() {
  switch (m_errorCode) {
    case 0:
      return "None";
    case 1:
      return "XML lib disabled";
    case 2:
      return "XML lib init failed";
    case 3:
      return "Bad mode";
    case 4:
      return "Parsing failure";
    default:
      return "Unknown";
  }
}

// Both tests are false when no document is open or there is no backend.
bool VXMLFile::IsReading() { return GetMode() == IXMLFileIO::kReading; }
bool VXMLFile::IsWriting() { return GetMode() == IXMLFileIO::kWriting; }

}  // namespace VFoundation
