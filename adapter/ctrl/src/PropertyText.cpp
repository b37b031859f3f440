/*
 * Finds, stores and converts the values of property dictionaries, and moves colours in and out of
 * XML files. Lookups go through FindProperty, which scans the keys by their text; a value of
 * another type than the one asked for counts as absent. The storing functions make a fresh object,
 * hand it to the dictionary and give up their own reference. The control key strings sit in a
 * shared table that fills on demand until ReleaseControlPropertyKeys empties it.
 */
#include "PropertyText.h"

#include <iterator>

#include "VColour.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

constexpr const char* kControlKeys[] = {"id",     "name",    "x",     "y",    "width",
                                        "height", "Z Order", "value", "text", "styleName"};
// Runs parallel to kControlKeys: slot 6 belongs to "Z Order". A null slot is one not made yet; a
// filled one holds a reference.
VFoundation::VString* g_keys[std::size(kControlKeys)] = {};

}  // namespace

VFoundation::VObject* FindProperty(VFoundation::VDictionary* properties, const char* name) {
  if (!properties) return nullptr;
  for (std::int32_t i = 0; i < properties->Count(); ++i) {
    auto* key = dynamic_cast<VFoundation::VString*>(properties->KeyAtIndex(i));
    if (key && key->IsEqualToCString(name)) return properties->ObjectAtIndex(i);
  }
  return nullptr;
}

const char* FindPropertyText(VFoundation::VDictionary* properties, const char* name) {
  auto* text = dynamic_cast<VFoundation::VString*>(FindProperty(properties, name));
  return text ? text->CString() : nullptr;
}

void PutPropertyText(VFoundation::VDictionary* properties, VFoundation::VString* key, const char* text) {
  auto* value = new VFoundation::VString();
  value->SetString(text ? text : "");
  properties->SetObjectForKey(value, key);
  value->Release();
}

void PutPropertyInt(VFoundation::VDictionary* properties, VFoundation::VString* key, std::int32_t value) {
  VFoundation::VString text;
  text.Format("%i", value);
  PutPropertyText(properties, key, text.CString());
}

// The index is not checked, so it must be 0 to 9.
VFoundation::VString* ControlPropertyKey(std::int32_t index) {
  if (!g_keys[index]) {
    g_keys[index] = new VFoundation::VString();
    g_keys[index]->SetString(kControlKeys[index]);
  }
  return g_keys[index];
}

void ReleaseControlPropertyKeys() {
  for (auto*& key : g_keys) {
    if (key) key->Release();
    // Back to null, so a later ControlPropertyKey makes the string again and a second release does
    // nothing.
    key = nullptr;
  }
}

void PutPropertyColour(VFoundation::VDictionary* properties, const char* name, const VFoundation::VColour& colour) {
  VFoundation::VString key;
  key.SetString(name);
  auto* copy = new VFoundation::VColour(colour);
  properties->SetObjectForKey(copy, &key);
  copy->Release();
}

void TakePropertyColour(VFoundation::VDictionary* properties, const char* name, VFoundation::VColour& colour) {
  if (auto* given = dynamic_cast<VFoundation::VColour*>(FindProperty(properties, name))) colour = *given;
}

void PutPropertyImageName(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage* image) {
  VFoundation::VString key;
  key.SetString(name);
  PutPropertyText(properties, &key, image ? image->GetName()->CString() : "");
}

VFoundation::VImage* LoadPropertyImage(VFoundation::VDictionary* properties, const char* name) {
  const char* file = FindPropertyText(properties, name);
  // An empty name is what PutPropertyImageName stores for no image, so it reads back as null
  // without a load being tried.
  return file && file[0] != '\0' ? VFoundation::VImage::ImageFromFile(file) : nullptr;
}

void ReplacePropertyImage(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage*& slot) {
  VFoundation::VImage* loaded = LoadPropertyImage(properties, name);
  ReplaceRetained(slot, loaded);
  // The slot has retained the image by now, so the loader's reference goes and the slot's is left.
  if (loaded) loaded->Release();
}

void ReplacePresentPropertyImage(VFoundation::VDictionary* properties, const char* name, VFoundation::VImage*& slot) {
  // A key that is present but empty still gets through and clears the slot.
  if (FindProperty(properties, name)) ReplacePropertyImage(properties, name, slot);
}

bool SerializeColour(VFoundation::VXMLFile& file, const char* name, VFoundation::VColour& colour,
                     const VFoundation::VColour* skip) {
  if (file.IsWriting()) {
    if (skip && colour.IsEqual(const_cast<VFoundation::VColour*>(skip))) return false;
    return file.WriteObject(name, &colour);
  }
  return file.ReadObject(name, &colour);
}

}  // namespace VCtrl
