#pragma once
// How text boxes look and which gestures open their in-place edit: an optional background
// image (drawn instead of fill and frame), font and mouse cursor, and the text, selected
// text, background and border colours.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VFont;
class VImage;
class VMouseCursor;
}  // namespace VFoundation

namespace VCtrl {

using VFoundation::VColour;

enum CtrlTextBoxStyleFlag : std::uint32_t {
  kTextBoxCenteredText = 8,
  kTextBoxEditable = 16,  // a double click opens the in-place edit
  kTextBoxNoBackground = 32,
  kTextBoxGreyOutDisabled = 64,
  kTextBoxDragable = 128,
  kTextBoxSingleClickEdit = 256,  // a single press opens the in-place edit
  kTextBoxNoDragSendValue = 512,
  kTextBoxCommitOnFocusLoss = 1024,  // an edit ended by a click outside or a focus loss commits
};

class CtrlTextBoxStyle : public CtrlStyle {
 public:
  // Image, font and cursor are retained; the defaults are black text, selected text and
  // border on white.
  explicit CtrlTextBoxStyle(const VColour& text = VColour(0, 0, 0, 255),
                            const VColour& selectedText = VColour(0, 0, 0, 255),
                            const VColour& background = VColour(255, 255, 255, 255),
                            const VColour& border = VColour(0, 0, 0, 255),
                            VFoundation::VImage* backgroundImage = nullptr, VFoundation::VFont* font = nullptr,
                            VFoundation::VMouseCursor* cursor = nullptr, std::int32_t option = 0,
                            std::uint32_t flags = 0, VClass* record = nullptr);
  ~CtrlTextBoxStyle() override;

  static VClass* StaticClass();

  // The base part, the seven option flags, "imBackground" and the four colours.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus "imBackground" (the image's name) and the four colours.
  VFoundation::VDictionary* GetProperties() override;
  // A present "imBackground" loads that image by name when it is another one.
  void SetProperties(VFoundation::VDictionary* properties) override;

  VFoundation::VImage* GetBackgroundImage() const { return m_image; }
  VFoundation::VFont* GetFont() const { return m_font; }
  VFoundation::VMouseCursor* GetCursor() const { return m_cursor; }
  const VColour& GetTextColour() const { return m_text; }
  const VColour& GetSelectedTextColour() const { return m_selectedText; }
  const VColour& GetBackgroundColour() const { return m_background; }
  const VColour& GetBorderColour() const { return m_border; }
  std::int32_t GetOption() const { return m_option; }

  // Given to every text box made without a style; made on first use.
  static CtrlTextBoxStyle* SharedDefault();
  static void ReleaseSharedDefault();

 private:
  VFoundation::VImage* m_image;
  VFoundation::VFont* m_font;
  VFoundation::VMouseCursor* m_cursor;
  VColour m_text;
  VColour m_selectedText;
  VColour m_background;
  VColour m_border;
  std::int32_t m_option;
};

}  // namespace VCtrl
