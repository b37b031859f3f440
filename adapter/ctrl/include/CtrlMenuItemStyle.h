#pragma once
// How menu items look (text, selection and accessories colours) and whether separators
// can be chosen.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VCtrl {

using VFoundation::VColour;

class CtrlMenuItemStyle : public CtrlStyle {
 public:
  // Black text and accessories, red selection; separators cannot be chosen.
  explicit CtrlMenuItemStyle(VClass* record = nullptr);

  static VClass* StaticClass();

  // The base part, "seperator_selection", "sub_menu_selection" and the three colours.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;

  virtual void SetTextColour(const VColour& colour);
  virtual void SetSelectionColour(const VColour& colour);
  virtual void SetAccessoriesColour(const VColour& colour);
  virtual void SetSeparatorSelection(bool on);
  virtual void SetSubMenuSelection(bool on);
  virtual const VColour& GetTextColour();
  virtual const VColour& GetSelectionColour();
  virtual const VColour& GetAccessoriesColour();
  virtual bool GetSeparatorSelection();
  virtual bool GetSubMenuSelection();

 private:
  VColour m_text{0, 0, 0, 255};
  VColour m_selection{255, 0, 0, 255};
  VColour m_accessories{0, 0, 0, 255};
  bool m_separatorSelection = false;
  bool m_subMenuSelection = false;
};

}  // namespace VCtrl
