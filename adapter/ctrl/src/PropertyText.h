#pragma once
// Shared by the controls' and styles' property dictionaries: the dictionary logs a key it
// does not hold, so optional keys are looked up here without that noise.
#include <cstdint>

namespace VFoundation {
class VColour;
class VDictionary;
class VObject;
class VString;
}  // namespace VFoundation

namespace VCtrl {

// The value under the VString key equal to name; null when absent.
VFoundation::VObject* FindProperty(VFoundation::VDictionary* properties, const char* name);
// The text of a VString value; null when absent or not a string.
const char* FindPropertyText(VFoundation::VDictionary* properties, const char* name);
// Stores a new string value under (a copy of) key.
void PutPropertyText(VFoundation::VDictionary* properties, VFoundation::VString* key, const char* text);
void PutPropertyInt(VFoundation::VDictionary* properties, VFoundation::VString* key, std::int32_t value);
// A copy of the colour (components and name) under name; a present colour value is taken
// back the same way, an absent one leaves the colour as it was.
void PutPropertyColour(VFoundation::VDictionary* properties, const char* name, VFoundation::VColour& colour);
void TakePropertyColour(VFoundation::VDictionary* properties, const char* name, VFoundation::VColour& colour);
// The key strings of a control's dictionary, made on first use.
VFoundation::VString* ControlPropertyKey(std::int32_t index);
void ReleaseControlPropertyKeys();

}  // namespace VCtrl
