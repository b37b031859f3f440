// CQuorvinServerMenu against a stand-in unit list: the entries of each case, names from
// the network taken literally, and the rebuild before every opening.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit_recorders.h"
#include "toolkit_test_support.h"
#include "vstgui/CQuorvinServerMenu.h"

using namespace toolkit_tests;
namespace headless = win::headless;

namespace {

// The tests set the fields directly and the menu reads them through the interface. The menu is
// handed a plain pointer to a local object, so the source has to stay alive for as long as the
// menu can be opened.
class StandInSource : public QuorvinServerSource {
 public:
  bool hasManualAddress() const override { return manual; }
  std::uint32_t getManualAddress() const override { return address; }
  // A count of 0 means the number of names. With names {"alpha"} and count 3 this answers 3, so
  // indices 1 and 2 are counted but have no name.
  std::uint32_t getNumberOfServers() const override { return count ? count : static_cast<std::uint32_t>(names.size()); }
  void getServerName(std::int16_t index, char* buffer, std::int16_t length) const override {
    // Leaves the buffer as the caller had it, which is how a unit that has gone shows itself.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return;
    // strncpy adds no terminator when the name fills the length, so the caller has to end the text
    // itself.
    std::strncpy(buffer, names[index].c_str(), static_cast<std::size_t>(length));
  }
  bool manual = false;
  std::uint32_t address = 0;
  std::vector<std::string> names;
  std::uint32_t count = 0;  // when set, more units than there are names: some have gone
};

std::vector<std::string> entries(const COptionMenu& menu) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < menu.getNbEntries(); ++i) {
    char text[256];
    menu.getEntry(i, text);
    out.push_back(text);
  }
  return out;
}

using Texts = std::vector<std::string>;

}  // namespace

// The first entry changes and the separator appears once the flag is set or the unit count is
// above 0. The address line needs both the flag and a nonzero address. Its bytes are read from the
// top: 0xC0A80114 is C0, A8, 01, 14, or 192.168.1.20.
TEST(ServerMenu, RebuildListsUnitsAfterTheManualAddress) {
  struct Case {
    const char* name;
    bool manual;
    std::uint32_t address;
    Texts units;
    std::uint32_t count;
    Texts expected;
  } cases[] = {
      {"nothing", false, 0, {}, 0, {"No Pelorins Found", "Manual IP Address..."}},
      {"address only", true, 0xC0A80114, {}, 0, {"No Pelorin Selected", "Manual IP Address...", "-", "192.168.1.20"}},
      {"flag with address 0",
       true,
       0,
       {"alpha", "beta"},
       0,
       {"No Pelorin Selected", "Manual IP Address...", "-", "alpha", "beta"}},
      {"address 0 without units", true, 0, {}, 0, {"No Pelorin Selected", "Manual IP Address...", "-"}},
      {"units and address",
       true,
       0x7F000002,
       {"alpha"},
       0,
       {"No Pelorin Selected", "Manual IP Address...", "-", "127.0.0.2", "alpha"}},
      {"address without flag",
       false,
       0x7F000002,
       {"alpha"},
       0,
       {"No Pelorin Selected", "Manual IP Address...", "-", "alpha"}},
      {"units gone since the count",
       false,
       0,
       {"alpha"},
       3,
       {"No Pelorin Selected", "Manual IP Address...", "-", "alpha"}},
      {"long name",
       false,
       0,
       {std::string(300, 'n')},
       0,
       {"No Pelorin Selected", "Manual IP Address...", "-", std::string(255, 'n')}},
  };
  for (const Case& c : cases) {
    StandInSource source;
    source.manual = c.manual;
    source.address = c.address;
    source.names = c.units;
    source.count = c.count;
    CQuorvinServerMenu menu(CRect(0, 0, 100, 20), nullptr, 8);
    menu.setPlugin(&source);
    menu.rebuild();
    EXPECT_EQ(entries(menu), c.expected) << c.name;
    EXPECT_EQ(menu.getCurrent(), 0) << c.name;
  }
}

// A menu that was given no source keeps its entries through rebuild, and it answers to its base
// class's type name but not to its own.
TEST(ServerMenu, WithoutAPluginTheEntriesStay) {
  CQuorvinServerMenu menu(CRect(0, 0, 100, 20), nullptr, 8);
  menu.addEntry("kept");
  menu.rebuild();
  EXPECT_EQ(entries(menu), Texts{"kept"});
  EXPECT_TRUE(menu.isTypeOf("COptionMenu"));
  EXPECT_FALSE(menu.isTypeOf("CQuorvinServerMenu"));
}

class ServerMenuInFrame : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    menu = new CQuorvinServerMenu(CRect(10, 10, 110, 30), &listener, 8);
    frame->addView(menu);
  }
  void TearDown() override {
    // The frame goes before the base class destroys the host window around it. The menu was handed
    // to the frame and is not released separately.
    frame->forget();
    HostWindowTest::TearDown();
  }
  // The chooser has to be in place before the click, since the menu opens and is answered while
  // the click is processed. The point (20, 20) lies inside the menu's rectangle.
  headless::MenuShown open(headless::MenuChooser chooser) {
    headless::SetMenuChooser(std::move(chooser));
    const win::POINT p = screenOf(frame, 20, 20);
    headless::Click(p.x, p.y, headless::Button::Left, 50);
    EXPECT_TRUE(headless::RunUntilIdle());
    return headless::MenuHistory().back();
  }
  RecordingEditor editor;
  RecordingListener listener;
  CFrame* frame = nullptr;
  CQuorvinServerMenu* menu = nullptr;
};

TEST_F(ServerMenuInFrame, OpensWithTheUnitsKnownNowAndTakesNamesLiterally) {
  StandInSource source;
  source.names = {"-", "-Tstudio", "-Mrack"};
  menu->setPlugin(&source);
  // This entry must be gone when the menu opens: the six items are the three fixed ones and the
  // three units.
  menu->addEntry("stale");
  const headless::MenuShown shown = open(headless::ChooseText("-Mrack"));
  ASSERT_EQ(shown.items.size(), 6u);
  EXPECT_EQ(shown.items[0].text, "No Pelorin Selected");
  // The menu's own "-" at index 2 is a separator, while the unit named "-" at index 3 must stay an
  // ordinary entry.
  EXPECT_EQ(shown.items[2].flags & win::MF_SEPARATOR, win::MF_SEPARATOR);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(shown.items[i].flags, 0u) << "an ordinary, choosable entry";
    EXPECT_EQ(shown.items[i].text, source.names[i - 3]);
    EXPECT_EQ(shown.items[i].id, static_cast<win::UINT>(i));
  }
  ASSERT_EQ(listener.controls.size(), 1u);
  EXPECT_EQ(listener.controls[0], menu);
  // Three fixed entries come first, so the third unit has index 3 + 2 = 5.
  EXPECT_EQ(menu->getCurrent(), 5);

  source.names = {"beta"};
  source.manual = true;
  source.address = 0x0A000001;
  const headless::MenuShown again = open(nullptr);
  ASSERT_EQ(again.items.size(), 5u);
  EXPECT_EQ(again.items[3].text, "10.0.0.1");
  EXPECT_EQ(again.items[4].text, "beta");
}
