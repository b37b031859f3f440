#pragma once
// One line of an auto-scroll box: a text (in its colour) or an image, aligned left,
// centred or right.
#include <cstdint>

#include "VColour.h"
#include "VObject.h"

namespace VCtrl {

using VFoundation::VClass;
using VFoundation::VColour;
using VFoundation::VObject;
using VFoundation::VString;

enum CtrlAutoScrollAlignment : std::int32_t {
  kScrollAlignLeft = 0,
  kScrollAlignCentre = 1,
  kScrollAlignRight = 2,
};

class CtrlAutoScrollBoxItem : public VObject {
 public:
  // The object (a VString or a VImage) is retained; a null object throws a VException.
  CtrlAutoScrollBoxItem(VObject* object, const VColour& colour, std::int32_t alignment);
  ~CtrlAutoScrollBoxItem() override;
  CtrlAutoScrollBoxItem(const CtrlAutoScrollBoxItem&) = delete;
  CtrlAutoScrollBoxItem& operator=(const CtrlAutoScrollBoxItem&) = delete;

  static VClass* StaticClass();
  // What the class record makes: no object yet, black text, left-aligned.
  static CtrlAutoScrollBoxItem* MakeEmpty();

  // Reading: "align" ("left", "center", "right"; anything else left), "type" (1 an image
  // under "scroll_box_item", otherwise a string under it and the colour "colText").
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;

  virtual void SetAlignment(std::int32_t alignment);
  // Components and name.
  virtual void SetColour(const VColour& colour);
  virtual bool IsImage() const;
  virtual std::int32_t GetAlignment() const;
  virtual VColour& GetColour();
  virtual VObject* GetObject() const;

  // What the item adds to the column: its image's height, or 12 for a text.
  std::int32_t Height() const;

 private:
  CtrlAutoScrollBoxItem();

  VObject* m_object = nullptr;
  VColour m_colour{0, 0, 0, 255};
  std::int32_t m_alignment = kScrollAlignLeft;
  std::int32_t m_kind = 0;
};

}  // namespace VCtrl
