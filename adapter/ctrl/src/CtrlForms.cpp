// The two generic descriptions of a control: its property dictionary and its XML form.

#include "AlertMessage.h"
#include "Ctrl.h"
#include "CtrlClassView.h"
#include "NumberParsing.h"
#include "PropertyText.h"
#include "SRect.h"
#include "VDictionary.h"
#include "VLog.h"
#include "VRect.h"
#include "VXMLFile.h"

namespace VCtrl {

using VFoundation::VDictionary;
using VFoundation::VXMLFile;

namespace {

// Each value is handed to ControlPropertyKey to pick a dictionary key, so inserting or reordering
// entries changes which key the later ones select.
enum PropertyKey : std::int32_t {
  kKeyId,
  kKeyName,
  kKeyX,
  kKeyY,
  kKeyWidth,
  kKeyHeight,
  kKeyDepth,
  kKeyValue,
  kKeyText,
  kKeyStyleName,
};

const char* KeyName(PropertyKey key) { return ControlPropertyKey(key)->CString(); }

// A missing key leaves the number as it was.
void ReadNumber(VDictionary* properties, PropertyKey key, std::int32_t& value) {
  if (const char* text = FindPropertyText(properties, KeyName(key))) value = VFoundation::ParseInt(text);
}

}  // namespace

// Builds a new dictionary on each call, and the reference from its creation passes to the caller.
// Numbers go in through PutPropertyInt, the rest as text.
VDictionary* Ctrl::GetProperties() {
  auto* properties = new VDictionary();
  PutPropertyInt(properties, ControlPropertyKey(kKeyId), m_id);
  PutPropertyText(properties, ControlPropertyKey(kKeyName), GetName()->CString());
  PutPropertyInt(properties, ControlPropertyKey(kKeyX), m_position.x);
  PutPropertyInt(properties, ControlPropertyKey(kKeyY), m_position.y);
  PutPropertyInt(properties, ControlPropertyKey(kKeyWidth), m_size.width);
  PutPropertyInt(properties, ControlPropertyKey(kKeyHeight), m_size.height);
  PutPropertyInt(properties, ControlPropertyKey(kKeyDepth), m_depth);
  PutPropertyText(properties, ControlPropertyKey(kKeyValue), GetStringValue());
  PutPropertyText(properties, ControlPropertyKey(kKeyText), GetText().CString());
  PutPropertyText(properties, ControlPropertyKey(kKeyStyleName), m_style ? m_style->GetName()->CString() : "");
  return properties;
}

// Applies a possibly partial dictionary: each number starts from the present state, so keys that
// are missing change nothing.
void Ctrl::SetProperties(VDictionary* properties) {
  if (!properties) return;
  std::int32_t id = m_id;
  ReadNumber(properties, kKeyId, id);
  // Read at 32 bits so that the clamp sees the whole number before the cast: 0 and -5 become 1,
  // and 70000 becomes kDepthHighest instead of wrapping.
  std::int32_t depth = m_depth;
  ReadNumber(properties, kKeyDepth, depth);
  // Depths are 16-bit; out-of-range texts are held to the highest.
  m_depth = static_cast<std::int16_t>(depth <= 0 ? 1 : (depth > kDepthHighest ? kDepthHighest : depth));
  if (const char* name = FindPropertyText(properties, KeyName(kKeyName))) SetName(name);
  if (const char* styleName = FindPropertyText(properties, KeyName(kKeyStyleName)); styleName && m_style)
    m_style->SetName(styleName);
  if (const char* text = FindPropertyText(properties, KeyName(kKeyText))) SetText(text);
  // Starting from the current frame lets a dictionary that holds only x move the control without
  // resizing it.
  SRect rect = GetFrame();
  ReadNumber(properties, kKeyX, rect.origin.x);
  ReadNumber(properties, kKeyY, rect.origin.y);
  ReadNumber(properties, kKeyWidth, rect.size.width);
  ReadNumber(properties, kKeyHeight, rect.size.height);
  // Id and frame take effect together here, with the parent and listener unchanged.
  Create(id, rect, m_parent, m_listener);
}

// Works in both directions, chosen by the mode of the file. Writing nests each child as an object
// under its own name; reading walks those nested objects and picks the treatment by their class.
// Exceptions are caught and reported here, and the result is true even then.
bool Ctrl::SerializeAsXML(VXMLFile& file) {
  if (file.IsWriting()) {
    try {
      VObject::SerializeAsXML(file);
      if (m_style) file.WriteString("style", *m_style->GetName());
      // An unnamed parent is left out because the reader finds parents by name.
      if (m_parent && m_parent->GetName()->Length() > 0) file.WriteString("parentCtrl", *m_parent->GetName());
      file.WriteRect("rect", GetFrame());
      if (m_children) {
        for (std::int32_t i = 0; i < m_children->Count(); ++i) {
          auto* child = static_cast<Ctrl*>(m_children->ObjectAtIndex(i));
          if (child) file.SerializeObject(child->GetName()->CString(), child);
        }
      }
    } catch (...) {
      VFoundation::AlertMessage("Exception detected in Ctrl::SerializeAsXML");
    }
    return true;
  }
  try {
    VObject::SerializeAsXML(file);
    VString name;
    if (file.ReadString("name", name)) SetName(name.CString());
    SRect rect = GetFrame();
    const bool hasRect = file.ReadRect("rect", rect);
    if (hasRect) SetFrame(rect);
    const char* styleName = nullptr;
    if (file.ReadCString("style", styleName)) {
      if (CtrlStyle* style = CtrlStyle::FindStyle(styleName)) SetStyle(style);
    }
    // With no nested object nothing was entered, so this return needs no GoToParent.
    if (!file.EnterElement("object")) return true;
    // A frame already read from "rect" takes precedence over nested VRect objects, and of several
    // nested ones only the first is applied.
    bool rectRead = hasRect;
    do {
      const char* className = nullptr;
      // In a do loop, continue jumps to the condition, so NextElement still moves on past an
      // object without a class.
      if (!file.ReadCString("class", className)) continue;
      VClass* record = VClass::FindClass(className);
      const bool unknown = record == nullptr;
      // An unregistered class is represented by a CtrlClassView, which gets the class name as its
      // text further down.
      if (unknown) record = CtrlClassView::StaticClass();
      if (record->IsSubclassOf(CtrlStyle::StaticClass())) {
        // Construction registered the style; the registry keeps it.
        if (VObject* style = record->CreateInstance()) {
          style->SerializeAsXML(file);
          style->Release();
        }
      } else if (record->IsSubclassOf(Ctrl::StaticClass())) {
        // Declared outside the try block so that the handler can release a child whose reading
        // failed halfway.
        Ctrl* child = nullptr;
        try {
          child = dynamic_cast<Ctrl*>(record->CreateInstance());
          if (child) child->SerializeAsXML(file);
        } catch (...) {
          if (child) child->Release();
          child = nullptr;
        }
        if (!child) {
          VFoundation::AlertMessage("Error creating a ctrl of class %s from XML skin definition", className);
          // One failed child ends the loading of its later siblings too, but the file is still
          // moved back to the parent so the caller can continue from there.
          file.GoToParent();
          return true;
        }
        Ctrl* parent = this;
        const char* parentName = nullptr;
        if (file.ReadCString("parentCtrl", parentName) && parentName[0] != '\0') {
          // Searches by name below this control; a name that is not found leaves the child
          // attached directly to this one.
          if (Ctrl* named = FindChildByName(parentName, true)) parent = named;
        }
        if (unknown) child->SetText(className);
        // The frame passed is the child's own, as read from its element a moment ago.
        child->Create(m_id++, child->GetFrame(), parent, m_listener);
        child->Release();
      } else if (record == VFoundation::VRect::StaticClass() && !rectRead) {
        VFoundation::VRect frame;
        frame.SerializeAsXML(file);
        SetFrame(frame.GetRect());
        rectRead = true;
      }
    } while (file.NextElement("object"));
    file.GoToParent();
  } catch (...) {
    // Whatever was loaded before the exception stays in place.
    VFoundation::VLog::Log("Ctrl::SerializeAsXML - aha, an exception");
  }
  return true;
}

// Existing children go first, so loading twice replaces the content instead of adding to it. Only
// a null file gives false.
bool Ctrl::LoadFromXML(VXMLFile* file) {
  if (!file) return false;
  RemoveAllChildren();
  SerializeAsXML(*file);
  return true;
}

bool Ctrl::SaveStylesToXML(VXMLFile* file) {
  if (!file) return false;
  // Styles are written ahead of the control tree so that, on reading, they are registered before a
  // child looks its style up with FindStyle.
  for (std::int32_t i = 0; i < CtrlStyle::RegisteredCount(); ++i) {
    CtrlStyle* style = CtrlStyle::RegisteredAt(i);
    file->SerializeObject(style->GetName()->CString(), style);
  }
  SerializeAsXML(*file);
  return true;
}

}  // namespace VCtrl
