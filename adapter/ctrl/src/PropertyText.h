#pragma once
// Shared by the controls' and styles' property dictionaries: the dictionary logs a key it
// does not hold, so optional keys are looked up here without that noise.
#include <cstdint>

namespace VFoundation {
class VColour;
class VDictionary;
class VImage;
class VObject;
class VString;
class VXMLFile;
}  // namespace VFoundation

namespace VCtrl {

// The value under the VString key equal to name; null when absent.
VFoundation::VObject* FindProperty(VFoundation::VDictionary* properties, const char* name);
// The text of a VString value; null when absent or not a string.
const char* FindPropertyText(VFoundation::VDictionary* properties, const char* name);
// Stores a new string value under (a copy of) key.
void PutPropertyText(VFoundation::VDictionary* properties, VFoundation::VString* key, const char* text);
void PutPropertyInt(VFoundation::VDictionary* properties, VFoundation::VString* key, std::int32_t value);
// The key strings of a control's dictionary, made on first use.
VFoundation::VString* ControlPropertyKey(std::int32_t index);
void ReleaseControlPropertyKeys();

// Styles' colours and images. A colour is stored as a copy (components and name); taking
// one copies both when the key is present, and leaves the colour as it was otherwise.
void PutPropertyColour(VFoundation::VDictionary* properties, const char* name, const VFoundation::VColour& colour);
void TakePropertyColour(VFoundation::VDictionary* properties, const char* name, VFoundation::VColour& colour);
// The image's file name, empty without an image.
void PutPropertyImageName(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage* image);
// The image of the file the key names, loaded afresh (the caller's); null when the key is
// absent or the file does not load.
VFoundation::VImage* LoadPropertyImage(VFoundation::VDictionary* properties, const char* name);
// The slot takes that image, or none when the key is absent or the file does not load.
void ReplacePropertyImage(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage*& slot);
// The same when the key is present; an absent key keeps the slot's image.
void ReplacePresentPropertyImage(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage*& slot);

// Writing: the colour as a named object, skipped when it equals `skip`. Reading: the
// named colour object. Answers whether it was written or found.
bool SerializeColour(VFoundation::VXMLFile& file, const char* name, VFoundation::VColour& colour,
                     const VFoundation::VColour* skip = nullptr);

// Retains the new object and releases the old one, unless they are the same.
template <class T>
void ReplaceRetained(T*& slot, T* object) {
  if (slot == object) return;
  if (object) object->Retain();
  if (slot) slot->Release();
  slot = object;
}

}  // namespace VCtrl
