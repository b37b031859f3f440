/*
 * Checks that widgets can be made from their class records and carried through an XML form. The
 * first test walks a table of class names and builds one object of each through its record. The
 * second builds a small tree of controls in code, saves it with its styles, reads the file into a
 * fresh root and compares the result with expected text lines. The last loads forms written as
 * strings with extreme rectangles and sends painting and input through them. The tests share the
 * static style registry, which the fixture empties around each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlClassView.h"
#include "CtrlImageView.h"
#include "CtrlKnobStyle.h"
#include "CtrlLibrary.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableHeaderView.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "CtrlView.h"
#include "FoundationLibrary.h"
#include "VClass.h"
#include "VXMLFile.h"
#include "support/forms.h"
#include "support/root_window.h"
#include "win/input.h"

using namespace VCtrl;
using VFoundation::VXMLFile;

namespace {

// Styles are looked up by name through static calls on CtrlStyle, so one left behind by a test
// could be found by the next. Clearing before as well as after also covers styles registered
// before the first test ran.
class WidgetFormsTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
    CtrlStyle::ClearRegistry();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

TEST_F(WidgetFormsTest, StartUpMakesEveryWidgetRecordWithItsParentAndFactory) {
  // styleFlags is compared only when the made object is a CtrlStyle; in the rows for controls the
  // 0 is a filler.
  struct Case {
    const char* name;
    const char* parent;
    std::uint32_t styleFlags;  // what the factory's style has
  };
  const std::vector<Case> cases = {
      {"CtrlButton", "Ctrl", 0},
      {"CtrlButtonStyle", "CtrlStyle", kButtonMomentary},
      {"CtrlSlider", "Ctrl", 0},
      {"CtrlSliderStyle", "CtrlStyle", kSliderShiftFine},
      {"CtrlListBox", "Ctrl", 0},
      {"CtrlListBoxStyle", "CtrlStyle", 0},
      {"CtrlView", "Ctrl", 0},
      {"CtrlImageView", "CtrlView", 0},
      {"CtrlTableView", "Ctrl", 0},
      {"CtrlTableViewStyle", "CtrlStyle", kTableVerticalSlider | kTableHeader},
      {"CtrlTableHeaderView", "Ctrl", 0},
      {"CtrlTableColumn", "Ctrl", 0},
      {"CtrlTableHeaderCell", "Ctrl", 0},
      {"CtrlPanel", "CtrlView", 0},
      {"CtrlPanelStyle", "CtrlStyle", 0},
      {"CtrlTabPanel", "Ctrl", 0},
      {"CtrlTabPanelStyle", "CtrlStyle", 0},
      {"CtrlToolBar", "Ctrl", 0},
      {"CtrlTreeView", "Ctrl", 0},
      {"CtrlTreeViewStyle", "CtrlStyle", 0},
      {"CtrlPlot", "CtrlView", 0},
      {"CtrlKnob", "Ctrl", 0},
      {"CtrlKnobStyle", "CtrlStyle", kKnobShiftFine},
      {"CtrlDial", "Ctrl", 0},
      {"CtrlAutoScrollBox", "Ctrl", 0},
      {"CtrlAutoScrollBoxItem", "VObject", 0},
      {"CtrlHolographicPanel", "Ctrl", 0},
      {"CtrlHolographicPanelStyle", "CtrlStyle", 0},
      {"CtrlMenuRadial", "Ctrl", 0},
      {"CtrlPropertyList", "Ctrl", 0},
      {"CtrlColourPicker", "Ctrl", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VClass* record = VClass::FindClass(c.name);
    // An assertion rather than an expectation, because the lines below call through record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetVersion(), 1);
    EXPECT_TRUE(record->IsSubclassOf(VClass::FindClass(c.parent)));
    // Pins the immediate parent by name: CtrlImageView has to report CtrlView, and a more distant
    // ancestor such as Ctrl would fail.
    EXPECT_STREQ(record->GetParent()->GetName(), c.parent);
    VObject* made = record->CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), record);
    // The casts sort the object by its real type, not by the table. One that is neither a style
    // nor a control gets no check beyond its class record.
    if (auto* style = dynamic_cast<CtrlStyle*>(made)) {
      EXPECT_EQ(style->GetFlags(), c.styleFlags);
    } else if (auto* control = dynamic_cast<Ctrl*>(made)) {
      EXPECT_EQ(control->GetStyle(), nullptr) << "controls are made without style";
    }
    made->Release();
  }
}

// The children of a control as "class:name:id:x,y,w,h:text:style" lines.
std::string ChildrenWithStyles(Ctrl& control) {
  std::string out;
  auto* children = control.GetChildren();
  // A control without a child array gives an empty string.
  for (std::int32_t i = 0; children && i < children->Count(); ++i) {
    auto* child = static_cast<Ctrl*>(children->ObjectAtIndex(i));
    const SRect r = child->GetFrame();
    // The name is read without a null check, so each child needs one; a missing style prints as
    // "-". A button at 5,6 sized 40 by 20 gives "CtrlButton:go:0:5,6,40,20:Go:toggle".
    out += std::string(child->GetClassName()) + ":" + child->GetName()->CString() + ":" +
           std::to_string(child->GetId()) + ":" + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," +
           std::to_string(r.size.width) + "," + std::to_string(r.size.height) + ":" + child->GetText().CString() + ":" +
           (child->GetStyle() ? child->GetStyle()->GetName()->CString() : "-") + "\n";
  }
  return out;
}

TEST_F(WidgetFormsTest, AFormOfWidgetsRoundTripsWithItsStylesAndClassViews) {
  const std::string path = ctrltest::TempPath("widgets.xml");
  {
    auto* buttonStyle = new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, kButtonSendOnMouseDown);
    buttonStyle->SetName("toggle");
    auto* sliderStyle = new CtrlSliderStyle(VColour(1, 2, 3, 255), VColour(4, 5, 6, 255), kSliderFlipDirection);
    sliderStyle->SetName("fader");
    // The list style uses the same slider style as the slider below, so the file has to carry a
    // style that is reached both from a control and from another style.
    auto* listStyle = new CtrlListBoxStyle(sliderStyle, kListBoxUnmarkedSelection);
    listStyle->SetName("list");
    CtrlRoot root;
    root.SetName("rootPanel");
    root.SetFrame(0, 0, 300, 200);
    auto* button = new CtrlButton(buttonStyle);
    button->SetName("go");
    button->SetText("Go");
    // The ids 1 to 5 given in this block are not expected back: the loaded children report 0 to 4,
    // in their order under the root.
    button->Create(1, {{5, 6}, {40, 20}}, &root, nullptr);
    auto* slider = new CtrlSlider(sliderStyle);
    slider->SetName("gain");
    slider->Create(2, {{50, 6}, {10, 80}}, &root, nullptr);
    auto* list = new CtrlListBox(listStyle);
    list->SetName("paths");
    list->Create(3, {{70, 6}, {100, 130}}, &root, nullptr);
    auto* picture = new CtrlImageView();
    picture->SetName("picture");
    picture->Create(4, {{180, 6}, {30, 30}}, &root, nullptr);
    auto* unknown = new CtrlClassView();
    unknown->SetName("dial");
    unknown->SetText("CtrlNotBuiltHere");
    unknown->Create(5, {{220, 6}, {20, 20}}, &root, nullptr);
    // Drops the creator's references. Saving still reaches the controls and styles through the
    // root, so from here on they live by the references held in the tree.
    for (VObject* made :
         std::initializer_list<VObject*>{button, slider, list, picture, unknown, buttonStyle, sliderStyle, listStyle})
      made->Release();
    VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "form"));
    // The test opens the root's element and writes its class itself, then lets SaveStylesToXML
    // work inside that element. GoToParent steps out again before the document is saved.
    ASSERT_TRUE(out.FindElementWithName("object", "rootPanel"));
    ASSERT_TRUE(out.WriteCString("class", "CtrlRoot"));
    ASSERT_TRUE(root.SaveStylesToXML(&out));
    ASSERT_TRUE(out.GoToParent());
    ASSERT_TRUE(out.SaveAndClose());
  }
  // Without this the lookups further down could find the styles made in the block above instead of
  // those read from the file.
  CtrlStyle::ClearRegistry();
  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "form"));
  CtrlRoot root;
  ASSERT_TRUE(root.LoadFromXML(&in));
  // The list box's own slider comes with it: it is its child, not the root's.
  EXPECT_EQ(ChildrenWithStyles(root),
            "CtrlButton:go:0:5,6,40,20:Go:toggle\n"
            "CtrlSlider:gain:1:50,6,10,80::fader\n"
            "CtrlListBox:paths:2:70,6,100,130::list\n"
            "CtrlImageView:picture:3:180,6,30,30::-\n"
            "CtrlClassView:dial:4:220,6,20,20:CtrlNotBuiltHere:-\n");
  auto* toggle = dynamic_cast<CtrlButtonStyle*>(CtrlStyle::FindStyle("toggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->GetFlags(), static_cast<std::uint32_t>(kButtonSendOnMouseDown));
  auto* list = dynamic_cast<CtrlListBoxStyle*>(CtrlStyle::FindStyle("list"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetSliderStyle(), nullptr);
  // The colour is the second one given to the "fader" constructor. Reading it through the list
  // style shows that the link from style to style was restored too.
  EXPECT_EQ(list->GetSliderStyle()->GetSliderColour().ToCOLORREF(), win::RGB(4, 5, 6));
  auto* paths = dynamic_cast<CtrlListBox*>(root.FindChildByName("paths", false));
  ASSERT_NE(paths, nullptr);
  // No items were added, so this counts the rows that fit: 130 pixels at 13 a row make 10.
  EXPECT_EQ(paths->GetRowCount(), 10);
}

}  // namespace

namespace {

TEST_F(WidgetFormsTest, WidgetsOfAnySizeFromAFormLoadAndPaint) {
  // The rectangles are an empty one, one wholly left of and above the window, one far larger than
  // it, and one whose origin plus size no longer fits a signed 32-bit integer.
  for (const char* rect : {"[x:0 y:0 w:0 h:0]", "[x:-5 y:-5 w:3 h:2]", "[x:0 y:0 w:40000 h:40000]",
                           "[x:2147483647 y:2147483647 w:5 h:5]"}) {
    SCOPED_TRACE(rect);
    std::string text = "<form><object class='CtrlRoot' name='rootPanel'>";
    for (const char* name : {"CtrlButton",           "CtrlSlider",     "CtrlListBox",     "CtrlView",
                             "CtrlImageView",        "CtrlTableView",  "CtrlTableColumn", "CtrlTableHeaderView",
                             "CtrlTableHeaderCell",  "CtrlPanel",      "CtrlTabPanel",    "CtrlToolBar",
                             "CtrlTreeView",         "CtrlPlot",       "CtrlKnob",        "CtrlAutoScrollBox",
                             "CtrlHolographicPanel", "CtrlMenuRadial", "CtrlValueBox",    "CtrlPropertyList",
                             "CtrlColourPicker"})
      text += std::string("<object class='") + name + "' name='" + name + "' rect='" + rect + "'/>";
    text += "</object></form>";
    ctrltest::RootWindow window(120, 90);
    VXMLFile in;
    ASSERT_TRUE(ctrltest::OpenForm(in, text));
    ASSERT_TRUE(window.root->LoadFromXML(&in));
    // One child for each name in the list above, so the number has to change with the list. Parts
    // a widget makes for itself are not counted here.
    EXPECT_EQ(window.root->GetChildren()->Count(), 21);
    window.Repaint();
    // From here on nothing is compared; the test only requires that painting and input get
    // through. The wheel value is one notch towards the user, and VK_NEXT is the Page Down key.
    window.Click(5, 5);
    window.Wheel(-120);
    window.Key(win::VK_NEXT);
  }
}

}  // namespace
