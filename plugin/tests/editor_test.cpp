// The effect's editor: its views, what it shows in each mode, what its controls do, the
// manual-address box, the remote launch, and its agreement with the plug-in both ways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CycleFrames.h"
#include "EditorHarness.h"
#include "PelorinPatches.h"
#include "QuorvinClient.h"
#include "QuorvinServerList.h"
#include "RemoteProgram.h"
#include "TestHost.h"
#include "scoped_variable.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"
#include "testing/ExchangeWorkerProbe.h"
#include "testing/RemoteProgramFolders.h"
#include "vstgui/CFrame.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CQuorvinServerMenu.h"
#include "vstgui/CTextEdit.h"
#include "win/dnssd.h"
#include "win/input.h"
#include "win/message.h"
#include "win/paths.h"
#include "win/testing/dnssd.h"
#include "win/prompt.h"
#include "win/registry.h"
#include "win/testing/clock.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"

namespace {

using quorvintest::Address;
using quorvintest::EditorHarness;
using quorvintest::Host;
using E = QuorvinEditor;
using VSTGUI::CPoint;

// --- Building and closing ---

TEST(EditorTest, OpensWithEveryViewOfTheEffectAndClosesWithoutATrace) {
  EditorHarness h;
  ERect* rect = nullptr;
  ASSERT_EQ(h.plugin().dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 750);
  EXPECT_EQ(rect->bottom - rect->top, 534);

  const long windowsBefore = win::headless::LiveWindows();
  ASSERT_TRUE(h.Open());
  EXPECT_TRUE(h.editor().isOpen());
  for (int id = 0; id < E::kViewCount; ++id) {
    if (id == E::kRoutingMenu) continue;
    EXPECT_NE(h.editor().view(static_cast<E::ViewId>(id)), nullptr) << E::kViewNames[id];
  }
  EXPECT_EQ(h.editor().view(E::kRoutingMenu), nullptr) << "the five-target menu is the instrument's";
  for (E::ViewId aside : {E::kChannelMenu, E::kRoutingMenu2, E::kAboutBox, E::kManualIP})
    EXPECT_FALSE(h.InFrame(aside)) << E::kViewNames[aside];
  EXPECT_TRUE(h.InFrame(E::kLaunchButton));
  const long windowsOpen = win::headless::LiveWindows();
  EXPECT_GT(windowsOpen, windowsBefore);
  // A second opening while open starts afresh instead of stacking a second frame.
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(win::headless::LiveWindows(), windowsOpen);

  h.Close();
  EXPECT_FALSE(h.editor().isOpen());
  EXPECT_EQ(h.editor().getFrame(), nullptr);
  EXPECT_EQ(h.editor().view(E::kLaunchButton), nullptr);
  EXPECT_EQ(win::headless::LiveWindows(), windowsBefore);
  // Refreshes while closed do nothing, and a second opening builds everything again.
  h.editor().refreshAll();
  ASSERT_TRUE(h.Open());
  EXPECT_NE(h.editor().view(E::kManualIPTextEdit), nullptr);
}

TEST(EditorTest, OpeningWithoutAWindowFailsAndLeavesNothingBehind) {
  EditorHarness h;
  const long windowsBefore = win::headless::LiveWindows();
  EXPECT_EQ(h.plugin().dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 0);
  EXPECT_FALSE(h.editor().isOpen());
  EXPECT_EQ(h.editor().getFrame(), nullptr);
  EXPECT_EQ(h.editor().view(E::kLed1), nullptr);
  EXPECT_EQ(win::headless::LiveWindows(), windowsBefore);
}

TEST(EditorTest, ClosingWithABoxAndAPopupShownReleasesThem) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.10");
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kLogoButton));
  ASSERT_TRUE(h.InFrame(E::kAboutBox));
  auto* channels = dynamic_cast<VSTGUI::CMenuMap*>(h.editor().view(E::kChannelMenu));
  ASSERT_NE(channels, nullptr);
  channels->popup(h.editor().getFrame(), nullptr);
  // Under the sanitizers a view left behind or freed twice shows here.
  h.Close();
  EXPECT_EQ(h.editor().getFrame(), nullptr);
}

// --- What each mode shows ---

struct ModeCase {
  const char* name;
  std::function<void(Quorvin&)> setUp;
  std::vector<std::pair<E::ViewId, int>> images;
  bool sourceInFrame;
  std::vector<std::pair<E::ViewId, bool>> mouse;
  bool menusEnabled;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class EditorModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(EditorModeTest, ShowsTheModesPictures) {
  const ModeCase& c = GetParam();
  EditorHarness h;
  h.SelectManualUnit("127.0.96.11");
  c.setUp(h.plugin());
  ASSERT_TRUE(h.Open());
  for (const auto& [id, image] : c.images) EXPECT_EQ(h.Image(id), image) << E::kViewNames[id];
  EXPECT_EQ(h.InFrame(E::kSourceFx), c.sourceInFrame);
  for (const auto& [id, enabled] : c.mouse) EXPECT_EQ(h.Mouse(id), enabled) << "mouse on " << E::kViewNames[id];
  for (E::ViewId id : {E::kMultiBankMenu, E::kMultiPatchMenu, E::kLatencyMenu}) {
    auto* m = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(id));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->isMenuEnabled(), c.menusEnabled) << E::kViewNames[id];
  }
  // The refresh button's third image is its inactive look.
  const int refreshImage = c.menusEnabled ? 0 : 2;
  EXPECT_EQ(h.DrawnImage(E::kRefreshButton), refreshImage);

  // The same pictures when the state changes while the editor is open.
  h.Close();
  h.plugin().selectUnit(kUnitIndexNone);
  ASSERT_TRUE(h.Open());
  h.SelectManualUnit("127.0.96.11");
  c.setUp(h.plugin());
  h.editor().refreshControls();
  for (const auto& [id, image] : c.images) EXPECT_EQ(h.Image(id), image) << "refreshed: " << E::kViewNames[id];
  EXPECT_EQ(h.InFrame(E::kSourceFx), c.sourceInFrame);
  EXPECT_EQ(h.DrawnImage(E::kRefreshButton), refreshImage) << "refreshed";
}

// No unit answers at these addresses: the unit's caption says the editor waits for it, and
// the audio-in light and the strips' lamps stay unlit (lit where a unit answers:
// editor_replies_test.cpp).
INSTANTIATE_TEST_SUITE_P(
    Table, EditorModeTest,
    testing::Values(ModeCase{"normal, channel 5, FX B, audio on",
                             [](Quorvin& p) {
                               p.setRouting(5);
                               p.setMidiTarget(2);
                             },
                             {{E::kMultiBankLabel, 0},
                              {E::kMultiPatchLabel, 0},
                              {E::kSingleBankLabel, 0},
                              {E::kSinglePatchLabel, 0},
                              {E::kLatencyLabel, 0},
                              {E::kBufferSizeMismatchLabel, 0},
                              {E::kSampleRateMismatchLabel, 0},
                              {E::kAudioDropoutsLabel, 0},
                              {E::kMidiDestination, 5},
                              {E::kSendMidiTo, 1},
                              {E::kAudioIconIn, 1},
                              {E::kToControl, 6},
                              {E::kSourceFx, 2},
                              {E::kLeftSide, 2},
                              {E::kTopLeft, 2},
                              {E::kTopMid, 5},
                              {E::kTopRight, 0},
                              {E::kBottom, 5},
                              {E::kAudio, 19},
                              {E::kReceiveAudioFrom, 0},
                              {E::kAudioChannel, 5},
                              {E::kEnableAudio, 0},
                              {E::kLed1, 0},
                              {E::kLed2, 0},
                              {E::kConnectedToLabel, 1}},
                             true,
                             {{E::kLeftSide, true},
                              {E::kTopLeft, true},
                              {E::kTopRight, true},
                              {E::kBottom, true},
                              {E::kAudio, true},
                              {E::kChannelMenuButton, true},
                              {E::kRoutingMenuButton, true}},
                             true},
                    ModeCase{
                        "normal, FX bus 2, Mix, audio off",
                        [](Quorvin& p) {
                          p.setRouting(17);
                          p.setMidiTarget(4);
                          p.setAudioEnabled(false);
                        },
                        {{E::kMultiBankLabel, 0},
                         {E::kSingleBankLabel, 1},
                         {E::kSinglePatchLabel, 1},
                         {E::kMidiDestination, 17},
                         {E::kSendMidiTo, 0},
                         {E::kAudioIconIn, 1},
                         {E::kToControl, 0},
                         {E::kSourceFx, 4},
                         {E::kLeftSide, 4},
                         {E::kTopLeft, 8},
                         {E::kTopMid, 17},
                         {E::kTopRight, 0},
                         {E::kBottom, 36},
                         {E::kAudio, 19},
                         {E::kReceiveAudioFrom, 1},
                         {E::kAudioChannel, 19},
                         {E::kEnableAudio, 1}},
                        true,
                        {{E::kLeftSide, true}, {E::kTopLeft, true}, {E::kAudio, false}, {E::kRoutingMenuButton, true}},
                        true},
                    ModeCase{"entire unit, audio on",
                             [](Quorvin& p) { p.setRouting(19); },
                             {{E::kMultiBankLabel, 0},
                              {E::kSingleBankLabel, 1},
                              {E::kSinglePatchLabel, 1},
                              {E::kLatencyLabel, 0},
                              {E::kMidiDestination, 19},
                              {E::kSendMidiTo, 0},
                              {E::kAudioIconIn, 1},
                              {E::kToControl, 1},
                              {E::kLeftSide, 5},
                              {E::kTopLeft, 9},
                              {E::kTopMid, 0},
                              {E::kTopRight, 1},
                              {E::kBottom, 38},
                              {E::kAudio, 19},
                              {E::kReceiveAudioFrom, 0},
                              {E::kAudioChannel, 18},
                              {E::kEnableAudio, 0},
                              {E::kConnectedToLabel, 1}},
                             false,
                             {{E::kLeftSide, false},
                              {E::kTopLeft, false},
                              {E::kTopRight, true},
                              {E::kBottom, true},
                              {E::kAudio, true},
                              {E::kChannelMenuButton, true},
                              {E::kRoutingMenuButton, false}},
                             true},
                    ModeCase{"entire unit, audio off",
                             [](Quorvin& p) {
                               p.setRouting(19);
                               p.setAudioEnabled(false);
                             },
                             {{E::kAudio, 19}, {E::kReceiveAudioFrom, 1}, {E::kAudioChannel, 19}, {E::kEnableAudio, 1}},
                             false,
                             {{E::kAudio, false}},
                             true},
                    ModeCase{"not ready: no unit selected",
                             [](Quorvin& p) { p.selectUnit(kUnitIndexNone); },
                             {{E::kMultiBankLabel, 1},
                              {E::kMultiPatchLabel, 1},
                              {E::kSingleBankLabel, 1},
                              {E::kSinglePatchLabel, 1},
                              {E::kLatencyLabel, 1},
                              {E::kBufferSizeMismatchLabel, 1},
                              {E::kSampleRateMismatchLabel, 1},
                              {E::kAudioDropoutsLabel, 1},
                              {E::kMidiDestination, 20},
                              {E::kSendMidiTo, 2},
                              {E::kAudioIconIn, 1},
                              {E::kToControl, 3},
                              {E::kLeftSide, 5},
                              {E::kTopLeft, 10},
                              {E::kTopMid, 19},
                              {E::kTopRight, 2},
                              {E::kBottom, 39},
                              {E::kAudio, 19},
                              {E::kReceiveAudioFrom, 1},
                              {E::kAudioChannel, 19},
                              {E::kEnableAudio, 2},
                              {E::kLed1, 2},
                              {E::kLed2, 2},
                              {E::kLed3, 2},
                              {E::kConnectedToLabel, 0}},
                             false,
                             {{E::kLeftSide, false},
                              {E::kTopLeft, false},
                              {E::kTopRight, false},
                              {E::kBottom, false},
                              {E::kAudio, false},
                              {E::kChannelMenuButton, false},
                              {E::kRoutingMenuButton, false}},
                             false}));

TEST(EditorTest, NormalModeNeverOffersTheSourceAsTarget) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.12");
  ASSERT_TRUE(h.Open());
  for (E::ViewId id : {E::kLeftSide, E::kTopLeft}) {
    auto* picture = dynamic_cast<VSTGUI::CMovieMap*>(h.editor().view(id));
    ASSERT_NE(picture, nullptr);
    const VSTGUI::HotSpot* source = picture->hotSpotWithValue(0);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->enabled) << E::kViewNames[id];
  }
}

TEST(EditorTest, BusyChannelAndMismatchLightsShow) {
  EditorHarness h;
  // Another instance holds channel 0 of the same unit.
  auto first = quorvintest::MakePlugin();
  ASSERT_TRUE(first);
  first->setManualAddress(Address("127.0.96.13"));
  first->selectUnit(kUnitIndexManual);
  h.SelectManualUnit("127.0.96.13");
  ASSERT_TRUE(h.plugin().isChannelBusy());
  h.plugin().setBufferSizeMismatch(true);
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.Image(E::kAudioIconIn), 2);
  EXPECT_EQ(h.Image(E::kToControl), 7);
  EXPECT_EQ(h.Image(E::kLed1), 1);
  EXPECT_EQ(h.Image(E::kLed2), 0);

  // The other instance moves away: this one's pictures follow at once.
  first->setRouting(3);
  EXPECT_FALSE(h.plugin().isChannelBusy());
  h.Idle();
  // No longer "In use"; unlit while no unit answers.
  EXPECT_EQ(h.Image(E::kAudioIconIn), 1);
  EXPECT_EQ(h.Image(E::kToControl), 6);
  h.plugin().setSampleRateMismatch(true);
  h.Idle();
  EXPECT_EQ(h.Image(E::kLed2), 1);
}

// The unit's replies do not fit what the system lets a socket hold: the buffer-size
// light, and a notice that says what to change, for as long as it lasts.
TEST(EditorTest, AShortReceiveBufferLightsTheBufferLightAndSaysWhatToChange) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.14");
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.Image(E::kLed1), 0);
  h.plugin().setReceiveBufferShortfall(409600);
  h.Idle();
  EXPECT_EQ(h.Image(E::kLed1), 1);
  const std::string notice = h.editor().noticeShown();
  EXPECT_EQ(notice, "Sound is lost: a network buffer is too small. Set net.core.rmem_max to 409600.");
  EXPECT_TRUE(h.Snapshot("editor_receive_buffer_short.png"));
  // A click takes it away; the next refresh, while it lasts, shows it again.
  ASSERT_TRUE(h.Click(E::kEnableAudioButton));
  ASSERT_TRUE(h.Click(E::kEnableAudioButton));
  EXPECT_EQ(h.editor().noticeShown(), notice);

  h.plugin().setReceiveBufferShortfall(0);
  h.Idle();
  EXPECT_EQ(h.Image(E::kLed1), 0);
  EXPECT_STREQ(h.editor().noticeShown(), "");
}

// The same for the unit's datagrams, which no send queue the system grants can hold,
// alone and with the replies: the light, and every limit to change, with its value.
TEST(EditorTest, AShortSendBufferSaysWhatToChangeAloneAndWithTheReceiveBuffer) {
  struct Row {
    std::uint32_t receive;
    std::uint32_t send;
    const char* notice;
  };
  const Row rows[] = {
      {0, 487424, "Sound is lost: a network buffer is too small. Set net.core.wmem_max to 487424."},
      {409600, 487424,
       "Sound is lost: network buffers are too small. Set net.core.rmem_max to 409600 and net.core.wmem_max to "
       "487424."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.notice);
    EditorHarness h;
    h.SelectManualUnit("127.0.96.14");
    ASSERT_TRUE(h.Open());
    h.plugin().setReceiveBufferShortfall(row.receive);
    h.plugin().setSendBufferShortfall(row.send);
    h.Idle();
    EXPECT_EQ(h.Image(E::kLed1), 1);
    EXPECT_STREQ(h.editor().noticeShown(), row.notice);

    h.plugin().setReceiveBufferShortfall(0);
    h.plugin().setSendBufferShortfall(0);
    h.Idle();
    EXPECT_EQ(h.Image(E::kLed1), 0);
    EXPECT_STREQ(h.editor().noticeShown(), "");
  }
}

TEST(EditorTest, DropoutLightFollowsTheFlagAtIdleAndItsButtonClearsIt) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.14");
  QuorvinClient::SetAudioDropouts(false);
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.Image(E::kLed3), 0);
  QuorvinClient::SetAudioDropouts(true);
  EXPECT_EQ(h.Image(E::kLed3), 0) << "shown at the next idle";
  h.Idle();
  EXPECT_EQ(h.Image(E::kLed3), 1);
  ASSERT_TRUE(h.Click(E::kAudioDropoutsButton));
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  EXPECT_EQ(h.Image(E::kLed3), 0);
}

// --- The plug-in and the editor agree both ways ---

TEST(EditorTest, HostChangesShowAtTheNextIdle) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.15");
  ASSERT_TRUE(h.Open());
  ASSERT_EQ(h.Image(E::kMidiDestination), 0);

  // On the GUI thread the editor follows at once.
  h.plugin().setParameter(0, (7 + 0.5f) / 19);
  EXPECT_EQ(h.Image(E::kMidiDestination), 7);

  // Automation from the audio thread reaches the editor at its next idle.
  std::thread audio([&] {
    h.plugin().setParameter(0, (11 + 0.5f) / 19);
    h.plugin().setParameter(2, 0.0f);
  });
  audio.join();
  EXPECT_EQ(h.Image(E::kMidiDestination), 7);
  h.Idle();
  EXPECT_EQ(h.Image(E::kMidiDestination), 11);
  EXPECT_EQ(h.Image(E::kEnableAudio), 1);
}

TEST(EditorTest, AUnitFoundMeanwhileShowsAfterTheNextTick) {
  EditorHarness h;
  win::headless::UseVirtualClock(true);
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.Image(E::kMidiDestination), 20);
  auto* units = dynamic_cast<VSTGUI::CQuorvinServerMenu*>(h.editor().view(E::kConnectedToMenu));
  ASSERT_NE(units, nullptr);
  char entry[256];
  ASSERT_TRUE(units->getEntry(0, entry));
  EXPECT_STREQ(entry, "No Pelorins Found");

  // Discovery reports on its own thread; the plug-in takes the unit at its next tick.
  win::dnssd::script::Announce("Unit A", Address("127.0.96.27"));
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  ASSERT_TRUE(quorvintest::WaitUntil([&] {
    win::PumpMessages(1000);
    EXPECT_TRUE(ExchangeWorkerProbe::WaitSettled(quorvintest::kWait));
    h.Idle();
    return h.plugin().getUnitIndex() == 0;
  }));
  EXPECT_EQ(h.Image(E::kMidiDestination), 0);
  EXPECT_EQ(h.Image(E::kLed1), 0);
  ASSERT_TRUE(units->getEntry(3, entry));
  EXPECT_STREQ(entry, "Unit A");
  EXPECT_EQ(units->getCurrent(), 3);
}

struct ClampCase {
  float value;
  int routing;
};

class EditorClampTest : public testing::TestWithParam<ClampCase> {};

TEST_P(EditorClampTest, HostValuesOutsideTheRangeShowAsItsEnds) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.16");
  ASSERT_TRUE(h.Open());
  h.plugin().setParameter(0, GetParam().value);
  h.plugin().setParameter(1, GetParam().value);
  EXPECT_EQ(h.Image(E::kMidiDestination), GetParam().routing);
  EXPECT_EQ(h.Image(E::kTopMid), GetParam().routing);
  const int target = GetParam().value >= 1.0f ? 4 : 1;
  EXPECT_EQ(h.Image(E::kLeftSide), target);
}

INSTANTIATE_TEST_SUITE_P(Table, EditorClampTest,
                         testing::Values(ClampCase{1.0f, 18}, ClampCase{7.5f, 18}, ClampCase{-0.25f, 0},
                                         ClampCase{-1e9f, 0}, ClampCase{INFINITY, 18}));

TEST(EditorTest, ClicksChangeThePluginAndTellTheHost) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.17");
  ASSERT_TRUE(h.Open());
  const std::size_t before = Host().Automated().size();

  // The routing strip: hot spot of channel 3.
  auto* bottom = dynamic_cast<VSTGUI::CMovieMap*>(h.editor().view(E::kBottom));
  ASSERT_NE(bottom, nullptr);
  const VSTGUI::HotSpot* three = bottom->hotSpotWithValue(3);
  ASSERT_NE(three, nullptr);
  ASSERT_TRUE(h.Click(CPoint(bottom->size.left + three->rect.left + 2, bottom->size.top + three->rect.top + 2)));
  EXPECT_EQ(h.plugin().getRouting(), 3);
  EXPECT_EQ(h.Image(E::kMidiDestination), 3);

  ASSERT_TRUE(h.Click(E::kEnableAudioButton));
  EXPECT_FALSE(h.plugin().getAudioEnabled());
  EXPECT_EQ(h.Image(E::kEnableAudio), 1);

  auto automated = Host().Automated();
  ASSERT_EQ(automated.size(), before + 2);
  EXPECT_EQ(automated[before].first, 0);
  EXPECT_FLOAT_EQ(automated[before].second, 3.5f / 19);
  EXPECT_EQ(automated[before + 1].first, 2);
  EXPECT_FLOAT_EQ(automated[before + 1].second, 0.0f);

  // The entire unit has no place on the parameter's scale: nothing to record.
  ASSERT_TRUE(h.Click(E::kTopRightButton));
  EXPECT_EQ(h.plugin().getRouting(), 19);
  EXPECT_EQ(Host().Automated().size(), before + 2);
}

// Each control's action, driven through the listener with the control's value set as a
// click would leave it.
struct ActionCase {
  const char* name;
  std::function<void(Quorvin&)> setUp;
  E::ViewId control;
  int index;  // -1: the control's value is not touched
  std::function<bool(Quorvin&)> check;
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class EditorActionTest : public testing::TestWithParam<ActionCase> {};

TEST_P(EditorActionTest, ActsOnThePlugin) {
  const ActionCase& c = GetParam();
  EditorHarness h;
  h.SelectManualUnit("127.0.96.18");
  c.setUp(h.plugin());
  ASSERT_TRUE(h.Open());
  VSTGUI::CView* view = h.editor().view(c.control);
  auto* control = dynamic_cast<VSTGUI::CControl*>(view);
  ASSERT_NE(control, nullptr);
  if (c.index >= 0) {
    if (auto* picture = dynamic_cast<VSTGUI::CMovieMap*>(control))
      picture->setIndex(c.index);
    else if (auto* menuMap = dynamic_cast<VSTGUI::CMenuMap*>(control))
      menuMap->setIndex(c.index);
    else if (auto* option = dynamic_cast<VSTGUI::COptionMenu*>(control))
      option->setCurrent(c.index);
  }
  h.editor().valueChanged(nullptr, control);
  EXPECT_TRUE(c.check(h.plugin()));
}

auto Nothing = [](Quorvin&) {};

INSTANTIATE_TEST_SUITE_P(
    Table, EditorActionTest,
    testing::Values(
        ActionCase{"channel menu picks channel 7", Nothing, E::kChannelMenu, 7,
                   [](Quorvin& p) { return p.getRouting() == 7; }},
        ActionCase{"four-target menu entry 2 is FX C", Nothing, E::kRoutingMenu2, 2,
                   [](Quorvin& p) { return p.getMidiTarget() == 3; }},
        ActionCase{"top left on a channel: FX B with Mix set", [](Quorvin& p) { p.setMidiTarget(4); }, E::kTopLeft, 2,
                   [](Quorvin& p) { return p.getMidiTarget() == 2; }},
        ActionCase{"top left on a bus counts from 4", [](Quorvin& p) { p.setRouting(16); }, E::kTopLeft, 7,
                   [](Quorvin& p) { return p.getMidiTarget() == 3; }},
        ActionCase{"left side picks its target", Nothing, E::kLeftSide, 4,
                   [](Quorvin& p) { return p.getMidiTarget() == 4; }},
        ActionCase{"entire unit button", Nothing, E::kTopRightButton, -1,
                   [](Quorvin& p) { return p.getRouting() == 19; }},
        ActionCase{"routing strip under Mix counts from 19", [](Quorvin& p) { p.setMidiTarget(4); }, E::kBottom, 25,
                   [](Quorvin& p) { return p.getRouting() == 6; }},
        ActionCase{"routing strip", Nothing, E::kBottom, 12, [](Quorvin& p) { return p.getRouting() == 12; }},
        ActionCase{"audio strip", Nothing, E::kAudio, 9, [](Quorvin& p) { return p.getRouting() == 9; }},
        ActionCase{"audio switch picture", Nothing, E::kEnableAudio, -1,
                   [](Quorvin& p) { return !p.getAudioEnabled(); }},
        ActionCase{"audio switch button twice", [](Quorvin& p) { p.setAudioEnabled(false); }, E::kEnableAudioButton, -1,
                   [](Quorvin& p) { return p.getAudioEnabled(); }},
        ActionCase{"latency entry 3 is 8 blocks", Nothing, E::kLatencyMenu, 3,
                   [](Quorvin& p) { return p.getLatency() == 8; }},
        ActionCase{"unit menu entry 0 deselects", Nothing, E::kConnectedToMenu, 0,
                   [](Quorvin& p) { return p.getUnitIndex() == kUnitIndexNone; }},
        ActionCase{"unit menu entry 3 is the manual address", [](Quorvin& p) { p.selectUnit(kUnitIndexNone); },
                   E::kConnectedToMenu, 3, [](Quorvin& p) { return p.getUnitIndex() == kUnitIndexManual; }},
        ActionCase{"unit menu separator does nothing", Nothing, E::kConnectedToMenu, 2,
                   [](Quorvin& p) { return p.getUnitIndex() == kUnitIndexManual; }}));

TEST(EditorTest, LatencyEntriesNameSamplesAndMillisecondsAndFollowTheBlockSize) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.19");
  ASSERT_TRUE(h.Open());
  auto* latency = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kLatencyMenu));
  ASSERT_NE(latency, nullptr);
  ASSERT_EQ(latency->getNbEntries(), 8);
  char text[256];
  ASSERT_TRUE(latency->getEntry(0, text));
  EXPECT_STREQ(text, "512 Samples (10.67 msec.)");
  ASSERT_TRUE(latency->getEntry(7, text));
  EXPECT_STREQ(text, "4096 Samples (85.33 msec.)");
  EXPECT_EQ(latency->getCurrent(), static_cast<int>(h.plugin().getLatency() / 2) - 1);

  h.plugin().setBlockSize(64);
  ASSERT_TRUE(latency->getEntry(0, text));
  EXPECT_STREQ(text, "128 Samples (2.67 msec.)");

  // A latency chosen in one instance is every instance's.
  auto other = quorvintest::MakePlugin();
  ASSERT_TRUE(other);
  ASSERT_NE(other->getLatency(), 4u);
  latency->setCurrent(1);
  h.editor().valueChanged(nullptr, latency);
  EXPECT_EQ(other->getLatency(), 4u);
  EXPECT_EQ(h.plugin().getLatency(), 4u);
  EXPECT_EQ(latency->getCurrent(), 1);
}

// --- Unit menu ---

// Announces units, waits until the list holds them and spends the new instance's pick of
// the first one found: else a tick (the module's own thread runs one when the host's are
// late) may select unit 0 after the test chose another.
void ListUnits(EditorHarness& h, std::initializer_list<std::pair<const char*, const char*>> units) {
  for (const auto& [name, address] : units) win::dnssd::script::Announce(name, Address(address));
  ASSERT_TRUE(quorvintest::WaitUntil([&] { return QuorvinServerList::GetNumberOfServers() == units.size(); }));
  h.plugin().onServerListChanged();
}

struct UnitMenuCase {
  const char* name;
  bool manual;
  int selected;  // unit index in the plug-in
  int entry;     // the entry shown
};

void PrintTo(const UnitMenuCase& c, std::ostream* out) { *out << c.name; }

class EditorUnitMenuTest : public testing::TestWithParam<UnitMenuCase> {};

TEST_P(EditorUnitMenuTest, ShowsTheSelectedUnitsEntry) {
  const UnitMenuCase& c = GetParam();
  EditorHarness h;
  ListUnits(h, {{"Unit A", "127.0.96.20"}, {"Unit B", "127.0.96.21"}});
  if (HasFatalFailure()) return;
  if (c.manual) h.plugin().setManualAddress(Address("192.168.1.20"));
  h.plugin().selectUnit(c.selected);
  ASSERT_TRUE(h.Open());
  auto* units = dynamic_cast<VSTGUI::CQuorvinServerMenu*>(h.editor().view(E::kConnectedToMenu));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->getCurrent(), c.entry);

  // Choosing the entry shown selects the same unit again.
  h.plugin().selectUnit(kUnitIndexNone);
  units->setCurrent(c.entry);
  h.editor().valueChanged(nullptr, units);
  EXPECT_EQ(h.plugin().getUnitIndex(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorUnitMenuTest,
    testing::Values(UnitMenuCase{"manual, none", true, -2, 0}, UnitMenuCase{"manual, the address", true, -1, 3},
                    UnitMenuCase{"manual, unit 0", true, 0, 4}, UnitMenuCase{"manual, unit 1", true, 1, 5},
                    UnitMenuCase{"no manual, none", false, -2, 0}, UnitMenuCase{"no manual, unit 0", false, 0, 3},
                    UnitMenuCase{"no manual, unit 1", false, 1, 4}));

// The chosen unit's name announced at another address: the entry names that address, and
// reads as the name alone again once the person has chosen it.
TEST(EditorTest, ANamesakeOfTheChosenUnitIsListedWithItsAddress) {
  EditorHarness h;
  ListUnits(h, {{"Unit A", "127.0.96.50"}});
  if (HasFatalFailure()) return;
  h.plugin().selectUnit(0);
  win::dnssd::script::Announce("Unit A", Address("127.0.96.51"));
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetServerIP(0) == Address("127.0.96.51"); }));
  h.plugin().onServerListChanged();
  EXPECT_EQ(h.plugin().getUnitIndex(), kUnitIndexNone);
  ASSERT_TRUE(h.Open());
  auto* units = dynamic_cast<VSTGUI::CQuorvinServerMenu*>(h.editor().view(E::kConnectedToMenu));
  ASSERT_NE(units, nullptr);
  char text[256] = {};
  ASSERT_TRUE(units->getEntry(3, text));
  EXPECT_STREQ(text, "Unit A (127.0.96.51)");

  units->setCurrent(3);
  h.editor().valueChanged(nullptr, units);
  EXPECT_EQ(h.plugin().getUnitAddress(), Address("127.0.96.51"));
  h.editor().idle();
  ASSERT_TRUE(units->getEntry(3, text));
  EXPECT_STREQ(text, "Unit A");
}

// A unit name too long for the box shows from its start, cut at the end with an ellipsis,
// and keeps clear of the box's arrow.
TEST(EditorTest, ALongUnitNameShowsFromItsStart) {
  EditorHarness h;
  win::dnssd::script::Announce("Studio Heritage B with a rather long name", Address("127.0.96.26"));
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 1; }));
  h.plugin().selectUnit(0);
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Snapshot("editor_long_unit_name.png"));
  const VSTGUI::CRect box = h.editor().view(E::kConnectedToMenu)->size;
  const win::headless::Picture shot = win::headless::Snapshot(h.host());
  int first = -1, last = -1;
  // Left of the box's arrow, which its picture draws in the last 22 columns.
  for (int x = box.left; x < box.right - 22; ++x)
    for (int y = box.top + 4; y < box.bottom - 4; ++y) {
      const std::uint32_t p = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
      // The text's own colour (10, 13, 63 over the box): dark, with blue above red.
      if (((p >> 16) & 0xFF) < 90 && (p & 0xFF) < 140 && (p & 0xFF) > ((p >> 16) & 0xFF)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  ASSERT_GE(first, 0) << "no text drawn";
  // "Studio...": the first letter right after the left margin, the last short of the arrow.
  EXPECT_LE(first, box.left + 8);
  EXPECT_GE(last, box.right - 22 - 12) << "the name, cut, fills the box up to the arrow";
}

TEST(EditorTest, ManualFlagWithAddressZeroListsNoAddressAndUnitsKeepTheirEntries) {
  EditorHarness h;
  ListUnits(h, {{"Unit A", "127.0.96.22"}, {"Unit B", "127.0.96.23"}});
  if (HasFatalFailure()) return;
  // A chunk can carry the flag without an address.
  ProgramRecord record = h.plugin().workingRecord();
  record.manualAddressValid = 1;
  record.manualAddress = 0;
  ASSERT_EQ(h.plugin().setChunk(&record, sizeof record, true), static_cast<VstInt32>(sizeof record));
  h.plugin().selectUnit(0);
  ASSERT_TRUE(h.Open());
  auto* units = dynamic_cast<VSTGUI::CQuorvinServerMenu*>(h.editor().view(E::kConnectedToMenu));
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->getNbEntries(), 5);
  EXPECT_EQ(units->getCurrent(), 3) << "unit 0 is the entry after the separator";
  units->setCurrent(4);
  h.editor().valueChanged(nullptr, units);
  EXPECT_EQ(h.plugin().getUnitIndex(), 1);
  units->setCurrent(3);
  h.editor().valueChanged(nullptr, units);
  EXPECT_EQ(h.plugin().getUnitIndex(), 0) << "not the manual address 0.0.0.0";
}

// --- Patch menus ---

std::vector<std::string> Entries(VSTGUI::COptionMenu* menu) {
  std::vector<std::string> entries;
  char text[256];
  for (int i = 0; i < menu->getNbEntries(); ++i)
    if (menu->getEntry(i, text)) entries.emplace_back(text);
  return entries;
}

bool WaitForCalls(simunit::SimUnit& unit, const char* method, std::size_t count) {
  return quorvintest::WaitUntil([&] { return unit.Patches().Count(method) >= count; });
}

TEST(EditorPatchTest, MenusShowTheUnitsBanksAndChoicesReachTheUnit) {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.name = "Studio";
  config.patches.banks = {
      {"Studio Multis", 0, 0, {{"Grand Stage", 0}, {"Strings Split", 1}}},
      {"Studio Multis 2", 0, 1, {{"Layered Pad", 64}}},
      {"Studio Keys", 1, 0, {{"Rhodes", 0}, {"Wurli", 1}}},
      {"-T Bass", 1, 1, {{"Fretless", 5}}},
  };
  config.patches.multi = {0, 1, 64};
  config.patches.singles[0] = {1, 0, 1};
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;

  EditorHarness h;
  h.SelectManualUnit(config.address);
  ASSERT_TRUE(h.Open());
  // A manual unit's patches are loaded by the refresh button.
  ASSERT_TRUE(h.Click(E::kRefreshButton));
  ASSERT_TRUE(ExchangeWorkerProbe::WaitSettled(quorvintest::kWait));
  h.Idle();

  auto* multiBanks = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kMultiBankMenu));
  auto* multiPatches = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kMultiPatchMenu));
  auto* singleBanks = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kSingleBankMenu));
  auto* singlePatches = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kSinglePatchMenu));
  ASSERT_TRUE(multiBanks && multiPatches && singleBanks && singlePatches);
  EXPECT_EQ(Entries(multiBanks), (std::vector<std::string>{"(none)", "-", "Studio Multis", "Studio Multis 2"}));
  EXPECT_EQ(multiBanks->getCurrent(), 3);
  const std::vector<std::string> patches = Entries(multiPatches);
  ASSERT_EQ(patches.size(), 130u);
  EXPECT_EQ(patches[0], "(none)");
  EXPECT_EQ(patches[1], "-");
  EXPECT_EQ(patches[2], "001: (empty)");
  EXPECT_EQ(patches[66], "065: Layered Pad");
  EXPECT_EQ(patches[129], "128: (empty)");
  EXPECT_EQ(multiPatches->getCurrent(), 66);
  // A bank name from the unit is a name, never a menu marker.
  EXPECT_EQ(Entries(singleBanks), (std::vector<std::string>{"(none)", "-", "Studio Keys", "-T Bass"}));
  EXPECT_EQ(singleBanks->getCurrent(), 2);
  EXPECT_EQ(singlePatches->getCurrent(), 3);
  EXPECT_EQ(Entries(singlePatches)[3], "002: Wurli");
  EXPECT_TRUE(singlePatches->isMenuEnabled());

  // A patch goes out with the stored bank; choosing a bank alone sends nothing.
  multiPatches->setCurrent(2);
  h.editor().valueChanged(nullptr, multiPatches);
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetMulti", 1));
  EXPECT_EQ(unit.Patches().Requests().back().arguments, (std::vector<int>{0, 1, 0}));
  multiBanks->setCurrent(2);
  h.editor().valueChanged(nullptr, multiBanks);
  EXPECT_EQ(h.plugin().workingRecord().multiLsb, 0);
  multiBanks->setCurrent(1);  // the separator
  h.editor().valueChanged(nullptr, multiBanks);
  EXPECT_EQ(h.plugin().workingRecord().multiLsb, 0);
  singlePatches->setCurrent(2);
  h.editor().valueChanged(nullptr, singlePatches);
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetSingle", 1));
  EXPECT_EQ(unit.Patches().Requests().back().arguments.back(), 0);
  // "(none)" passes 255, which the plug-in neither stores nor sends.
  singlePatches->setCurrent(0);
  h.editor().valueChanged(nullptr, singlePatches);
  ASSERT_TRUE(ExchangeWorkerProbe::WaitSettled(quorvintest::kWait));
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetSingle"), 1u);
  EXPECT_EQ(h.plugin().workingRecord().singleProgram, 0);
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetMulti"), 1u);

  // Off the channels there are no singles to choose.
  h.plugin().setRouting(17);
  EXPECT_FALSE(singleBanks->isMenuEnabled());
  EXPECT_FALSE(singlePatches->isMenuEnabled());
  EXPECT_EQ(Entries(singleBanks), std::vector<std::string>{"(none)"});
  EXPECT_TRUE(multiBanks->isMenuEnabled());
}

// --- The manual-address box ---

struct ManualCase {
  const char* typed;
  bool accepted;
  std::uint32_t address;  // the manual address afterwards (0: none)
  int unitIndex;
};

void PrintTo(const ManualCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class EditorManualAddressTest : public testing::TestWithParam<ManualCase> {};

TEST_P(EditorManualAddressTest, OkStoresWhatParsesAndRefusesTheRest) {
  const ManualCase& c = GetParam();
  EditorHarness h;
  h.SelectManualUnit("10.0.0.7");
  ASSERT_TRUE(h.Open());
  // The unit menu's second entry opens the box with the current address.
  win::headless::SetMenuChooser(win::headless::ChooseText("Manual IP Address..."));
  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  ASSERT_TRUE(h.InFrame(E::kManualIP));
  EXPECT_EQ(h.editor().getFrame()->getModalView(), h.editor().view(E::kManualIP));
  auto* field = dynamic_cast<VSTGUI::CTextEdit*>(h.editor().view(E::kManualIPTextEdit));
  ASSERT_NE(field, nullptr);
  char shown[256];
  field->getText(shown);
  EXPECT_STREQ(shown, "10.0.0.7");

  field->setText(c.typed);
  ASSERT_TRUE(h.Click(E::kManualIPOKButton));
  EXPECT_EQ(h.InFrame(E::kManualIP), !c.accepted);
  EXPECT_EQ(h.plugin().getManualAddress(), c.address);
  EXPECT_EQ(h.plugin().getUnitIndex(), c.unitIndex);
  EXPECT_NE(h.plugin().getUnitAddress(), 0xFFFFFFFFu);
  if (!c.accepted) {
    field->getText(shown);
    EXPECT_STREQ(shown, c.typed) << "the field keeps what was typed, to be mended";
    EXPECT_EQ(h.editor().getFrame()->getModalView(), h.editor().view(E::kManualIP));
    EXPECT_STRNE(h.editor().addressErrorShown(), "") << "a refusal says why";
    if (*c.typed) {
      EXPECT_THAT(h.editor().addressErrorShown(), testing::HasSubstr(c.typed));
    }
    EXPECT_TRUE(h.Snapshot(std::string("editor_address_refused_") + (*c.typed ? "text" : "empty") + ".png"));
  } else {
    EXPECT_STREQ(h.editor().addressErrorShown(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorManualAddressTest,
                         testing::Values(ManualCase{"192.168.1.20", true, 0xC0A80114u, kUnitIndexManual},
                                         ManualCase{"127.1", true, 0x7F000001u, kUnitIndexManual},
                                         ManualCase{"0.0.0.0", true, 0u, kUnitIndexNone},
                                         ManualCase{"192.168.1.x", false, 0x0A000007u, kUnitIndexManual},
                                         ManualCase{"not.an.ip", false, 0x0A000007u, kUnitIndexManual},
                                         ManualCase{"", false, 0x0A000007u, kUnitIndexManual},
                                         ManualCase{"255.255.255.255", false, 0x0A000007u, kUnitIndexManual},
                                         ManualCase{"239.1.2.3", false, 0x0A000007u, kUnitIndexManual},
                                         ManualCase{"1.2.3.4.5", false, 0x0A000007u, kUnitIndexManual}));

TEST(EditorTest, ManualAddressTypedByKeysAndCancelChangesNothing) {
  EditorHarness h;
  ASSERT_TRUE(h.Open());
  win::headless::SetMenuChooser(win::headless::ChooseText("Manual IP Address..."));
  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  ASSERT_TRUE(h.InFrame(E::kManualIP));
  auto* field = dynamic_cast<VSTGUI::CTextEdit*>(h.editor().view(E::kManualIPTextEdit));
  ASSERT_NE(field, nullptr);
  char shown[256];
  field->getText(shown);
  EXPECT_STREQ(shown, "") << "no manual address yet";

  // Cancel first: nothing stored, the box gone.
  ASSERT_TRUE(h.Click(E::kManualIPCancelButton));
  EXPECT_FALSE(h.InFrame(E::kManualIP));
  EXPECT_FALSE(h.plugin().hasManualAddress());
  EXPECT_EQ(h.editor().getFrame()->getModalView(), nullptr);

  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  ASSERT_TRUE(h.InFrame(E::kManualIP));
  ASSERT_TRUE(h.Click(E::kManualIPTextEdit));
  win::headless::Type("192.168.1.20");
  ASSERT_TRUE(win::headless::RunUntilIdle());
  ASSERT_TRUE(h.Click(E::kManualIPOKButton));
  EXPECT_FALSE(h.InFrame(E::kManualIP));
  EXPECT_EQ(h.plugin().getManualAddress(), 0xC0A80114u);
  EXPECT_EQ(h.plugin().getUnitIndex(), kUnitIndexManual);
  auto* units = dynamic_cast<VSTGUI::CQuorvinServerMenu*>(h.editor().view(E::kConnectedToMenu));
  ASSERT_NE(units, nullptr);
  char entry[256];
  ASSERT_TRUE(units->getEntry(3, entry));
  EXPECT_STREQ(entry, "192.168.1.20");
  EXPECT_EQ(units->getCurrent(), 3);
}

TEST(EditorTest, AboutBoxOpensOnTheLogoAndClosesOnAClickInside) {
  EditorHarness h;
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kLogoButton));
  ASSERT_TRUE(h.InFrame(E::kAboutBox));
  EXPECT_EQ(h.editor().getFrame()->getModalView(), h.editor().view(E::kAboutBox));
  auto* version = dynamic_cast<VSTGUI::CTextEdit*>(h.editor().view(E::kAboutBoxVersion));
  ASSERT_NE(version, nullptr);
  char text[256];
  version->getText(text);
  EXPECT_STREQ(text, "Version 1.3.20090817");
  // While it is up, the rest of the editor takes no clicks.
  ASSERT_TRUE(h.Click(E::kEnableAudioButton));
  EXPECT_TRUE(h.plugin().getAudioEnabled());
  ASSERT_TRUE(h.Click(E::kAboutBoxButton));
  EXPECT_FALSE(h.InFrame(E::kAboutBox));
  EXPECT_EQ(h.editor().getFrame()->getModalView(), nullptr);
}

TEST(EditorTest, PopupsOpenOnTheirButtonsAndChooseByClick) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.24");
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kChannelMenuButton));
  auto* channels = dynamic_cast<VSTGUI::CMenuMap*>(h.editor().view(E::kChannelMenu));
  ASSERT_NE(channels, nullptr);
  ASSERT_TRUE(h.InFrame(E::kChannelMenu));
  EXPECT_EQ(channels->getIndex(), 0);
  const VSTGUI::HotSpot* nine = channels->hotSpotWithValue(9);
  ASSERT_NE(nine, nullptr);
  ASSERT_TRUE(h.Click(CPoint(channels->size.left + nine->rect.left + 2, channels->size.top + nine->rect.top + 2)));
  EXPECT_FALSE(h.InFrame(E::kChannelMenu));
  EXPECT_EQ(h.plugin().getRouting(), 9);

  ASSERT_TRUE(h.Click(E::kRoutingMenuButton));
  auto* targets = dynamic_cast<VSTGUI::CMenuMap*>(h.editor().view(E::kRoutingMenu2));
  ASSERT_NE(targets, nullptr);
  ASSERT_TRUE(h.InFrame(E::kRoutingMenu2));
  EXPECT_EQ(targets->getIndex(), 0) << "FX A";
  const VSTGUI::HotSpot* mix = targets->hotSpotWithValue(3);
  ASSERT_NE(mix, nullptr);
  ASSERT_TRUE(h.Click(CPoint(targets->size.left + mix->rect.left + 2, targets->size.top + mix->rect.top + 2)));
  EXPECT_EQ(h.plugin().getMidiTarget(), 4);
}

TEST(EditorTest, RefreshButtonShowsTheWaitCursorWhileItReloadsAndIgnoresPressesWhenNotReady) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "ready" : "not ready");
    EditorHarness h;
    if (ready) h.SelectManualUnit("127.0.96.25");
    ASSERT_TRUE(h.Open());
    win::headless::ClearCallLog();
    const unsigned cursorBefore = win::headless::CurrentCursorId();
    ASSERT_TRUE(h.Click(E::kRefreshButton));
    if (ready)
      EXPECT_THAT(win::headless::CallLog(), testing::Contains("SetCursor 32514"));
    else
      EXPECT_THAT(win::headless::CallLog(), testing::Not(testing::Contains("SetCursor 32514")));
    EXPECT_EQ(win::headless::CurrentCursorId(), cursorBefore);
  }
}

// --- The remote-control program ---

// A stand-in for the remote-control program: it writes its arguments to a file.
std::string WriteStub(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string stub = folder + "/PelorinRemoteControl";
  const std::string out = folder + "/arguments";
  std::ofstream(stub) << "#!/bin/sh\necho \"$@\" > \"" << out << ".tmp\" && mv \"" << out << ".tmp\" \"" << out
                      << "\"\n";
  chmod(stub.c_str(), 0755);
  return stub;
}

// The editor looks for the program in `folder` in place of the test program's own folder,
// which holds the real one, for as long as this lives.
class RemoteFolder {
 public:
  explicit RemoteFolder(const std::string& folder) {
    std::filesystem::create_directories(folder);
    quorvintesting::SetRemoteProgramFolders({folder});
  }
  ~RemoteFolder() { quorvintesting::SetRemoteProgramFolders({}); }
};

std::string ReadWhenWritten(const std::string& path) {
  if (!quorvintest::WaitUntil([&] { return std::filesystem::exists(path); })) return {};
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EditorLaunchTest, KnownProgramStartsWithTheUnitsAddress) {
  EditorHarness h;
  const std::string folder = std::string(std::getenv("TMPDIR")) + "/installed";
  const std::string stub = WriteStub(folder);
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\pelremote.exe", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  ASSERT_EQ(win::RegSetValueEx(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(stub.c_str()),
                               static_cast<win::DWORD>(stub.size() + 1)),
            0);
  win::RegCloseKey(key);

  h.SelectManualUnit("192.168.1.20");
  ASSERT_TRUE(h.Open());
  win::prompts::Reset();
  ASSERT_TRUE(h.Click(E::kLaunchButton));
  EXPECT_EQ(ReadWhenWritten(folder + "/arguments"), "192.168.1.20\n");
  EXPECT_TRUE(win::prompts::History().empty());
}

// A launch that cannot happen says why in the window: no box, no chooser, nothing that
// holds the host's idle. The next click takes the notice away.
struct LaunchFailureCase {
  const char* name;
  const char* registered;  // the App Paths entry, null for none
  const char* notice;      // how the window's notice starts
};

void PrintTo(const LaunchFailureCase& c, std::ostream* out) { *out << c.name; }

class EditorLaunchFailureTest : public testing::TestWithParam<LaunchFailureCase> {};

TEST_P(EditorLaunchFailureTest, TheWindowSaysWhy) {
  const LaunchFailureCase& c = GetParam();
  EditorHarness h;
  RemoteFolder nothingThere(std::string(std::getenv("TMPDIR")) + "/plug-in folder");
  if (c.registered) {
    // A file that may run but is no program; one that may not is passed over.
    const std::string path = std::string(std::getenv("TMPDIR")) + "/" + c.registered;
    std::ofstream(path) << "not a program\n";
    chmod(path.c_str(), 0755);
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\pelremote.exe", 0, nullptr,
                                  0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    ASSERT_EQ(win::RegSetValueEx(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(path.c_str()),
                                 static_cast<win::DWORD>(path.size() + 1)),
              0);
    win::RegCloseKey(key);
  }
  h.SelectManualUnit("192.168.1.22");
  ASSERT_TRUE(h.Open());
  win::prompts::Reset();
  ASSERT_TRUE(h.Click(E::kLaunchButton));
  EXPECT_TRUE(win::prompts::History().empty()) << "a box holds the host's idle";
  EXPECT_TRUE(win::headless::ChooserHistory().empty());
  EXPECT_THAT(h.editor().noticeShown(), testing::StartsWith(c.notice));
  if (!c.registered) {
    EXPECT_THAT(h.editor().noticeShown(),
                testing::HasSubstr(".\n" + RemoteProgram::HowToGet(RemoteProgram::ClientLibraryFolder()) +
                                   "\nIt was looked for as PelorinRemoteControl or pelremote in\n"));
  }
  EXPECT_TRUE(h.Snapshot(std::string("editor_remote_") + (c.registered ? "not_started" : "not_installed") + ".png"));
  ASSERT_TRUE(h.Click(E::kEnableAudioButton));
  EXPECT_STREQ(h.editor().noticeShown(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, EditorLaunchFailureTest,
                         testing::Values(LaunchFailureCase{"not installed", nullptr,
                                                           "Pelorin Remote Control is not installed on this computer."},
                                         LaunchFailureCase{"cannot run", "pelremote-not-a-program",
                                                           "Pelorin Remote Control could not be started: "}));

// What the notice tells a person to do when the program is nowhere: installed plug-ins
// name the package that brings it, a build's plug-ins the build's target; never a system
// folder to put a program in.
struct RemoteAdviceCase {
  const char* name;
  const char* libraryFolder;  // where the plug-ins' client library lies
  const char* advice;         // what the advice holds
};

void PrintTo(const RemoteAdviceCase& c, std::ostream* out) { *out << c.name; }

class RemoteProgramAdvice : public testing::TestWithParam<RemoteAdviceCase> {};

TEST_P(RemoteProgramAdvice, NamesWhatBringsTheProgram) {
  const std::string advice = RemoteProgram::HowToGet(GetParam().libraryFolder);
  EXPECT_THAT(advice, testing::HasSubstr(GetParam().advice));
  EXPECT_THAT(advice, testing::Not(testing::HasSubstr("/usr/lib/vst")));
  EXPECT_THAT(advice, testing::Not(testing::HasSubstr("Put ")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteProgramAdvice,
    testing::Values(
        RemoteAdviceCase{"packages", "/usr/lib/pelorin", "the package pelorin-remote: sudo apt install pelorin-remote"},
        RemoteAdviceCase{"a person's prefix", "/home/someone/.local/lib/pelorin", "the package pelorin-remote"},
        RemoteAdviceCase{"a build", "/home/someone/pelorin/build/release/bin",
                         "(scripts/setup VARIANT\nPelorinRemoteControl), which puts it beside them in\n  "
                         "/home/someone/pelorin/build/release/bin."},
        RemoteAdviceCase{"a library of an unknown place", "", "PelorinRemoteControl), which puts it beside them."}));

// A program another user could have put beside the plug-in (a studio's shared VST folder)
// is passed over: the one on PATH starts in its place, or the window says why none did.
struct PlantedCase {
  const char* name;
  bool folderOpenToAll;  // else the program belongs to another user
  bool ownOnPath;        // the person's own copy lies on PATH
  const char* said;      // in the notice, after the planted place; null: the own one ran
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class EditorLaunchPlantedTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(EditorLaunchPlantedTest, IsPassedOver) {
  const PlantedCase& c = GetParam();
  const std::string tmp = std::getenv("TMPDIR");
  const std::string shared = tmp + "/shared vst";
  RemoteFolder beside(shared);
  const std::string planted = WriteStub(shared);
  std::string changed = shared;
  if (c.folderOpenToAll) {
    chmod(shared.c_str(), 0777);
  } else {
    uid_t other = 54321;
    while (getpwuid(other)) ++other;
    ASSERT_EQ(chown(planted.c_str(), other, getgid()), 0);
    changed = planted;
  }
  const std::string own = tmp + "/own";
  std::filesystem::create_directories(own);
  if (c.ownOnPath) WriteStub(own);
  // The stub itself needs the system's tools.
  const testsupport::ScopedVariable path("PATH", (own + ":/usr/bin:/bin").c_str());
  EditorHarness h;
  h.SelectManualUnit("192.168.1.23");
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kLaunchButton));
  if (!c.said) {
    EXPECT_EQ(ReadWhenWritten(own + "/arguments"), "192.168.1.23\n");
    EXPECT_STREQ(h.editor().noticeShown(), "");
  } else {
    const std::string notice = h.editor().noticeShown();
    EXPECT_THAT(notice,
                testing::StartsWith("Pelorin Remote Control was not started: where it was found, another user"));
    EXPECT_THAT(notice, testing::HasSubstr("  " + changed + " " + c.said));
  }
  EXPECT_FALSE(std::filesystem::exists(shared + "/arguments"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorLaunchPlantedTest,
    testing::Values(PlantedCase{"in a folder others can write", true, false, "can be written by other users"},
                    PlantedCase{"of another user", false, false, "belongs to user"},
                    PlantedCase{"in a folder others can write, the own one on PATH", true, true, nullptr},
                    PlantedCase{"of another user, the own one on PATH", false, true, nullptr}));

// With no unit chosen the program still starts, with no address: it lists the units itself.
TEST(EditorLaunchTest, WithoutAnAddressOrAUnitNameTheProgramStartsWithoutOne) {
  const std::string folder = std::string(std::getenv("TMPDIR")) + "/plug-in folder";
  RemoteFolder beside(folder);
  WriteStub(folder);
  EditorHarness h;
  ASSERT_TRUE(h.Open());
  win::prompts::Reset();
  ASSERT_TRUE(h.Click(E::kLaunchButton));
  EXPECT_EQ(ReadWhenWritten(folder + "/arguments"), "\n");
  EXPECT_STREQ(h.editor().noticeShown(), "");
  EXPECT_TRUE(win::prompts::History().empty());
  EXPECT_TRUE(win::headless::ChooserHistory().empty());
}

// --- A picture to look at ---

struct SnapshotCase {
  const char* file;
  bool ready;
  int routing;
};

void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.file; }

// One picture per mode of the editor's refresh table, saved to be looked at.
class EditorSnapshotTest : public testing::TestWithParam<SnapshotCase> {};

TEST_P(EditorSnapshotTest, SavesTheEffectsEditor) {
  EditorHarness h;
  if (GetParam().ready) h.SelectManualUnit("127.0.96.26");
  h.plugin().setRouting(GetParam().routing);
  h.plugin().setMidiTarget(2);
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Snapshot(GetParam().file));
  // The editor's background and a picture map drawn where the table puts them.
  const win::headless::Picture picture = win::headless::Snapshot(h.host());
  ASSERT_EQ(picture.width, 750);
  const std::uint32_t background = picture.At(5, 5);
  const std::uint32_t destination = picture.At(442 + 2, 38 + 2);
  EXPECT_NE(background, destination);
}

INSTANTIATE_TEST_SUITE_P(Modes, EditorSnapshotTest,
                         testing::Values(SnapshotCase{"quorvin_fx_editor.png", true, 5},
                                         SnapshotCase{"quorvin_fx_editor_entire_unit.png", true, 19},
                                         SnapshotCase{"quorvin_fx_editor_not_ready.png", false, 5}));

TEST(EditorTest, SnapshotOfTheAboutBox) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.26");
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kLogoButton));
  ASSERT_TRUE(h.InFrame(E::kAboutBox));
  ASSERT_TRUE(h.Snapshot("quorvin_fx_about_box.png"));
}

}  // namespace

namespace {

// --- What the menus show and keep ---

// A few ticks: a change of the unit list is taken (and a new instance picks its first unit).
void RunTicks(EditorHarness& h, int count = 3) {
  for (int i = 0; i < count; ++i) {
    win::headless::AdvanceClock(1100);
    h.Idle();
  }
}

std::string EntryText(VSTGUI::COptionMenu* menu, int index) {
  char text[256] = {};
  return menu && menu->getEntry(index, text) ? text : "(none)";
}

// A host may announce one block size and process another: the latency entries are the
// frames processed, as the delay reported to the host is, and follow a change.
struct ProcessedCase {
  const char* name;
  VstInt32 announced;
  std::vector<VstInt32> processed;  // blocks in turn
  const char* first;                // entry 0 afterwards
  const char* last;                 // entry 7 afterwards
};

void PrintTo(const ProcessedCase& c, std::ostream* out) { *out << c.name; }

class EditorLatencyTest : public testing::TestWithParam<ProcessedCase> {};

TEST_P(EditorLatencyTest, EntriesAreTheFramesProcessed) {
  const ProcessedCase& c = GetParam();
  EditorHarness h;
  h.SelectManualUnit("127.0.96.40");
  h.plugin().setBlockSize(c.announced);
  h.plugin().resume();
  ASSERT_TRUE(h.Open());
  for (VstInt32 frames : c.processed) {
    quorvintest::Block block(frames);
    block.Process(h.plugin(), frames);
  }
  h.Idle();
  auto* latency = dynamic_cast<VSTGUI::COptionMenu2*>(h.editor().view(E::kLatencyMenu));
  ASSERT_NE(latency, nullptr);
  EXPECT_EQ(EntryText(latency, 0), c.first);
  EXPECT_EQ(EntryText(latency, 7), c.last);
  // The delay the host was told is the same number of samples as the entry shown.
  const int shown = std::atoi(EntryText(latency, latency->getCurrent()).c_str());
  h.plugin().dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(h.plugin().getAeffect()->initialDelay, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorLatencyTest,
    testing::Values(
        ProcessedCase{"as announced", 256, {256}, "512 Samples (10.67 msec.)", "4096 Samples (85.33 msec.)"},
        // Learnt within kCyclesToLearn cycles, it holds from the start of a block after the one
        // in progress, for all instances at once.
        ProcessedCase{"announced 1024, processed 256", 1024,
                      std::vector<VstInt32>(CycleFrames::kCyclesToLearn + 2 * 1024 / 256, 256),
                      "512 Samples (10.67 msec.)", "4096 Samples (85.33 msec.)"},
        ProcessedCase{"nothing processed yet", 1024, {}, "2048 Samples (42.67 msec.)", "16384 Samples (341.33 msec.)"},
        // A split cycle is gathered into the announced block, whose delay stays.
        ProcessedCase{
            "split calls", 256, {100, 156, 64, 192}, "512 Samples (10.67 msec.)", "4096 Samples (85.33 msec.)"},
        // Each host block goes as two unit blocks of 4096, and plays at most 7 host blocks late.
        ProcessedCase{
            "split host blocks", 8192, {8192}, "8192 Samples (170.67 msec.)", "57344 Samples (1194.67 msec.)"}));

// The unit check runs every 11 s and, on an instance whose unit is gone for good, selects
// "none" again each time: a person's choice in a menu open meanwhile still takes.
TEST(EditorMenuTest, AUnitChosenWhileUnitChecksRunIsSelected) {
  EditorHarness h;
  win::headless::UseVirtualClock(true);
  win::dnssd::script::Announce("Unit A", Address("127.0.96.41"));
  win::dnssd::script::Announce("Unit B", Address("127.0.96.42"));
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 2; }));
  ASSERT_TRUE(h.Open());
  RunTicks(h);
  h.plugin().selectUnit(kUnitIndexNone);
  int checks = 0;
  win::headless::SetMenuChooser([&](const win::headless::MenuShown& shown) -> std::optional<win::UINT> {
    // A slow person: a minute and a half of ticks with the menu open.
    for (int i = 0; i < 8; ++i) {
      win::headless::AdvanceClock(12000);
      win::PumpMessages(0);
      EXPECT_TRUE(ExchangeWorkerProbe::WaitSettled(quorvintest::kWait));
      win::PumpMessages(0);
      ++checks;
    }
    return win::headless::FindMenuItem(shown, "Unit B");
  });
  // The person's time with the menu open is longer than a click's run.
  h.Click(E::kConnectedToMenu);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  h.Idle();
  EXPECT_EQ(checks, 8);
  EXPECT_EQ(h.plugin().getUnitIndex(), 1);
  char name[kUnitNameBytes] = {};
  ASSERT_TRUE(h.plugin().readUnitName(name));
  EXPECT_STREQ(name, "Unit B");
}

// A menu whose list changed while it was open: the entry chosen counts when it still
// names the same unit, wherever it stands now, and not when that unit is gone.
struct RefillCase {
  const char* name;
  const char* chosen;
  const char* withdrawn;  // while the menu is open
  const char* selected;   // the unit afterwards, "" for none chosen
};

void PrintTo(const RefillCase& c, std::ostream* out) { *out << c.name; }

class EditorMenuRefillTest : public testing::TestWithParam<RefillCase> {};

TEST_P(EditorMenuRefillTest, TheChoiceFollowsTheUnitNotThePosition) {
  const RefillCase& c = GetParam();
  EditorHarness h;
  win::headless::UseVirtualClock(true);
  win::dnssd::script::Announce("Unit A", Address("127.0.96.43"));
  win::dnssd::script::Announce("Unit B", Address("127.0.96.44"));
  ASSERT_TRUE(quorvintest::WaitUntil([] { return QuorvinServerList::GetNumberOfServers() == 2; }));
  ASSERT_TRUE(h.Open());
  RunTicks(h);
  h.SelectManualUnit("127.0.96.45");
  win::headless::SetMenuChooser([&](const win::headless::MenuShown& shown) -> std::optional<win::UINT> {
    const auto id = win::headless::FindMenuItem(shown, c.chosen);
    win::dnssd::script::Withdraw(c.withdrawn);
    // The list shrinks before the instance is told (the patch caches are refreshed in
    // between): ticks run until one has taken the change and refilled the menu under the
    // popup.
    auto* units = dynamic_cast<VSTGUI::COptionMenu*>(h.editor().view(E::kConnectedToMenu));
    EXPECT_TRUE(quorvintest::WaitUntil([&] {
      win::headless::AdvanceClock(1100);
      win::PumpMessages(1000);
      for (int i = 0; units && i < units->getNbEntries(); ++i)
        if (EntryText(units, i) == c.withdrawn) return false;
      return units != nullptr;
    }));
    return id;
  });
  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  h.Idle();
  char name[kUnitNameBytes] = {};
  if (*c.selected) {
    ASSERT_TRUE(h.plugin().readUnitName(name));
    EXPECT_STREQ(name, c.selected);
  } else {
    EXPECT_EQ(h.plugin().getUnitIndex(), kUnitIndexManual) << "nothing chosen: the manual unit stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorMenuRefillTest,
                         testing::Values(RefillCase{"moved up", "Unit B", "Unit A", "Unit B"},
                                         RefillCase{"gone", "Unit A", "Unit A", ""}));

// The popup runs across the host's idle calls: they come back while it is open, the
// editor goes on drawing, and the choice made at last takes.
TEST(EditorMenuTest, APopupStaysOpenAcrossIdleCallsAndItsChoiceTakes) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.46");
  ASSERT_TRUE(h.Open());
  win::headless::HoldMenusOpen(true);
  ASSERT_TRUE(h.Click(E::kLatencyMenu));
  const auto shown = win::headless::OpenMenu();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->minWidth, h.editor().view(E::kLatencyMenu)->size.width()) << "as wide as its box";
  EXPECT_TRUE(win::headless::WriteMenuPng(*shown, testsupport::BinDir() + "/editor_latency_menu_open.png"));
  for (int i = 0; i < 5; ++i) h.Idle();
  // The host turns the audio off meanwhile: the editor shows it while the menu is open.
  h.plugin().setParameter(2, 0.0f);
  EXPECT_EQ(h.DrawnImage(E::kEnableAudio), 1);
  ASSERT_TRUE(win::headless::OpenMenu().has_value());
  ASSERT_TRUE(win::headless::AnswerOpenMenu(win::headless::FindMenuItem(
      *shown, EntryText(dynamic_cast<VSTGUI::COptionMenu*>(h.editor().view(E::kLatencyMenu)), 2))));
  h.Idle();
  EXPECT_EQ(h.plugin().getLatency(), 6u);
  EXPECT_FALSE(win::headless::OpenMenu().has_value());
}

// Closing the editor with a popup open closes the popup and reports nothing.
TEST(EditorMenuTest, ClosingWithAPopupOpenClosesIt) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.47");
  ASSERT_TRUE(h.Open());
  win::headless::HoldMenusOpen(true);
  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  ASSERT_TRUE(win::headless::OpenMenu().has_value());
  h.Close();
  EXPECT_FALSE(win::headless::OpenMenu().has_value());
  EXPECT_FALSE(win::headless::AnswerOpenMenu(0));
  EXPECT_EQ(win::headless::LiveMenus(), 0);
  EXPECT_EQ(h.plugin().getUnitIndex(), kUnitIndexManual);
}

}  // namespace

namespace {

// Return in the address field presses OK; a click on OK while the field is being edited
// takes what was typed and presses OK too.
struct AddressEndCase {
  const char* name;
  bool byReturn;
};

void PrintTo(const AddressEndCase& c, std::ostream* out) { *out << c.name; }

class EditorAddressEndTest : public testing::TestWithParam<AddressEndCase> {};

TEST_P(EditorAddressEndTest, TheTypedAddressIsTaken) {
  EditorHarness h;
  ASSERT_TRUE(h.Open());
  win::headless::SetMenuChooser(win::headless::ChooseText("Manual IP Address..."));
  ASSERT_TRUE(h.Click(E::kConnectedToMenu));
  ASSERT_TRUE(h.InFrame(E::kManualIP));
  ASSERT_TRUE(h.Click(E::kManualIPTextEdit));
  win::headless::Type("192.168.1.30");
  if (GetParam().byReturn) {
    win::headless::Key(win::VK_RETURN);
    ASSERT_TRUE(win::headless::RunUntilIdle());
  } else {
    // The field is still open under the pointer's way to OK.
    ASSERT_NE(dynamic_cast<VSTGUI::CTextEdit*>(h.editor().view(E::kManualIPTextEdit))->getEditWindow(), nullptr);
    ASSERT_TRUE(h.Click(E::kManualIPOKButton));
  }
  EXPECT_FALSE(h.InFrame(E::kManualIP));
  EXPECT_EQ(h.plugin().getManualAddress(), 0xC0A8011Eu);
  EXPECT_EQ(h.plugin().getUnitIndex(), kUnitIndexManual);
}

INSTANTIATE_TEST_SUITE_P(Table, EditorAddressEndTest,
                         testing::Values(AddressEndCase{"Return", true}, AddressEndCase{"click on OK", false}));

}  // namespace

namespace {

// --- Texts whole in their boxes, read from the pixels drawn ---

// The longest latency text ends before the box's arrow: the arrow's end of the box shows
// its picture untouched, and the text shows left of it.
TEST(EditorArtworkTest, TheLatencyTextKeepsClearOfItsArrow) {
  EditorHarness h;
  h.SelectManualUnit("127.0.96.48");
  h.plugin().setBlockSize(512);
  ASSERT_TRUE(h.Open());
  h.plugin().setBufferLatency(16);
  h.Idle();
  auto* latency = dynamic_cast<VSTGUI::COptionMenu*>(h.editor().view(E::kLatencyMenu));
  ASSERT_NE(latency, nullptr);
  char shown[256] = {};
  latency->getCurrent(shown);
  ASSERT_STREQ(shown, "8192 Samples (170.67 msec.)") << "the widest entry";
  const win::headless::Picture screen = win::headless::Snapshot(h.host());
  const quorvintest::Pixels box = quorvintest::ViewPicture(10041);
  const VSTGUI::CRect& size = latency->size;
  constexpr int kArrow = 22;
  EXPECT_TRUE(quorvintest::ShowsBlock(screen, size.right - kArrow, size.top, box, size.width() - kArrow, 0, kArrow,
                                      size.height()))
      << "text runs into the arrow";
  EXPECT_FALSE(quorvintest::ShowsBlock(screen, size.left, size.top, box, 0, 0, size.width() - kArrow, size.height()))
      << "no text shows";
  EXPECT_TRUE(h.Snapshot("editor_labels.png"));
}

}  // namespace
