#pragma once
// One row of a menu: an optional image at its left end and a text, or a separator (the
// text "-"). The pointer resting on it selects it; a press and release on it report event
// 9 (activated) to its listener. A caller's object may ride along as its identifier.
#include "Ctrl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlMenuItemStyle;

class CtrlMenuItem : public Ctrl {
 public:
  // The text is copied and the image retained.
  explicit CtrlMenuItem(const char* text = "", VFoundation::VImage* image = nullptr, CtrlStyle* style = nullptr,
                        VClass* record = nullptr);
  ~CtrlMenuItem() override;

  static VClass* StaticClass();

  // The control's form, then "image", "text" and "identifier".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // A separator is refused unless the style lets separators be chosen, and so is an item
  // without parent.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // After a press on the item: event 9 with the modifiers and the release point.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseEnter() override;
  bool OnMouseLeave() override;
  void DrawContent(IGraphicsContext& context) override;
  VString& GetText() override;
  bool SetText(const char* text) override;

  // Redraws the parent (the row's highlight belongs to the list).
  virtual void SetSelected(bool selected);
  virtual void SetImage(VFoundation::VImage* image);
  virtual void MakeSeparator();
  virtual VObject* GetIdentifier();
  virtual void SetIdentifier(VObject* identifier);

  bool IsSelected() const { return m_selected; }
  bool IsPressed() const { return m_pressed; }
  bool IsSeparator() const { return m_separator; }
  VFoundation::VImage* GetImage() const { return m_image; }

 private:
  CtrlMenuItemStyle* ItemStyle() const;
  bool Refuses() const;
  void InvalidateParent();

  bool m_selected = false;
  bool m_pressed = false;
  bool m_separator = false;
  VString m_label;
  VFoundation::VImage* m_image;
  VObject* m_identifier = nullptr;
};

}  // namespace VCtrl
