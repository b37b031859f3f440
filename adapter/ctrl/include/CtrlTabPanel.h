#pragma once
// Pages (panels) below a strip of tab buttons, one page shown at a time. The strip is
// the tab height high (15, or the style's); each page has an equal share of its width for
// its button, captioned with the page's name. Clicking a tab shows its page. Tab buttons
// carry the ids 100 + page index, and so do the pages once the tabs are built.
#include "Ctrl.h"

namespace VCtrl {

class CtrlButton;
class CtrlButtonStyle;
class CtrlPanel;

class CtrlTabPanel : public Ctrl, public ICtrlListener {
 public:
  static constexpr std::int32_t kFirstTabId = 100;

  explicit CtrlTabPanel(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlTabPanel() override;

  static VClass* StaticClass();

  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // The panel itself takes no mouse input; its strip, buttons and pages do.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  // The children, then a black frame and the line under the strip (unless the style
  // has noDefaultDrawing).
  void DrawContent(IGraphicsContext& context) override;
  // Places the strip, builds the tabs and shows the selected page (the first when none is).
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // An activated tab button shows its page.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // The style's tab height, or 15.
  std::int32_t TabHeight() const;
  void BuildTabs();
  // Indexes outside the pages change nothing.
  void SelectPage(std::int32_t index);
  // Appends a page (retained); a placed tab panel rebuilds its tabs and keeps showing
  // its page (the first one when none was shown yet).
  void AddPage(CtrlPanel* page);

  std::int32_t GetSelectedIndex() const { return m_selected; }
  Ctrl* GetCurrentPage() const { return m_current; }
  std::int32_t GetPageCount() const;
  CtrlPanel* GetPage(std::int32_t index) const;
  CtrlPanel* GetTabStrip() const { return m_strip; }
  // The tab button of page index; null before the tabs are built.
  CtrlButton* GetTabButton(std::int32_t index) const;
  SRect GetPageArea() const { return m_pageArea; }
  SRect GetStripArea() const { return m_stripArea; }

 private:
  void RebuildAndShow();

  CtrlPanel* m_strip;
  std::int32_t m_selected = -1;
  Ctrl* m_current = nullptr;
  VFoundation::VObjectArrayTmpl<CtrlPanel>* m_pages;
  SRect m_pageArea;
  SRect m_stripArea;
};

}  // namespace VCtrl
