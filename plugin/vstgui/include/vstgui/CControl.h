#pragma once
// Base of every interactive view: a value with a range and a default, a tag and a
// listener told about changes made by the user, inside begin/end edit brackets.
#include <cstdint>

#include "vstgui/CControlListener.h"
#include "vstgui/CView.h"

namespace VSTGUI {

// Modifier bits a press may carry that go to the listener first.
inline constexpr std::int32_t kModifierMask = 0x78;

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, std::int32_t tag = 0,
           CBitmap* background = nullptr);
  ~CControl() override;

  void draw(CDrawContext* context) override = 0;
  bool isDirty() const override;
  void setDirty(bool dirty = true) override;
  bool isTypeOf(const char* className) const override;

  // Redraws dirty views and idles the host; used inside tracking loops.
  virtual void doIdleStuff();
  // Stored as given: no clamping, redraw or notification.
  virtual void setValue(float value) { this->value = value; }
  virtual float getValue() const { return value; }
  virtual void setMin(float value) { vmin = value; }
  virtual float getMin() const { return vmin; }
  virtual void setMax(float value) { vmax = value; }
  virtual float getMax() const { return vmax; }
  virtual void setOldValue(float value) { oldValue = value; }
  virtual float getOldValue() const { return oldValue; }
  virtual void setDefaultValue(float value) { defaultValue = value; }
  virtual float getDefaultValue() const { return defaultValue; }
  virtual void setTag(std::int32_t tag) { this->tag = tag; }
  virtual std::int32_t getTag() const { return tag; }
  // Makes this control the frame's focus view, then opens the frame's edit bracket.
  virtual void beginEdit();
  virtual void endEdit();
  virtual void setBackOffset(const CPoint& offset) { backOffset = offset; }
  virtual void copyBackOffset();
  virtual void setWheelInc(float increment) { wheelInc = increment; }
  virtual float getWheelInc() const { return wheelInc; }
  virtual void bounceValue();
  // A left click with Control restores the default value; other buttons change nothing.
  virtual bool checkDefaultValue(CDrawContext* context, std::int32_t buttons);

  bool isDoubleClick();
  CControlListener* getListener() const { return listener; }
  void setListener(CControlListener* l) { listener = l; }
  const CPoint& getBackOffset() const { return backOffset; }

 protected:
  CControlListener* listener;
  std::int32_t tag;
  float oldValue = 1.f;
  float defaultValue = 0.5f;
  float value = 0.f;
  float vmin = 0.f;
  float vmax = 1.f;
  float wheelInc = 0.1f;
  std::int32_t lastTicks = -1;
  std::int32_t delta;
  CPoint backOffset;
};

}  // namespace VSTGUI
