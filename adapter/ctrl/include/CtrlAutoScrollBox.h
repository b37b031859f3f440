#pragma once
// A credits roll: a column of text lines and images that rises through the box one pixel
// per timer tick, starting just below the bottom edge, and starts again once the last
// item has left the top. It takes no mouse input.
#include "Ctrl.h"
#include "VColour.h"

namespace VFoundation {
class VImage;
class VObjectArray;
}  // namespace VFoundation

namespace VCtrl {

using VFoundation::VColour;

class CtrlAutoScrollBoxItem;

class CtrlAutoScrollBox : public Ctrl {
 public:
  explicit CtrlAutoScrollBox(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlAutoScrollBox() override;

  static VClass* StaticClass();

  // The control's form, "itemList" and "imBackground".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // The box's own timer (its id) moves the roll up a pixel; the timer keeps running.
  bool OnTimer(std::int32_t id) override;

  void AddTextItem(const char* text, const VColour& colour, std::int32_t alignment);
  // Appends a non-null item (retained); with release the caller's reference goes.
  void AddItem(CtrlAutoScrollBoxItem* item, bool release);
  void RemoveAllItems();
  // Measures the column again and starts the timer.
  void Start(std::int32_t intervalMs);
  void Stop();
  // Retained; null for none.
  void SetBackgroundImage(VFoundation::VImage* image);

  std::int32_t GetItemCount() const;
  CtrlAutoScrollBoxItem* GetItem(std::int32_t index) const;
  std::int32_t GetOffset() const { return m_offset; }
  std::int32_t GetContentHeight() const { return m_contentHeight; }

 private:
  void MeasureContent();

  VFoundation::VObjectArray* m_items;
  std::int32_t m_offset = 0;
  VFoundation::VImage* m_background = nullptr;
  std::int32_t m_contentHeight = 0;
};

}  // namespace VCtrl
