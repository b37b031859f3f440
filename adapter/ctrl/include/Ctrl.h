#pragma once
// The control base class of the widget toolkit. Controls are light-weight: one window per
// top-level window belongs to a root control (CtrlRoot), everything inside it is a tree of
// controls positioned relative to their parents, drawn through a graphics context and fed
// input by the root. Input handlers answer whether they handled the event; mouse events
// bubble from the deepest enabled control under the point, key events from the focus
// control. All of it runs on the UI thread; each children array has its own re-entrant lock.
#include <cstdint>

#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "ICtrlListener.h"
#include "SRect.h"
#include "VObjectArrayTmpl.h"
#include "VString.h"

namespace VFoundation {
class VCriticalSection;
class VDictionary;
class VFont;
class VObjectContainer;
class VValue;
}  // namespace VFoundation

namespace VCtrl {

class CtrlRoot;
class IGraphicsContext;
using VFoundation::SRect;
using VFoundation::SSize;
using VFoundation::VCriticalSection;
using VFoundation::VFont;
using VFoundation::VValue;

// The bit set handed to every mouse and key handler.
enum CtrlModifier : std::uint32_t {
  kModShift = 1,
  kModControl = 2,
  kModAlt = 4,
  kModWindows = 8,
  kModLeftButton = 16,
  kModRightButton = 32,
};

enum CtrlFlag : std::uint32_t {
  kCtrlReportsMouseOver = 1,
  kCtrlEnabled = 2,
  kCtrlVisible = 4,
  kCtrlHighlighted = 8,
};

inline constexpr std::int32_t kDepthHighest = 32767;

class Ctrl : public VObject {
 public:
  // A null record means Ctrl's own. Enabled and visible, depth 1; the style is retained.
  explicit Ctrl(VClass* record = nullptr, CtrlStyle* style = nullptr);
  Ctrl(const Ctrl&) = delete;
  Ctrl& operator=(const Ctrl&) = delete;
  ~Ctrl() override;

  static VClass* StaticClass();

  // A new instance of the same class with CopyFrom applied.
  VObject* Copy() override;
  // "%s (name: %s id:%i, Rect[%i,%i,%i,%i] AbsRect[%i,%i,%i,%i])"
  VString Description() override;
  // Writing: "style", "parentCtrl", "rect" and every child as a named object. Reading
  // rebuilds the children: an unregistered class becomes a CtrlClassView, the children of
  // one load get consecutive ids counted up from this control's id.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;

  virtual bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers);
  virtual bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers);
  virtual bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers);
  virtual bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers);
  // True when enabled and visible; with the state flag the parent chain hears of it first.
  virtual bool OnMouseMove(const SPoint& point, std::uint32_t modifiers);
  virtual bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers);
  // An accepting control becomes the root's hovered control.
  virtual bool OnMouseEnter();
  virtual bool OnMouseLeave();
  // delta in notches, positive away from the user.
  virtual bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers);
  // object: a VString path for a shell drop, the drag data for an internal drag.
  virtual bool OnDropFiles(const SPoint& point, std::uint32_t modifiers, VObject* object);

  // Draws the visible children of depths lowest..highest that meet the update area, in
  // array order; a child whose drawing throws ends the pass.
  virtual void Draw(IGraphicsContext& context, std::int32_t lowest, std::int32_t highest);
  // The control's own appearance, relative to the context origin; base: the children.
  virtual void DrawContent(IGraphicsContext& context);
  // Draw in reverse order, without the guard.
  virtual void DrawChildren(IGraphicsContext& context, std::int32_t lowest, std::int32_t highest);
  virtual void DrawAll(IGraphicsContext& context);

  // Null detaches the control (its subtree is forgotten by the root); the current parent
  // moves it to the end of the children.
  virtual bool SetParent(Ctrl* parent);
  virtual bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener);
  virtual bool HasMouseCapture();
  // Travel up the tree, each level adding its position; the root turns them into a window
  // invalidation.
  virtual void InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Ctrl* source);
  virtual void InvalidateArea(const SRect& rect, Ctrl* source);
  virtual void Invalidate();
  virtual void SetEnabled(bool enabled);
  virtual void SetVisible(bool visible);
  virtual void SetStateFlag(bool on);

  virtual bool GetBoolValue();
  virtual float GetFloatValue();
  virtual double GetDoubleValue();
  virtual std::int32_t GetIntValue();
  // Owned by the control; null here.
  virtual const char* GetStringValue();
  virtual void SetStringValue(VString* value);
  // Booleans, integers and doubles reach their setters; other types are ignored.
  virtual void SetValue(VValue* value);
  virtual void SetIntValue(std::int32_t value);
  virtual void SetBoolValue(bool value);
  virtual void SetDoubleValue(double value);
  virtual void SetFloatValue(float value);

  virtual void ReportMouseOver(Ctrl* source);
  // The root answers: the press point in the control's coordinates; (0, 0) when detached.
  virtual void GetMousePosition(SPoint& out, Ctrl* control);
  // Nothing when the style lacks the highlight flag; a style-less control takes it.
  virtual void SetHighlighted(bool highlighted);
  virtual bool StopTimer(std::int32_t id, Ctrl* target);
  // The timer starts at the root's next tick.
  virtual bool StartTimer(std::int32_t id, std::int32_t intervalMs, Ctrl* target);
  // Answers whether the timer keeps running.
  virtual bool OnTimer(std::int32_t id);
  virtual void UpdateLayout();
  virtual bool OnKeyDown(std::int32_t key, std::uint32_t modifiers);
  virtual bool OnKeyUp(std::int32_t key, std::uint32_t modifiers);
  // The top of the parent chain when it is exactly a CtrlRoot; null otherwise.
  virtual CtrlRoot* GetRoot();
  // A new dictionary (the caller's) of VString values: "id", "name", "x", "y", "width",
  // "height", "Z Order", "value", "text", "styleName".
  virtual VFoundation::VDictionary* GetProperties();
  // Missing keys leave their property as it was; then Create with the new id and frame.
  virtual void SetProperties(VFoundation::VDictionary* properties);
  // Replaces the children with those of the form.
  virtual bool LoadFromXML(VFoundation::VXMLFile* file);
  // Every registered style, then this control's form.
  virtual bool SaveStylesToXML(VFoundation::VXMLFile* file);
  // Edges included; a disabled control never hits.
  virtual bool HitTest(const SPoint& point);
  virtual void SetLock(VCriticalSection* lock);
  virtual VCriticalSection* GetLock();
  virtual VFoundation::VObjectArrayTmpl<Ctrl>* GetChildren();
  virtual VString& GetText();
  // No redraw.
  virtual bool SetText(const char* text);
  virtual bool AcceptsDrop(VObject* source, VObject* data);
  virtual bool StartDrag(VObject* source, VObject* data);

  // Copies flags, id, name, tag string, serial, depth, style and frame; not the children,
  // listener, parent or text.
  void CopyFrom(Ctrl* other);
  CtrlStyle* GetStyle() const { return m_style; }
  void SetStyle(CtrlStyle* style);
  VString* GetName() const;
  void SetName(const char* name);
  VString* GetTagString() const { return m_tag; }
  void SetTagString(const char* tag);

  std::uint32_t GetFlags() const { return m_flags; }
  bool IsEnabled() const { return (m_flags & kCtrlEnabled) != 0; }
  bool IsVisible() const { return (m_flags & kCtrlVisible) != 0; }
  bool IsHighlighted() const { return (m_flags & kCtrlHighlighted) != 0; }
  std::int32_t GetId() const { return m_id; }
  void SetId(std::int32_t id) { m_id = id; }
  std::int16_t GetDepth() const { return m_depth; }
  void SetDepth(std::int16_t depth) { m_depth = depth; }
  std::int32_t GetSerial() const { return m_serial; }
  Ctrl* GetParent() const { return m_parent; }
  ICtrlListener* GetListener() const { return m_listener; }
  void SetListener(ICtrlListener* listener) { m_listener = listener; }

  // Geometry: positions relative to the parent, absolute origins in root-window
  // coordinates kept current by SetFrame and MoveBy.
  SPoint GetPosition() const { return m_position; }
  SSize GetSize() const { return m_size; }
  SRect GetFrame() const { return {m_position, m_size}; }
  void SetFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void SetFrame(const SRect& rect) { SetFrame(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height); }
  void MoveBy(std::int32_t dx, std::int32_t dy);
  // Summed afresh up the parent chain.
  SPoint GetAbsolutePosition() const;
  SRect GetAbsoluteRect() const { return {m_absolute, m_size}; }
  void UpdateAbsolutePositions();
  void MoveChildrenBy(std::int32_t dx, std::int32_t dy);

  // Tree.
  bool AddChild(Ctrl* child);
  bool RemoveChild(Ctrl* child);
  bool RemoveAllChildren();
  void RemoveChildren(VFoundation::VObjectContainer* children);
  void ForgetSubtree();
  Ctrl* FindChildByName(const char* name, bool recursive);
  Ctrl* FindChildById(std::int32_t id, std::int32_t* index = nullptr);
  // The hit child of greatest depth (above 0); the last one among equals.
  Ctrl* ChildAt(const SPoint& point);
  void SortChildrenByDepth();
  void SetChildrenEnabled(bool enabled);

 protected:
  void SetFlagBits(std::uint32_t bits, bool on);
  void SendEvent(std::int32_t type, std::int32_t value);
  // The same with the point (in this control's coordinates) as the event's x and y.
  void SendEventAt(std::int32_t type, std::int32_t value, const SPoint& point);

  std::uint32_t m_flags = kCtrlEnabled | kCtrlVisible;
  CtrlStyle* m_style = nullptr;
  std::int32_t m_id = 0;
  SPoint m_position;
  SSize m_size;
  SPoint m_absolute;
  Ctrl* m_parent = nullptr;
  VFoundation::VObjectArrayTmpl<Ctrl>* m_children = nullptr;
  ICtrlListener* m_listener = nullptr;
  VString* m_name = nullptr;
  VString* m_tag = nullptr;
  std::int32_t m_serial;
  std::int16_t m_depth = 1;
  VString m_text;
  VCriticalSection* m_lock = nullptr;
};

// The process-wide focus and capture controls, each holding a reference.
void SetFocusCtrl(Ctrl* control);
Ctrl* GetFocusCtrl();
void SetCaptureCtrl(Ctrl* control);
Ctrl* GetCaptureCtrl();
// 14 high, 5 wide: what widgets without a font of their own draw with.
VFont* GetDefaultFont();

// Edges included.
bool PointInRect(const SPoint& point, const SRect& rect);
bool RectsOverlap(const SRect& a, const SRect& b);

}  // namespace VCtrl
