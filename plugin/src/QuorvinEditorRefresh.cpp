// What the editor shows of its plug-in: the picture maps by mode, the lights, the unit,
// latency and patch menus.
#include <cstdio>
#include <cstring>

#include "FragmentAdvice.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "QuorvinEditor.h"
#include "Routing.h"
#include "UnitBlocks.h"
#include "vstgui/CFrame.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CPushButton.h"

using namespace VSTGUI;

namespace {

constexpr int kNameBytes = 256;
constexpr int kPatchesPerBank = 128;
// Connection-state pictures of "toControl" start after the two mode pictures.
constexpr int kToControlStates = 2;
// The unit menu's caption while the unit's audio has not played.
constexpr int kWaitingCaption = 1;
// The audio strip's pictures: the master's, and the one with no strip lit.
constexpr int kMasterStrip = 18;
constexpr int kNoStrip = 19;

enum class Mode { Normal, EntireUnit, NotReady };

Mode ModeOf(int routing) {
  if (routing == kRoutingEntireUnit) return Mode::EntireUnit;
  if (routing == kRoutingNotReady) return Mode::NotReady;
  return Mode::Normal;
}

}  // namespace

void QuorvinEditor::show(ViewId id, int index) {
  if (CMovieMap* picture = map(id)) picture->setIndex(index);
}

void QuorvinEditor::setMouse(ViewId id, bool enabled) {
  if (CView* v = view(id)) v->setMouseEnabled(enabled);
}

void QuorvinEditor::refreshAll() {
  if (!opened) return;
  refreshUnitMenu();
  refreshLatencyMenu();
  refreshPatchMenus();
  refreshControls();
}

void QuorvinEditor::refreshDropoutLed() {
  if (!opened) return;
  const bool dropouts = QuorvinClient::AudioDropouts();
  if (plugin.getRouting() == kRoutingNotReady)
    show(kLed3, 2);
  else
    show(kLed3, dropouts ? 1 : 0);
  // Dropouts of a stream whose replies cross the network in pieces have advice of their own.
  if (dropouts != adviceDropouts) {
    adviceDropouts = dropouts;
    refreshAdvice();
  }
}

void QuorvinEditor::refreshBufferSizeLed() {
  if (!opened) return;
  // The unit refuses the block size, or its replies or datagrams do not fit what the
  // system lets a socket hold: the light, and what to change, for as long as it lasts.
  const bool lit =
      plugin.getBufferSizeMismatch() || plugin.receiveBufferNeeded() != 0 || plugin.sendBufferNeeded() != 0;
  show(kLed1, plugin.getRouting() == kRoutingNotReady ? 2 : lit ? 1 : 0);
  refreshAdvice();
}

void QuorvinEditor::refreshSampleRateLed() {
  if (!opened) return;
  show(kLed2, plugin.getRouting() == kRoutingNotReady ? 2 : plugin.getSampleRateMismatch() ? 1 : 0);
  refreshAdvice();
}

void QuorvinEditor::refreshAdvice() {
  char advice[sizeof adviceNotice] = {};
  std::size_t used = 0;
  const auto line = [&](const char* text) {
    if (used + 1 >= sizeof advice) return;
    std::snprintf(advice + used, sizeof advice - used, "%s%s", used ? "\n" : "", text);
    used = std::strlen(advice);
  };
  char text[200];
  const std::uint32_t needed = plugin.receiveBufferNeeded();
  const std::uint32_t sendNeeded = plugin.sendBufferNeeded();
  if (needed != 0 && sendNeeded != 0) {
    std::snprintf(text, sizeof text,
                  "Sound is lost: network buffers are too small. Set net.core.rmem_max to %u and "
                  "net.core.wmem_max to %u.",
                  needed, sendNeeded);
    line(text);
  } else if (needed != 0 || sendNeeded != 0) {
    std::snprintf(text, sizeof text, "Sound is lost: a network buffer is too small. Set %s to %u.",
                  needed != 0 ? "net.core.rmem_max" : "net.core.wmem_max", needed != 0 ? needed : sendNeeded);
    line(text);
  }
  // A unit refuses what it is not set to: the value it must be set to is what this
  // plug-in streams, the unit block (not always the block size the host announced) at
  // the host's rate.
  if (plugin.getRouting() != kRoutingNotReady) {
    if (plugin.getBufferSizeMismatch()) {
      std::snprintf(text, sizeof text, "No sound: buffer size mismatch. Set the unit's buffer size to %d samples.",
                    QuorvinClient::UnitBlocksOf(plugin.getBufferFrames()).frames);
      line(text);
    }
    if (plugin.getSampleRateMismatch()) {
      std::snprintf(text, sizeof text, "No sound: sample rate mismatch. Set the unit's sample rate to %.0f Hz.",
                    static_cast<double>(plugin.getSampleRate()));
      line(text);
    }
    if (adviceDropouts && FragmentAdvice(QuorvinClient::UnitBlocksOf(plugin.getBufferFrames()).frames,
                                         QuorvinClient::UnitPathMtu(plugin.getUnitAddress()), text, sizeof text)) {
      line(text);
    }
  }
  if (advice[0]) {
    // Again after a click took it away, at the next refresh while it lasts.
    if (std::strcmp(noticeShown(), advice) != 0) showNotice(advice);
  } else if (adviceNotice[0] && std::strcmp(noticeShown(), adviceNotice) == 0) {
    showNotice("");
  }
  std::memcpy(adviceNotice, advice, sizeof adviceNotice);
}

void QuorvinEditor::refreshReplies() {
  if (!opened) return;
  const int r = plugin.getRouting();
  const Mode mode = ModeOf(r);
  const bool e = plugin.getAudioEnabled();
  // Before the unit's audio plays, nothing says connected: the unit's caption says the
  // editor waits for it, and no light is green.
  const bool replying = mode != Mode::NotReady && plugin.unitReplying();
  show(kConnectedToLabel, plugin.getUnitIndex() != kUnitIndexNone && !replying ? kWaitingCaption : 0);

  const bool audioPath = kBuild.sendsAudio && e && IsChannelRouting(r);
  show(kAudioIconIn, audioPath ? (plugin.isChannelBusy() ? 2 : replying ? 0 : 1) : 1);
  if (CView* icon = view(kAudioIconIn); icon && icon->isDirty())
    if (CView* source = view(kSourceFx)) source->setDirty();
  const bool lamp = mode != Mode::NotReady && e && replying;
  show(kAudio, lamp ? (mode == Mode::Normal ? r : kMasterStrip) : kNoStrip);
}

void QuorvinEditor::refreshLeds() {
  refreshBufferSizeLed();
  refreshSampleRateLed();
  refreshDropoutLed();
}

void QuorvinEditor::rebuildLatencyMenu() {
  if (!opened) return;
  writeLatencyEntries();
  refreshLatencyMenu();
}

void QuorvinEditor::refreshLatencyMenu() {
  if (!opened) return;
  if (COptionMenu2* latency = menu(kLatencyMenu)) {
    latency->setCurrent(static_cast<std::int32_t>(plugin.getLatency() / 2) - 1);
    latency->setDirty();
  }
}

void QuorvinEditor::refreshUnitMenu() {
  if (!opened) return;
  auto* units = dynamic_cast<CQuorvinServerMenu*>(view(kConnectedToMenu));
  if (!units) return;
  units->rebuild();
  const int count = static_cast<int>(plugin.getNumUnits());
  const int index = plugin.getUnitIndex();
  // One test for the address line, the same the menu's rebuild and a choice use.
  if (plugin.listsManualAddress()) {
    if (index == kUnitIndexNone)
      units->setCurrent(0);
    else if (index == kUnitIndexManual)
      units->setCurrent(3);
    else if (index >= 0 && index < count)
      units->setCurrent(index + 4);
  } else if (count == 0 || index == kUnitIndexNone) {
    units->setCurrent(0);
  } else if (index >= 0 && index < count) {
    units->setCurrent(index + 3);
  }
  units->setDirty();
}

void QuorvinEditor::refreshControls() {
  if (!opened) return;
  const int r = plugin.getRouting();
  const Mode mode = ModeOf(r);
  const bool e = plugin.getAudioEnabled();
  const bool busy = plugin.isChannelBusy();
  // The instrument may address the source itself on a channel; elsewhere target 0 reads as 1.
  const bool sourceAllowed = kBuild.sourceTargetOnChannels && IsChannelRouting(r);
  int t = plugin.getMidiTarget();
  if (t == 0 && !sourceAllowed) t = 1;
  const bool audioPath = kBuild.sendsAudio && e && IsChannelRouting(r);

  const bool normal = mode == Mode::Normal;
  const bool ready = mode != Mode::NotReady;
  const int captions = ready ? 0 : 1;

  show(kMultiBankLabel, captions);
  show(kMultiPatchLabel, captions);
  const int singleCaption = normal ? (IsChannelRouting(r) ? 0 : 1) : 1;
  show(kSingleBankLabel, singleCaption);
  show(kSinglePatchLabel, singleCaption);
  for (ViewId id : {kMultiBankMenu, kMultiPatchMenu, kSingleBankMenu, kSinglePatchMenu, kLatencyMenu}) {
    if (COptionMenu2* m = menu(id)) {
      m->setMenuEnabled(ready);
      m->setDirty();
    }
  }
  // Inactive, the button shows its third image and ignores presses.
  if (auto* refresh = dynamic_cast<CPushButton*>(view(kRefreshButton))) {
    refresh->setActive(ready);
    refresh->setDirty();
  }
  for (ViewId id : {kLatencyLabel, kBufferSizeMismatchLabel, kSampleRateMismatchLabel, kAudioDropoutsLabel})
    show(id, captions);

  show(kMidiDestination, normal ? r : mode == Mode::EntireUnit ? 19 : 20);

  CMovieMap* sendMidiTo = map(kSendMidiTo);
  const std::int32_t sendMidiToBefore = sendMidiTo ? sendMidiTo->getIndex() : 0;
  show(kSendMidiTo, normal ? (audioPath ? 1 : 0) : mode == Mode::EntireUnit ? 0 : 2);
  // The caption is drawn over the destination picture.
  if (sendMidiTo && sendMidiTo->getIndex() != sendMidiToBefore)
    if (CView* under = view(kMidiDestination)) under->setDirty();

  refreshReplies();

  if (normal)
    show(kToControl, audioPath ? (busy ? 7 : 6) : 0);
  else
    show(kToControl, mode == Mode::EntireUnit ? 1 : kToControlStates + plugin.getConnectionState());

  if (CView* source = view(kSourceFx); source && frame) {
    if (normal && !frame->isChild(source)) {
      frame->addView(source);
    } else if (!normal && frame->isChild(source)) {
      // Kept by the editor while out of the frame.
      frame->removeView(source, false);
      frame->setDirty();
    }
  }
  if (normal) show(kSourceFx, t);

  const int offset = normal && !IsChannelRouting(r) ? 4 : 0;
  show(kLeftSide, normal ? t : 5);
  show(kTopLeft, normal ? t + offset : mode == Mode::EntireUnit ? 9 : 10);
  if (CMovieMap* topLeft = map(kTopLeft)) topLeft->setValueOffset(offset);
  if (normal) {
    for (ViewId id : {kLeftSide, kTopLeft}) {
      if (CMovieMap* picture = map(id)) {
        if (sourceAllowed)
          picture->enableHotSpot(0);
        else
          picture->disableHotSpot(0);
      }
    }
  }
  show(kTopMid, normal ? r : mode == Mode::EntireUnit ? 0 : 19);
  show(kTopRight, normal ? 0 : mode == Mode::EntireUnit ? 1 : 2);

  const int bottomOffset = normal && t == 4 ? 19 : 0;
  show(kBottom, normal ? r + bottomOffset : mode == Mode::EntireUnit ? 38 : 39);
  if (CMovieMap* bottom = map(kBottom)) {
    bottom->setValueOffset(bottomOffset);
    bottom->setDirty();
  }

  if (ready && e) {
    show(kReceiveAudioFrom, 0);
    show(kAudioChannel, normal ? r : kMasterStrip);
  } else {
    show(kReceiveAudioFrom, 1);
    show(kAudioChannel, 19);
  }
  show(kEnableAudio, ready ? (e ? 0 : 1) : 2);

  setMouse(kLeftSide, normal);
  setMouse(kTopLeft, normal);
  setMouse(kTopRight, ready);
  setMouse(kBottom, ready);
  setMouse(kAudio, ready && e);
  setMouse(kChannelMenuButton, ready);
  setMouse(kRoutingMenuButton, normal);

  refreshPatchMenus();
  refreshLeds();
}

// --- Patch menus ---

void QuorvinEditor::fillBankMenu(bool single) {
  COptionMenu2* m = menu(single ? kSingleBankMenu : kMultiBankMenu);
  if (!m) return;
  const ViewId label = single ? kSingleBankLabel : kMultiBankLabel;
  m->removeAllEntry();
  m->addEntry("(none)");
  m->setCurrent(0);
  m->setDirty();
  const int r = plugin.getRouting();
  if (single ? !IsChannelRouting(r) : r == kRoutingNotReady) {
    show(label, 1);
    m->setMenuEnabled(false);
    return;
  }
  show(label, 0);
  m->setMenuEnabled(true);

  const int count = single ? plugin.getSingleBankCount() : plugin.getMultiBankCount();
  if (count > 0) m->addEntry("-");
  for (int bank = 0; bank < count; ++bank) {
    std::uint8_t msb = 0, lsb = 0;
    char name[kNameBytes] = {};
    const bool read = single ? plugin.getSingleBank(bank, &msb, &lsb, name, sizeof name)
                             : plugin.getMultiBank(bank, &msb, &lsb, name, sizeof name);
    // Names come from the unit: never read as menu markers.
    if (read) m->addLiteralEntry(name);
  }
  const int found = single ? plugin.findSingleBankIndex() : plugin.findMultiBankIndex();
  m->setCurrent(found == -1 ? 0 : found + 2);
}

void QuorvinEditor::fillPatchMenu(bool single) {
  COptionMenu2* m = menu(single ? kSinglePatchMenu : kMultiPatchMenu);
  if (!m) return;
  const ViewId label = single ? kSinglePatchLabel : kMultiPatchLabel;
  m->removeAllEntry();
  m->addEntry("(none)");
  m->setCurrent(0);
  m->setDirty();
  const int r = plugin.getRouting();
  if (single ? !IsChannelRouting(r) : r == kRoutingNotReady) {
    show(label, 1);
    m->setMenuEnabled(false);
    return;
  }
  show(label, 0);
  m->setMenuEnabled(true);

  const int count = single ? plugin.getSingleBankCount() : plugin.getMultiBankCount();
  const int bank = single ? plugin.findSingleBankIndex() : plugin.findMultiBankIndex();
  if (count == 0 || bank == -1) return;
  std::uint8_t msb = 0, lsb = 0;
  char bankName[kNameBytes] = {};
  const bool read = single ? plugin.getSingleBank(bank, &msb, &lsb, bankName, sizeof bankName)
                           : plugin.getMultiBank(bank, &msb, &lsb, bankName, sizeof bankName);
  if (!read) return;
  m->addEntry("-");
  for (int patch = 0; patch < kPatchesPerBank; ++patch) {
    char name[kNameBytes] = {};
    const bool named = single ? plugin.getSinglePatchName(bank, patch, name, sizeof name)
                              : plugin.getMultiPatchName(bank, patch, name, sizeof name);
    // Room for the number as any int prints, though it holds three digits.
    char entry[kNameBytes + 16];
    if (named && name[0])
      std::snprintf(entry, sizeof entry, "%03d: %s", patch + 1, name);
    else
      std::snprintf(entry, sizeof entry, "%03d: (empty)", patch + 1);
    m->addLiteralEntry(entry);
  }
  const ProgramRecord& record = plugin.workingRecord();
  const std::uint8_t program = single ? record.singleProgram : record.multiProgram;
  m->setCurrent(program == kNoPatch ? 0 : program + 2);
  if (single) {
    if (COptionMenu2* banks = menu(kSingleBankMenu)) banks->setCurrent(bank + 2);
  }
}

void QuorvinEditor::refreshMultiBankMenu() {
  if (opened) fillBankMenu(false);
}
void QuorvinEditor::refreshMultiPatchMenu() {
  if (opened) fillPatchMenu(false);
}
void QuorvinEditor::refreshSingleBankMenu() {
  if (opened) fillBankMenu(true);
}
void QuorvinEditor::refreshSinglePatchMenu() {
  if (opened) fillPatchMenu(true);
}

void QuorvinEditor::refreshPatchMenus() {
  refreshMultiBankMenu();
  refreshMultiPatchMenu();
  refreshSingleBankMenu();
  refreshSinglePatchMenu();
}
