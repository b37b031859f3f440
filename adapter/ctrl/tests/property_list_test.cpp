/*
 * Exercises a list that shows a dictionary as rows of name and value boxes beside a slider.
 * SetDictionary fills the rows, an activated event from the slider changes the first entry shown,
 * and an activated event from a value box, or a file dropped on one, writes into the dictionary
 * and notifies the list's listener. The earlier tests hand these calls to the list directly; the
 * last one goes through a root window with a click and keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlPropertyList.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "VColour.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VPoint.h"
#include "VValue.h"
#include "support/ctrl_probes.h"
#include "support/root_window.h"
#include "win/input.h"

using namespace VCtrl;
using VFoundation::VDictionary;

namespace {

class PropertyListTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    // The image folder is program-wide and the drop test changes it, so it is set again here
    // before other tests run.
    VFoundation::VImage::GetImageFolder()->SetString("");
    CtrlStyle::ClearRegistry();
  }
};

void PutObject(VDictionary* dictionary, const std::string& key, VObject* value) {
  VString name;
  name.SetString(key.c_str());
  // Takes over the caller's reference: the dictionary keeps its own, and the Release drops the one
  // from new. A caller that needs the value afterwards must Retain it first.
  dictionary->SetObjectForKey(value, &name);
  value->Release();
}

// "key 0" .. "key n-1" with the strings "value 0" ...
VDictionary* Strings(int n) {
  auto* dictionary = new VDictionary();
  for (int i = 0; i < n; ++i)
    PutObject(dictionary, "key " + std::to_string(i), new VString(("value " + std::to_string(i)).c_str()));
  return dictionary;
}

// A list 210 wide and 150 high: ten rows of two 100-pixel boxes.
struct List {
  List() {
    list = new CtrlPropertyList();
    list->Create(3, {{0, 0}, {210, 150}}, nullptr, &listener);
  }
  // The destructor body runs before the members are destroyed, so the listener still exists while
  // the list is released.
  ~List() { list->Release(); }
  std::string Row(int r) const {
    return std::string(list->GetNameBox(r)->GetText().CString()) + "=" + list->GetValueBox(r)->GetText().CString();
  }
  ctrltest::Listener listener;
  CtrlPropertyList* list;
};

TEST_F(PropertyListTest, RowsOfNameAndValueBoxesFillTheListBesideItsSlider) {
  List l;
  // 150 / 15 gives ten rows, and the 210 width less the slider's 10 leaves two columns of 100.
  EXPECT_EQ(l.list->GetRowCount(), 10);
  EXPECT_EQ(l.list->GetSlider()->GetFrame().origin.x, 200);
  EXPECT_EQ(l.list->GetSlider()->GetSize().width, 10);
  EXPECT_EQ(l.list->GetSlider()->GetSize().height, 150);
  for (int r : {0, 9}) {
    SCOPED_TRACE(r);
    CtrlTextBox* name = l.list->GetNameBox(r);
    CtrlTextBox* value = l.list->GetValueBox(r);
    EXPECT_EQ(name->GetId(), 1000 + r);
    EXPECT_EQ(value->GetId(), 2000 + r);
    EXPECT_EQ(name->GetFrame().origin.y, 15 * r);
    EXPECT_EQ(name->GetSize().width, 100);
    EXPECT_EQ(value->GetFrame().origin.x, 100);
    EXPECT_EQ(value->GetSize().height, 15);
    ASSERT_NE(value->GetStyle(), nullptr);
    EXPECT_EQ(value->GetStyle()->GetFlags(), static_cast<std::uint32_t>(kTextBoxEditable | kTextBoxSingleClickEdit));
    EXPECT_EQ(value->GetTextBoxStyle()->GetBackgroundColour().ToCOLORREF(), win::RGB(192, 192, 192));
  }
  // A second Create must not add to the first: the count stays at one slider plus ten rows of two
  // boxes.
  l.list->Create(3, {{0, 0}, {210, 150}}, nullptr, &l.listener);
  EXPECT_EQ(l.list->GetChildren()->Count(), 1 + 20) << "placed again, the old boxes go";
}

TEST_F(PropertyListTest, TheSliderScrollsTheEntriesAndShortDictionariesLeaveRowsAlone) {
  List l;
  VDictionary* many = Strings(25);
  l.list->SetDictionary(many);
  many->Release();
  EXPECT_EQ(l.Row(0), "key 0=value 0");
  EXPECT_EQ(l.Row(9), "key 9=value 9");
  // The test hands the slider's event to the list itself. The far end of the slider shows the last
  // full page, so the first entry is 25 - 10 = 15.
  l.list->GetSlider()->SetFloatValue(1.0f);
  l.list->OnEvent(GetSharedEvent(l.list->GetSlider(), kEventActivated, 0));
  EXPECT_EQ(l.list->GetFirstEntry(), 15);
  EXPECT_EQ(l.Row(0), "key 15=value 15");
  EXPECT_EQ(l.Row(9), "key 24=value 24");

  VDictionary* two = Strings(2);
  l.list->SetDictionary(two);
  two->Release();
  EXPECT_EQ(l.list->GetFirstEntry(), 0);
  EXPECT_EQ(l.Row(1), "key 1=value 1");
  // Row 2 still holds entry 15 + 2 = 17 of the dictionary shown before.
  EXPECT_EQ(l.Row(2), "key 17=value 17") << "rows below the last entry stay as they were";
  l.list->SetDictionary(nullptr);
  EXPECT_EQ(l.Row(2), "=") << "without a dictionary every row is cleared";
}

TEST_F(PropertyListTest, EditedValuesGoBackByTheClassOfTheStoredValue) {
  struct Case {
    const char* name;
    // A plain function pointer that makes a fresh object for each case. The lambdas convert to it
    // only if they return exactly VObject*, hence the casts.
    VObject* (*make)();
    const char* typed;
    const char* shown;  // the row's value after UpdateRows
  };
  const std::vector<Case> cases = {
      {"a string is replaced", [] { return static_cast<VObject*>(new VString("old")); }, "new", "new"},
      {"a colour parses in place", [] { return static_cast<VObject*>(new VColour(9, 9, 9, 9)); }, "1, 2, 3, 4",
       "1, 2, 3, 4"},
      {"a point parses in place", [] { return static_cast<VObject*>(new VFoundation::VPoint()); }, "7,8", "7,8"},
      {"a tagged value parses in place", [] { return static_cast<VObject*>(new VFoundation::VValue(5)); }, "42", "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List l;
    auto* dictionary = new VDictionary();
    // Fills row 0, so that the edit happens in row 1 and the row reported below cannot be a
    // leftover zero.
    PutObject(dictionary, "first", new VString("x"));
    VObject* stored = c.make();
    // PutObject gives one reference away. This extra one keeps the old object alive after a string
    // is replaced, so the address comparison below stays meaningful.
    stored->Retain();
    PutObject(dictionary, "edited", stored);
    l.list->SetDictionary(dictionary);
    CtrlTextBox* value = l.list->GetValueBox(1);
    value->SetText(c.typed);
    CtrlEvent* event = GetSharedEvent(value, kEventActivated, 0);
    event->x = 4;
    event->y = 5;
    l.list->OnEvent(event);
    VObject* now = dictionary->ObjectAtIndex(1);
    EXPECT_EQ(now->GetClass(), stored->GetClass()) << "the key keeps its class";
    EXPECT_EQ(now == stored, dynamic_cast<VString*>(stored) == nullptr)
        << "strings are replaced, others change in place";
    // Refills the rows from the dictionary, so the text compared next is the stored value written
    // out again and not what was typed.
    l.list->UpdateRows();
    EXPECT_STREQ(l.list->GetValueBox(1)->GetText().CString(), c.shown);
    ASSERT_EQ(l.listener.events.size(), 1u);
    EXPECT_EQ(l.listener.events[0].type, kEventActivated);
    EXPECT_EQ(l.listener.events[0].source, l.list);
    // The event object is shared, so asking for it again reaches the one the list sent, with the
    // row still in reserved.
    EXPECT_EQ(GetSharedEvent(nullptr, -1, 0)->reserved, 1) << "the row";
    stored->Release();
    dictionary->Release();
  }
}

TEST_F(PropertyListTest, DroppedFilesAreStoredRelativeToTheImageFolder) {
  struct Case {
    const char* name;
    const char* dropped;
    bool relative;
    const char* stored;
  };
  // A path below /art/skins loses the folder and its slash. A path elsewhere, or with the option
  // off, is stored whole.
  const std::vector<Case> cases = {
      {"inside the image folder", "/art/skins/sub/knob.tga", true, "sub/knob.tga"},
      {"elsewhere", "/elsewhere/knob.tga", true, "/elsewhere/knob.tga"},
      {"relative paths off", "/art/skins/sub/knob.tga", false, "/art/skins/sub/knob.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VFoundation::VImage::GetImageFolder()->SetString("/art/skins");
    List l;
    l.list->SetRelativePaths(c.relative);
    auto* dictionary = new VDictionary();
    PutObject(dictionary, "imBackground", new VColour(1, 2, 3, 4));
    l.list->SetDictionary(dictionary);
    VString path;
    path.SetString(c.dropped);
    // x 50 is in the name column, 0 to 99, and x 150 in the value column; y 5 is in row 0 for
    // both.
    EXPECT_FALSE(l.list->OnDropFiles({50, 5}, 0, &path)) << "a name box takes no drop";
    EXPECT_TRUE(l.list->OnDropFiles({150, 5}, 0, &path));
    auto* stored = dynamic_cast<VString*>(dictionary->ObjectAtIndex(0));
    ASSERT_NE(stored, nullptr) << "the path replaces the value, whatever its class";
    EXPECT_STREQ(stored->CString(), c.stored);
    EXPECT_STREQ(l.list->GetValueBox(0)->GetText().CString(), c.stored);
    ASSERT_EQ(l.listener.events.size(), 1u);
    EXPECT_EQ(l.listener.events[0].x, 150);
    dictionary->Release();
  }
}

TEST_F(PropertyListTest, AClickAndTypingEditAValueThroughTheWindow) {
  ctrltest::RootWindow window(260, 200);
  ctrltest::Listener listener;
  auto* list = new CtrlPropertyList();
  list->Create(3, {{10, 10}, {210, 150}}, window.root, &listener);
  // The root holds the list from here on, so the pointer stays usable while the window exists.
  list->Release();
  auto* dictionary = new VDictionary();
  PutObject(dictionary, "colour", new VColour(9, 9, 9, 9));
  list->SetDictionary(dictionary);
  // The list's origin (10, 10) plus a point in the value column, halfway down the first 15 pixel
  // row.
  window.Click(10 + 150, 10 + 7);
  ASSERT_TRUE(list->GetValueBox(0)->IsEditing()) << "one click opens the value's edit";
  window.Type("10, 20, 30, 40");
  window.Key(win::VK_RETURN, "\r");
  auto* colour = dynamic_cast<VColour*>(dictionary->ObjectAtIndex(0));
  ASSERT_NE(colour, nullptr);
  // A COLORREF carries no alpha, so the typed 40 is not part of this comparison.
  EXPECT_EQ(colour->ToCOLORREF(), win::RGB(10, 20, 30));
  ASSERT_FALSE(listener.events.empty());
  EXPECT_EQ(listener.events.back().source, list);
  dictionary->Release();
}

}  // namespace
