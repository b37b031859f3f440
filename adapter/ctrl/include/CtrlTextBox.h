#pragma once
// One line of text in a box that the user may change. The box draws itself; for typing it
// opens the platform's single-line EDIT field over itself (one shared in-place edit) that
// holds the keyboard and the mouse until Enter or Tab commits, Escape abandons, or a click
// outside or a loss of focus ends it. Every edit ends with exactly one event to the
// listener: 9 (activated) when it commits, 11 otherwise.
#include "Ctrl.h"

namespace VCtrl {

class CtrlPopupEditBox;
class CtrlTextBoxStyle;

class CtrlTextBox : public Ctrl {
 public:
  // A null record means CtrlTextBox's own; without a style the shared default style is set.
  explicit CtrlTextBox(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlTextBox() override;

  static VClass* StaticClass();

  // The in-place edit when the style asks for single-click editing; else event 1.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // The style's cursor, when it has one, becomes the mouse cursor.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  // The in-place edit when the style is editable and the box enabled; else event 3.
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // An edit in progress ends first.
  bool SetParent(Ctrl* parent) override;
  // Also sets the text area: inset by 2 (0 with optNoBackground and noDefaultDrawing).
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // Disabling ends an edit in progress.
  void SetEnabled(bool enabled) override;
  // The text read as atoi reads it.
  std::int32_t GetIntValue() override;
  const char* GetStringValue() override;
  void SetStringValue(VString* value) override;
  VString& GetText() override;
  // False, and nothing changes, when AcceptText refuses the text.
  bool SetText(const char* text) override;

  // Subclasses refuse texts here.
  virtual bool AcceptText(const char* text);
  // The decimal form, cut to 16 characters.
  virtual void SetIntText(std::int32_t value);
  // Opens the in-place edit over the box (moved one pixel down) in the root's window.
  virtual bool BeginEdit();
  // Ends an edit of this box without an event and without changing the text.
  void EndEdit();

  bool IsEditing() const { return m_editing; }
  SRect GetTextArea() const { return m_textArea; }
  CtrlTextBoxStyle* GetTextBoxStyle() const;

 private:
  friend class CtrlPopupEditBox;

  bool m_editing = false;
  VString* m_value;
  SRect m_textArea;
};

}  // namespace VCtrl
