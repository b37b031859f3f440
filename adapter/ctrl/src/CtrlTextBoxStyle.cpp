/*
 * Describes how a text box looks and behaves: four colours, an optional background image, font and
 * cursor, and flags for editing, dragging and drawing. The object keeps its own reference to the
 * image, font and cursor from construction to destruction. Colours, image name and flags can be
 * written to or read from XML, and colours and image name also travel through a property
 * dictionary; in both cases the base class handles its part first. One default instance is made on
 * demand and shared by text boxes that were given no style.
 */
#include "CtrlTextBoxStyle.h"

#include <iterator>
#include <new>

#include "PropertyText.h"
#include "VDictionary.h"
#include "VFont.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_textBoxStyleRecord{nullptr};
CtrlTextBoxStyle* g_sharedTextBoxStyle = nullptr;

VObject* MakeTextBoxStyle(VClass*) { return new (std::nothrow) CtrlTextBoxStyle(); }

// Flag names by index (bit 1 << (index - 1)), from index 4.
constexpr const char* kFlagNames[] = {"centeredText", "optEditable",        "optNoBackground",   "optGreyOutDisabled",
                                      "dragable",     "optSingleClickEdit", "optNoDragSendValue"};
// Seven names starting here cover indexes 4 to 10. A new name has to go in at the place that
// matches its flag bit, or GetFlagName reports the wrong flag.
constexpr std::int32_t kFirstOwnFlag = 4;

void Hold(VObject* object) {
  if (object) object->Retain();
}

void Drop(VObject* object) {
  if (object) object->Release();
}

}  // namespace

CtrlTextBoxStyle::CtrlTextBoxStyle(const VColour& text, const VColour& selectedText, const VColour& background,
                                   const VColour& border, VFoundation::VImage* backgroundImage,
                                   VFoundation::VFont* font, VFoundation::VMouseCursor* cursor, std::int32_t option,
                                   std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlTextBoxStyle::StaticClass(), flags),
      m_image(backgroundImage),
      m_font(font),
      m_cursor(cursor),
      m_text(text),
      m_selectedText(selectedText),
      m_background(background),
      m_border(border),
      m_option(option) {
  Hold(m_image);
  Hold(m_font);
  Hold(m_cursor);
}

CtrlTextBoxStyle::~CtrlTextBoxStyle() {
  Drop(m_image);
  Drop(m_font);
  Drop(m_cursor);
}

VClass* CtrlTextBoxStyle::StaticClass() {
  return VClass::Obtain(g_textBoxStyleRecord, {"CtrlTextBoxStyle", &CtrlStyle::StaticClass, &MakeTextBoxStyle, nullptr,
                                               nullptr, sizeof(CtrlTextBoxStyle)});
}

// The global keeps the reference that came with the object, so the caller gets a borrowed pointer
// and has to retain it to hold it longer.
CtrlTextBoxStyle* CtrlTextBoxStyle::SharedDefault() {
  if (!g_sharedTextBoxStyle) g_sharedTextBoxStyle = new CtrlTextBoxStyle();
  return g_sharedTextBoxStyle;
}

void CtrlTextBoxStyle::ReleaseSharedDefault() {
  if (g_sharedTextBoxStyle) g_sharedTextBoxStyle->Release();
  // Clearing the pointer avoids a second release, and lets a later SharedDefault make a new object
  // instead of handing out the old one.
  g_sharedTextBoxStyle = nullptr;
}

bool CtrlTextBoxStyle::SerializeAsXML(VFoundation::VXMLFile& file) {
  CtrlStyle::SerializeAsXML(file);
  // All these flags live in the one m_flags word. Each call names its own mask, so the flags can
  // be handled one at a time without touching each other.
  file.SerializeFlag("optEditable", &m_flags, kTextBoxEditable, false);
  file.SerializeFlag("centeredText", &m_flags, kTextBoxCenteredText, false);
  file.SerializeFlag("dragable", &m_flags, kTextBoxDragable, false);
  file.SerializeFlag("optNoBackground", &m_flags, kTextBoxNoBackground, false);
  file.SerializeFlag("optGreyOutDisabled", &m_flags, kTextBoxGreyOutDisabled, false);
  file.SerializeFlag("optSingleClickEdit", &m_flags, kTextBoxSingleClickEdit, false);
  file.SerializeFlag("optNoDragSendValue", &m_flags, kTextBoxNoDragSendValue, false);
  file.SerializeImage("imBackground", &m_image);
  file.SerializeObject("colBackground", &m_background);
  file.SerializeObject("colBorder", &m_border);
  file.SerializeObject("colText", &m_text);
  file.SerializeObject("colTextSelected", &m_selectedText);
  return true;
}

const char* CtrlTextBoxStyle::GetFlagName(std::int32_t index) {
  // Index 5 gives 1 and so "optEditable". Indexes below 4 turn negative, and those from 11 on pass
  // the end of the table; both go to the base class.
  const std::int32_t own = index - kFirstOwnFlag;
  if (own >= 0 && own < static_cast<std::int32_t>(std::size(kFlagNames))) return kFlagNames[own];
  return CtrlStyle::GetFlagName(index);
}

VFoundation::VDictionary* CtrlTextBoxStyle::GetProperties() {
  VFoundation::VDictionary* properties = CtrlStyle::GetProperties();
  VString key;
  key.SetString("imBackground");
  // Without an image an empty name is stored, so the key is present either way.
  PutPropertyText(properties, &key, m_image ? m_image->GetName()->CString() : "");
  PutPropertyColour(properties, "colText", m_text);
  PutPropertyColour(properties, "colTextSelected", m_selectedText);
  PutPropertyColour(properties, "colBackground", m_background);
  PutPropertyColour(properties, "colBorder", m_border);
  return properties;
}

// Works on what the dictionary holds: if the lookup for the image name gives null, the present
// image stays.
void CtrlTextBoxStyle::SetProperties(VFoundation::VDictionary* properties) {
  if (!properties) return;
  CtrlStyle::SetProperties(properties);
  if (const char* name = FindPropertyText(properties, "imBackground")) {
    // An image that already has this name is kept, which saves loading it again each time the
    // properties are applied.
    if (!m_image || !m_image->GetName()->IsEqualToCString(name)) {
      VFoundation::VImage* image = VFoundation::VImage::ImageFromFile(name);
      Drop(m_image);
      // Stored without another Retain: the reference that comes with the loaded image is the one
      // the destructor gives back. If loading yields null, the style is left without an image.
      m_image = image;
    }
  }
  TakePropertyColour(properties, "colText", m_text);
  TakePropertyColour(properties, "colTextSelected", m_selectedText);
  TakePropertyColour(properties, "colBackground", m_background);
  TakePropertyColour(properties, "colBorder", m_border);
}

}  // namespace VCtrl
