/*
 * Checks how controls and styles turn into property dictionaries and XML forms and back again. The
 * dictionary tests read properties out or push them in and compare the resulting state; the form
 * tests parse XML from text or a file, let a control read its element, and compare the children it
 * built as lines of text. Styles are found by name in a registry shared by the whole process, so a
 * style has to be read before the controls that name it, and the registry is emptied around each
 * test. The remaining tests cover library start-up, coordinate limits and the drawing of the
 * placeholder control.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Ctrl.h"
#include "CtrlClassView.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "FoundationLibrary.h"
#include "GraphicsContext.h"
#include "VClass.h"
#include "VColour.h"
#include "VDictionary.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "support/surface.h"
#include "win/testing/prompts.h"
#include "win/window.h"

using namespace VCtrl;
using VFoundation::VDictionary;
using VFoundation::VValue;
using VFoundation::VXMLFile;

namespace {

// The style registry and the prompt history outlive a single test. Clearing them here keeps a
// style name from being found by a later test and lets a test count the alerts it caused itself.
class FormsTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
    CtrlStyle::ClearRegistry();
    win::prompts::Reset();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// Walks the entries by index and compares key texts. The two bracketed results keep a missing key
// and a value of another type apart from a real text, so a failed comparison shows which of them
// happened.
std::string Text(VDictionary* properties, const char* key) {
  for (std::int32_t i = 0; i < properties->Count(); ++i) {
    auto* name = dynamic_cast<VString*>(properties->KeyAtIndex(i));
    if (name && name->IsEqualToCString(key)) {
      auto* value = dynamic_cast<VString*>(properties->ObjectAtIndex(i));
      return value ? value->CString() : "<not a string>";
    }
  }
  return "<absent>";
}

// The dictionary holds its own reference to the value, so the one from new is given up once the
// value is stored.
void PutText(VDictionary& properties, const char* key, const char* text) {
  VString name;
  name.SetString(key);
  auto* value = new VString();
  value->SetString(text);
  properties.SetObjectForKey(value, &name);
  value->Release();
}

// Opens a form given as text, its elements inside <form>.
bool Open(VXMLFile& file, const std::string& body) {
  const std::string text = "<form>" + body + "</form>";
  return file.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form");
}

// TMPDIR counts when it is set and not empty; otherwise the path falls back to /tmp.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// The children of a control as "class:name:id:x,y,w,h:text" lines.
std::string ChildrenText(Ctrl& control) {
  std::string out;
  auto* children = control.GetChildren();
  // A control without a child list gives the same empty text as one whose list has no entries.
  for (std::int32_t i = 0; children && i < children->Count(); ++i) {
    auto* child = static_cast<Ctrl*>(children->ObjectAtIndex(i));
    const SRect r = child->GetFrame();
    out += std::string(child->GetClassName()) + ":" + child->GetName()->CString() + ":" +
           std::to_string(child->GetId()) + ":" + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," +
           std::to_string(r.size.width) + "," + std::to_string(r.size.height) + ":" + child->GetText().CString() + "\n";
  }
  return out;
}

TEST_F(FormsTest, AfterStartUpFramesHaveNoNonClientMetrics) {
  EXPECT_FALSE(win::LayerNonClientArea());
  for (int index : {win::SM_CXEDGE, win::SM_CYEDGE, win::SM_CYCAPTION, win::SM_CXFIXEDFRAME})
    EXPECT_EQ(win::GetSystemMetrics(index), 0) << index;
}

TEST_F(FormsTest, StartUpMakesTheRecordsOnceAndCountsEveryCall) {
  // Earlier tests in the same process have already raised this count, so the check is for one more
  // call and not for a fixed number.
  const std::int32_t calls = InitializeLibraryCallCount();
  testing::internal::CaptureStderr();
  InitializeLibrary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(InitializeLibraryCallCount(), calls + 1);
  EXPECT_TRUE(IsLibraryInitialized());
  for (const char* name : {"Ctrl", "CtrlClassView", "CtrlLabel", "CtrlLabelStyle", "CtrlStyle", "VApplicationFrame"}) {
    SCOPED_TRACE(name);
    VClass* record = VClass::FindClass(name);
    // Stops here on a missing record, because the next line reads through the pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetVersion(), 1);
  }
  EXPECT_TRUE(VClass::FindClass("CtrlClassView")->IsSubclassOf(Ctrl::StaticClass()));
}

TEST_F(FormsTest, ControlPropertiesAreDecimalTextsUnderFixedKeys) {
  auto* style = new CtrlStyle();
  style->SetName("plain");
  Ctrl control(nullptr, style);
  // The control took its own reference to the style when it was built, so the style lives on after
  // this.
  style->Release();
  control.Create(7, {{10, 20}, {30, 40}}, nullptr, nullptr);
  control.SetName("gain");
  control.SetText("Gain");
  control.SetDepth(3);
  VDictionary* properties = control.GetProperties();
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"id", "7"},      {"name", "gain"}, {"x", "10"},   {"y", "20"},      {"width", "30"},
      {"height", "40"}, {"Z Order", "3"}, {"value", ""}, {"text", "Gain"}, {"styleName", "plain"},
  };
  // Comparing the count as well makes a property that is not in the table fail the test, which the
  // lookups by key would not notice.
  ASSERT_EQ(properties->Count(), static_cast<std::int32_t>(expected.size()));
  for (const auto& [key, value] : expected) EXPECT_EQ(Text(properties, key), value) << key;
  properties->Release();
}

// Each case starts from a control with id 4, depth 2, frame 1,2,3,4 and text "old", so a key that
// is not given must leave its starting value in the result. Depth is held within 1 to 32767: "-9"
// gives 1 and "99999" gives 32767. The text "abc" reads as 0, which turns the frame into 0,2,3,4.
TEST_F(FormsTest, SetPropertiesReadsWhatIsPresentAndRecreates) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> given;
    std::string id, depth, frame, text, styleName;
  };
  const std::vector<Case> cases = {
      {"nothing given keeps everything", {}, "4", "2", "1,2,3,4", "old", "plain"},
      {"depth zero becomes one", {{"Z Order", "0"}}, "4", "1", "1,2,3,4", "old", "plain"},
      {"negative depth becomes one", {{"Z Order", "-9"}}, "4", "1", "1,2,3,4", "old", "plain"},
      {"depth beyond the highest is held", {{"Z Order", "99999"}}, "4", "32767", "1,2,3,4", "old", "plain"},
      {"all of it",
       {{"id", "12"},
        {"x", "5"},
        {"y", "6"},
        {"width", "70"},
        {"height", "80"},
        {"text", "new"},
        {"styleName", "bold"}},
       "12",
       "2",
       "5,6,70,80",
       "new",
       "bold"},
      {"a bad number reads as zero", {{"x", "abc"}}, "4", "2", "0,2,3,4", "old", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlStyle();
    style->SetName("plain");
    Ctrl parent;
    auto* made = new Ctrl(nullptr, style);
    style->Release();
    made->Create(4, {{1, 2}, {3, 4}}, &parent, nullptr);
    // From here the parent's reference keeps the control alive. It has to survive being recreated
    // by SetProperties, and the last check of the case confirms that it still has the same parent.
    made->Release();
    Ctrl& control = *made;
    control.SetDepth(2);
    control.SetText("old");
    VDictionary properties;
    for (const auto& [key, value] : c.given) PutText(properties, key, value);
    testing::internal::CaptureStderr();
    control.SetProperties(&properties);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const SRect r = control.GetFrame();
    EXPECT_EQ(std::to_string(control.GetId()), c.id);
    EXPECT_EQ(std::to_string(control.GetDepth()), c.depth);
    EXPECT_EQ(std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + std::to_string(r.size.width) + "," +
                  std::to_string(r.size.height),
              c.frame);
    EXPECT_STREQ(control.GetText().CString(), c.text.c_str());
    // A given styleName renames the style the control already uses: this is the same style object
    // that was called "plain", now read back as "bold".
    EXPECT_STREQ(style->GetName()->CString(), c.styleName.c_str());
    EXPECT_EQ(control.GetParent(), &parent);
  }
  Ctrl untouched;
  // A null dictionary is accepted and leaves a new control at its depth of 1.
  untouched.SetProperties(nullptr);
  EXPECT_EQ(untouched.GetDepth(), 1);
}

TEST_F(FormsTest, StylePropertiesCarryTheNameAndOneBooleanPerFlag) {
  // Styles live in the registry, which holds a reference.
  auto* made = new CtrlStyle(nullptr, kStyleHighlight | kStyleNoMouseOverEvent);
  made->Release();
  CtrlStyle& style = *made;
  style.SetName("hot");
  VDictionary* properties = style.GetProperties();
  EXPECT_EQ(properties->Count(), 4);
  EXPECT_EQ(Text(properties, "Style name"), "hot");
  const std::vector<std::pair<const char*, bool>> flags = {
      {"highlight", true}, {"noDefaultDrawing", false}, {"noMouseOverEvent", true}};
  // Entry 0 is the style's name, so flag i sits at index i + 1, and the order of the flags is part
  // of what is checked.
  for (std::size_t i = 0; i < flags.size(); ++i) {
    auto* key = dynamic_cast<VString*>(properties->KeyAtIndex(static_cast<std::int32_t>(i) + 1));
    auto* value = dynamic_cast<VValue*>(properties->ObjectAtIndex(static_cast<std::int32_t>(i) + 1));
    ASSERT_TRUE(key && value);
    EXPECT_STREQ(key->CString(), flags[i].first);
    EXPECT_EQ(value->GetBool(), flags[i].second) << flags[i].first;
  }
  // Setting clears first: only noDefaultDrawing survives, and the name follows.
  auto* on = new VValue();
  on->SetBool(true);
  auto* off = new VValue();
  off->SetBool(false);
  VString key;
  // This dictionary covers both ways of losing a flag. The style starts with highlight and
  // noMouseOverEvent on; highlight is given as false, while noMouseOverEvent is not given at all
  // and still has to go.
  VDictionary given;
  key.SetString("noDefaultDrawing");
  given.SetObjectForKey(on, &key);
  key.SetString("highlight");
  given.SetObjectForKey(off, &key);
  PutText(given, "Style name", "cold");
  on->Release();
  off->Release();
  style.SetProperties(&given);
  EXPECT_EQ(style.GetFlags(), kStyleNoDefaultDrawing);
  EXPECT_STREQ(style.GetName()->CString(), "cold");
  properties->Release();
}

// Children take their ids from the panel's own id, which moves on by one per control made.
// Starting at 5, "first" gets 5, "second" 6 and "inner" 7, which leaves the panel at 8. The style,
// the element without a class and the VString make no control and use no id.
TEST_F(FormsTest, ReadingAFormBuildsChildrenWithConsecutiveIdsAndClassViews) {
  VXMLFile file;
  ASSERT_TRUE(Open(file,
                   "<object class='Ctrl' name='panel' rect='[x:1 y:2 w:300 h:200]'>"
                   "<object class='CtrlStyle' name='bold' highlight='yes'/>"
                   "<object class='Ctrl' name='first' style='bold' rect='[x:10 y:20 w:30 h:40]'/>"
                   "<object class='CtrlFancyKnob' name='second' rect='[x:5 y:6 w:7 h:8]'/>"
                   "<object class='Ctrl' name='inner' parentCtrl='first' rect='[x:1 y:1 w:2 h:2]'/>"
                   "<object name='classless'/>"
                   "<object class='VString' name='ignored'/>"
                   "</object>"));
  Ctrl panel;
  panel.SetId(5);
  ASSERT_TRUE(file.ReadObject("panel", &panel));
  // A class name with no record becomes a CtrlClassView that carries the unknown name as its text.
  // "inner" is not listed here because its parentCtrl attribute put it under "first".
  EXPECT_EQ(ChildrenText(panel),
            "Ctrl:first:5:10,20,30,40:\n"
            "CtrlClassView:second:6:5,6,7,8:CtrlFancyKnob\n");
  EXPECT_EQ(panel.GetId(), 8);
  const SRect frame = panel.GetFrame();
  // The four numbers of the panel's rect attribute in one check: 1 + 2 + 300 + 200 = 503.
  EXPECT_EQ(frame.origin.x + frame.origin.y + frame.size.width + frame.size.height, 503);
  Ctrl* first = panel.FindChildByName("first", false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetStyle(), nullptr);
  EXPECT_EQ(first->GetStyle(), CtrlStyle::FindStyle("bold"));
  EXPECT_TRUE(first->GetStyle()->HasFlag(kStyleHighlight));
  EXPECT_EQ(ChildrenText(*first), "Ctrl:inner:7:1,1,2,2:\n");
}

// A frame can come from a rect attribute or from a nested VRect object. When both are present the
// attribute wins, so the width is 9 and the object's 44 is ignored.
TEST_F(FormsTest, AFrameObjectServesOnlyWhenNoRectAttributeWasRead) {
  struct Case {
    const char* name;
    const char* attribute;
    std::int32_t width;
  };
  for (const Case& c : {Case{"object only", "", 44}, Case{"attribute first", " rect='[x:0 y:0 w:9 h:9]'", 9}}) {
    SCOPED_TRACE(c.name);
    VXMLFile file;
    ASSERT_TRUE(Open(file, std::string("<object class='Ctrl' name='p'") + c.attribute +
                               "><object class='VRect' x='1' y='2' width='44' height='55'/></object>"));
    Ctrl panel;
    ASSERT_TRUE(file.ReadObject("p", &panel));
    EXPECT_EQ(panel.GetSize().width, c.width);
  }
}

VFoundation::VClassSlot g_unmakeable{nullptr};

// Registers a control class whose creation function returns null. Its name is known, so the reader
// tries to make it and fails, where an unknown name would have become a class view.
VClass* UnmakeableClass() {
  return VClass::Obtain(g_unmakeable, {"CtrlUnmakeable", &Ctrl::StaticClass,
                                       [](VClass*) -> VObject* { return nullptr; }, nullptr, nullptr, sizeof(Ctrl)});
}

TEST_F(FormsTest, AControlThatCannotBeMadeStopsTheChildrenWithAnAlert) {
  // The class has to be registered before the form is read, or its name would count as unknown.
  ASSERT_NE(UnmakeableClass(), nullptr);
  VXMLFile file;
  ASSERT_TRUE(Open(file,
                   "<object class='Ctrl' name='p'>"
                   "<object class='Ctrl' name='a'/>"
                   "<object class='CtrlUnmakeable' name='b'/>"
                   "<object class='Ctrl' name='c'/>"
                   "</object>"));
  Ctrl panel;
  ASSERT_TRUE(file.ReadObject("p", &panel));
  // "a" was made before the failure and stays; "c" comes after it and is never made. Reading the
  // panel itself still reports success.
  EXPECT_EQ(ChildrenText(panel), "Ctrl:a:0:0,0,0,0:\n");
  const auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error creating a ctrl of class CtrlUnmakeable from XML skin definition");
}

TEST_F(FormsTest, AFormRoundTripsThroughAFileWithItsStylesAndClassViews) {
  const std::string path = TempPath("form.xml");
  {
    // This block ends the first root and its controls before the file is read back, so the second
    // half works from the file's content.
    auto* style = new CtrlStyle(nullptr, kStyleNoDefaultDrawing);
    style->SetName("quiet");
    CtrlRoot root;
    root.SetName("rootPanel");
    root.SetFrame(0, 0, 200, 100);
    auto* plain = new Ctrl(nullptr, style);
    plain->SetName("plain");
    plain->Create(1, {{3, 4}, {50, 60}}, &root, nullptr);
    plain->Release();
    auto* unknown = new CtrlClassView();
    unknown->SetName("odd");
    unknown->SetText("CtrlNotBuiltHere");
    unknown->Create(2, {{7, 8}, {9, 10}}, &root, nullptr);
    unknown->Release();
    style->Release();
    // The root's element holds the styles ahead of the controls that name them.
    VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "form"));
    ASSERT_TRUE(out.FindElementWithName("object", "rootPanel"));
    ASSERT_TRUE(out.WriteCString("class", "CtrlRoot"));
    // Writes the root's controls along with the styles; no other call here puts the children into
    // the file that the load below finds.
    ASSERT_TRUE(root.SaveStylesToXML(&out));
    // Steps back out of the root's element before the file is saved and closed.
    ASSERT_TRUE(out.GoToParent());
    ASSERT_TRUE(out.SaveAndClose());
  }
  // Without this, "quiet" would still be registered from the first half, and finding it below
  // would not prove that it was read from the file.
  CtrlStyle::ClearRegistry();
  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "form"));
  CtrlRoot root;
  // The second pass loads the same file into the same root. The children must be replaced and the
  // style reused, so the child list stays at two lines and the registry at one style.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    // The first load moved the root's id on, and children are numbered from it. Resetting it gives
    // 0 and 1 on both passes, not the ids 1 and 2 the controls had when they were saved.
    root.SetId(0);
    ASSERT_TRUE(root.LoadFromXML(&in));
    EXPECT_EQ(ChildrenText(root),
              "Ctrl:plain:0:3,4,50,60:\n"
              "CtrlClassView:odd:1:7,8,9,10:CtrlNotBuiltHere\n");
    EXPECT_EQ(root.GetSize().width, 200);
    CtrlStyle* quiet = CtrlStyle::FindStyle("quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->GetFlags(), kStyleNoDefaultDrawing);
    EXPECT_EQ(root.FindChildByName("plain", false)->GetStyle(), quiet);
    EXPECT_EQ(CtrlStyle::RegisteredCount(), 1);
  }
}

TEST_F(FormsTest, ALoadReplacesTheChildrenAndAMalformedFormIsRefused) {
  Ctrl panel;
  auto* old = new Ctrl();
  old->SetName("old");
  old->Create(0, {}, &panel, nullptr);
  old->Release();
  VXMLFile good;
  ASSERT_TRUE(Open(good, "<object class='Ctrl' name='p'><object class='Ctrl' name='new'/></object>"));
  // LoadFromXML reads the element the file currently stands on, so the panel's element has to be
  // entered first.
  ASSERT_TRUE(good.EnterElement("object"));
  EXPECT_FALSE(panel.LoadFromXML(nullptr));
  ASSERT_TRUE(panel.LoadFromXML(&good));
  EXPECT_EQ(ChildrenText(panel), "Ctrl:new:0:0,0,0,0:\n");
  for (const char* text :
       {"<form><object class='Ctrl' name='p'>", "<form><object class='Ctrl' name='p' rect=></form>", ""}) {
    SCOPED_TRACE(text);
    VXMLFile bad;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad.OpenFromText("bad", text, static_cast<std::uint32_t>(std::string(text).size()), "form"));
    // Ends the capture and drops the parser's messages. Google Test allows one stderr capture at a
    // time, so the next pass could not start its own without this.
    testing::internal::GetCapturedStderr();
  }
}

// The outer control sits at the largest x and the smallest y. Adding the inner offsets of 3 and -4
// would leave the 32-bit range, so the sums must stop at INT32_MAX and INT32_MIN and not wrap
// round.
TEST_F(FormsTest, PositionsBeyondTheCoordinateRangeStopAtItsEdges) {
  Ctrl panel;
  VXMLFile form;
  ASSERT_TRUE(Open(form,
                   "<object class='Ctrl' name='p'><object class='Ctrl' name='far' rect='[x:2147483647 y:-2147483648 "
                   "w:5 h:5]'><object class='Ctrl' name='beyond' rect='[x:3 y:-4 w:1 h:1]'/></object></object>"));
  ASSERT_TRUE(form.EnterElement("object"));
  ASSERT_TRUE(panel.LoadFromXML(&form));
  // The search has to go below the direct children, as "beyond" is a child of "far".
  Ctrl* beyond = panel.FindChildByName("beyond", true);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(beyond->GetAbsoluteRect().origin.x, INT32_MAX);
  EXPECT_EQ(beyond->GetAbsoluteRect().origin.y, INT32_MIN);
  EXPECT_EQ(beyond->GetAbsolutePosition().x, INT32_MAX);
  EXPECT_EQ(beyond->GetAbsolutePosition().y, INT32_MIN);
}

TEST_F(FormsTest, AClassViewDrawsAWhiteBoxWithABlackFrame) {
  struct Case {
    const char* name;
    std::uint32_t styleFlags;
    bool boxed;
  };
  // The grey fill is neither of the two drawing colours, so a pixel that is still grey shows that
  // nothing was drawn there.
  for (const Case& c : {Case{"default", 0, true}, Case{"no default drawing", kStyleNoDefaultDrawing, false}}) {
    SCOPED_TRACE(c.name);
    const VColour grey(128, 128, 128, 255);
    ctrltest::Surface surface(40, 20, grey);
    auto* style = new CtrlStyle(nullptr, c.styleFlags);
    CtrlClassView view;
    view.SetStyle(style);
    style->Release();
    view.SetFrame(0, 0, 40, 20);
    view.SetText("");
    view.DrawContent(surface.context);
    const VColour white(255, 255, 255, 255);
    const VColour black(0, 0, 0, 255);
    EXPECT_TRUE(surface.Is(20, 10, c.boxed ? white : grey));
    EXPECT_TRUE(surface.Is(0, 0, c.boxed ? black : grey));
    // The last pixel of a 40 by 20 surface, which shows that the frame reaches the right and
    // bottom edges and stays inside them.
    EXPECT_TRUE(surface.Is(39, 19, c.boxed ? black : grey));
  }
}

}  // namespace
