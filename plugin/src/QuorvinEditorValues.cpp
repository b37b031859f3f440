// What the editor's controls do: every tag's change turned into calls on the plug-in,
// the two boxes and the popups.
#include <cstdio>

#include "PelorinPatches.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "QuorvinEditor.h"
#include "Routing.h"
#include "UnitAddressText.h"
#include "vstgui/CFrame.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CTextLabel.h"
#include "win/cursor.h"

using namespace VSTGUI;

namespace {

enum Tag {
  kTagRoutingMenuButton = 0,
  kTagRoutingMenu = 1,
  kTagChannelMenuButton = 3,
  kTagChannelMenu = 4,
  kTagAudioDropoutsButton = 5,
  kTagTopLeft = 6,
  kTagLogoButton = 7,
  kTagUnitMenu = 8,
  kTagLatencyMenu = 9,
  kTagLeftSide = 10,
  kTagTopRightButton = 11,
  kTagBottom = 12,
  kTagAudio = 13,
  kTagEnableAudio = 14,
  kTagMultiBankMenu = 15,
  kTagMultiPatchMenu = 16,
  kTagRefreshButton = 17,
  kTagLaunchButton = 18,
  kTagSingleBankMenu = 19,
  kTagSinglePatchMenu = 20,
  kTagAboutBoxButton = 21,
  kTagManualCancel = 22,
  kTagManualOK = 23,
};

// Unit menu entries before the units: "No Pelorin Selected", "Manual IP Address...", "-".
constexpr int kUnitMenuManualEntry = 1;
constexpr int kUnitMenuFirstUnit = 3;
// Patch menu entries before the banks or patches: "(none)", "-".
constexpr int kPatchMenuFirst = 2;

int IndexOf(CControl* control) {
  if (auto* picture = dynamic_cast<CMovieMap*>(control)) return picture->getIndex();
  if (auto* menuMap = dynamic_cast<CMenuMap*>(control)) return menuMap->getIndex();
  if (auto* option = dynamic_cast<COptionMenu*>(control)) return option->getCurrent();
  return -1;
}

void DottedText(std::uint32_t address, char* text, std::size_t size) {
  std::snprintf(text, size, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
}

}  // namespace

void QuorvinEditor::valueChanged(CDrawContext*, CControl* control) {
  if (!opened || !control || !dynamic_cast<Quorvin*>(effect)) return;
  std::array<float, 3> before{};
  for (int i = 0; i < 3; ++i) before[static_cast<std::size_t>(i)] = plugin.getParameter(i);
  dispatch(control);
  reportParameters(before);
}

void QuorvinEditor::reportParameters(const std::array<float, 3>& before) {
  for (int i = 0; i < 3; ++i) {
    const float now = plugin.getParameter(i);
    // A setting the parameter cannot carry (the effect's "entire unit") is not recorded:
    // played back, it would become another one.
    if (now == before[static_cast<std::size_t>(i)] || now < 0.0f || now > 1.0f) continue;
    plugin.tellHostAutomated(i, now);
  }
}

void QuorvinEditor::dispatch(CControl* control) {
  const std::int32_t tag = control->getTag();
  const int index = IndexOf(control);
  // A notice stays until the next thing the person does in the window.
  showNotice("");

  // Both of these wait on the outside world; the state lock is not held meanwhile.
  if (tag == kTagRefreshButton) {
    setWaitCursor(true);
    PelorinPatches::UpdatePatches(plugin.getUnitAddress());
    plugin.loadCurrentPatches();
    setWaitCursor(false);
    return;
  }
  if (tag == kTagLaunchButton) {
    char address[16];
    DottedText(plugin.getUnitAddress(), address, sizeof address);
    char name[kUnitNameBytes];
    if (plugin.hasManualAddress())
      launchRemote("", address);
    else if (plugin.readUnitName(name))
      launchRemote(name, address);
    else
      // No unit chosen: the program lists the units itself.
      launchRemote("", "");
    return;
  }

  auto lock = plugin.lockState();
  switch (tag) {
    case kTagRoutingMenuButton: {
      const bool withSource = kBuild.sourceTargetOnChannels && IsChannelRouting(plugin.getRouting());
      CMenuMap* targets = popup(withSource ? kRoutingMenu : kRoutingMenu2);
      if (!targets) break;
      targets->setIndex(plugin.getMidiTarget() - (withSource ? 0 : 1));
      targets->popup(frame, nullptr);
      break;
    }
    case kTagRoutingMenu:
      // The five-target menu starts at the source, the four-target one at FX A.
      plugin.setMidiTarget(control == view(kRoutingMenu) ? index : index + 1);
      break;
    case kTagChannelMenuButton:
      if (CMenuMap* channels = popup(kChannelMenu)) {
        channels->setIndex(plugin.getRouting());
        channels->popup(frame, nullptr);
      }
      break;
    case kTagChannelMenu:
      plugin.setRouting(index);
      break;
    case kTagAudioDropoutsButton:
      QuorvinClient::SetAudioDropouts(false);
      refreshDropoutLed();
      break;
    case kTagTopLeft:
      plugin.setMidiTarget(plugin.getRouting() >= kRoutingFxBus1 ? index - 4 : index);
      break;
    case kTagLogoButton:
      showBox(kAboutBox);
      break;
    case kTagUnitMenu: {
      const bool manual = plugin.listsManualAddress();
      if (index == 0) {
        plugin.selectUnit(kUnitIndexNone);
      } else if (index == kUnitMenuManualEntry) {
        manualTextShown[0] = 0;
        if (plugin.hasManualAddress() && plugin.getManualAddress() != 0)
          DottedText(plugin.getManualAddress(), manualTextShown, sizeof manualTextShown);
        if (CTextEdit* field = text(kManualIPTextEdit)) field->setText(manualTextShown);
        showAddressError("");
        showBox(kManualIP);
      } else if (manual && index == kUnitMenuFirstUnit) {
        plugin.selectUnit(kUnitIndexManual);
      } else if (index >= kUnitMenuFirstUnit) {
        // The separator (entry 2) chooses nothing.
        plugin.selectUnit(index - kUnitMenuFirstUnit - (manual ? 1 : 0));
      }
      break;
    }
    case kTagLatencyMenu:
      if (index >= 0) plugin.setBufferLatency(static_cast<std::uint32_t>(2 * index + 2));
      break;
    case kTagLeftSide:
      plugin.setMidiTarget(index);
      break;
    case kTagTopRightButton:
      plugin.setRouting(kRoutingEntireUnit);
      break;
    case kTagBottom:
      plugin.setRouting(plugin.getMidiTarget() == kMaxMidiTarget ? index - 19 : index);
      break;
    case kTagAudio:
      plugin.setRouting(index);
      break;
    case kTagEnableAudio:
      plugin.setAudioEnabled(!plugin.getAudioEnabled());
      break;
    case kTagMultiBankMenu:
    case kTagSingleBankMenu: {
      const bool single = tag == kTagSingleBankMenu;
      if (index == 1) break;
      const int bank = index == 0 ? -1 : index - kPatchMenuFirst;
      if (single)
        plugin.selectSingleBank(bank);
      else
        plugin.selectMultiBank(bank);
      break;
    }
    case kTagMultiPatchMenu:
    case kTagSinglePatchMenu: {
      const bool single = tag == kTagSinglePatchMenu;
      if (index == 1) break;
      // "(none)" passes 255, which is not stored and goes out with the stored bank.
      const int program = index == 0 ? kNoPatch : index - kPatchMenuFirst;
      if (single)
        plugin.selectSinglePatch(program);
      else
        plugin.selectMultiPatch(program);
      break;
    }
    case kTagAboutBoxButton:
      hideBox(kAboutBox);
      break;
    case kTagManualCancel:
      hideBox(kManualIP);
      refreshUnitMenu();
      break;
    case kTagManualOK:
      acceptManualAddress();
      break;
    default:
      // Return in the address field presses OK.
      if (control == view(kManualIPTextEdit) && text(kManualIPTextEdit)->endedByReturn() && frame &&
          frame->isChild(view(kManualIP))) {
        acceptManualAddress();
        break;
      }
      control->setDirty();
      break;
  }
}

void QuorvinEditor::showBox(ViewId id) {
  CView* shown = view(id);
  if (!shown || !frame) return;
  if (!frame->isChild(shown)) frame->addView(shown);
  frame->setModalView(shown);
  shown->setDirty();
}

void QuorvinEditor::hideBox(ViewId id) {
  CView* shown = view(id);
  if (!shown || !frame || !frame->isChild(shown)) return;
  // The editor keeps the box for the next time.
  frame->removeView(shown, false);
  frame->setModalView(nullptr);
  frame->setDirty();
}

void QuorvinEditor::acceptManualAddress() {
  CTextEdit* field = text(kManualIPTextEdit);
  char typed[256] = {};
  if (field) field->getText(typed);
  std::uint32_t address = 0;
  if (!ParseUnitAddress(typed, &address)) {
    // Refused: the box stays open with what was typed, says why, and nothing is stored.
    char why[300];
    if (typed[0])
      std::snprintf(why, sizeof why, "\"%.40s\" is not a unit's IP address", typed);
    else
      std::snprintf(why, sizeof why, "Type the unit's IP address, such as 192.168.1.20");
    showAddressError(why);
    return;
  }
  showAddressError("");
  hideBox(kManualIP);
  if (address != 0) {
    plugin.setManualAddress(address);
    plugin.selectUnit(kUnitIndexManual);
  } else {
    plugin.clearManualAddress();
    plugin.selectUnit(kUnitIndexNone);
  }
  refreshUnitMenu();
}

const char* QuorvinEditor::noticeShown() const {
  const char* shown = notice ? notice->getText() : nullptr;
  return shown ? shown : "";
}

void QuorvinEditor::showNotice(const char* message) {
  if (!notice || !frame) return;
  notice->setText(message);
  const bool shown = frame->isChild(notice);
  if (*message && !shown) frame->addView(notice);
  if (!*message && shown) {
    frame->removeView(notice, false);
    // What it covered draws again.
    frame->setDirty();
  }
  notice->setDirty();
}

const char* QuorvinEditor::addressErrorShown() const {
  const char* shown = addressError ? addressError->getText() : nullptr;
  return shown ? shown : "";
}

void QuorvinEditor::showAddressError(const char* message) {
  if (!addressError) return;
  addressError->setText(message);
  addressError->setDirty();
  // Drawn over the box's picture: the box draws again beneath it.
  if (CView* manual = view(kManualIP)) manual->setDirty();
}

void QuorvinEditor::setWaitCursor(bool wait) {
  if (wait)
    savedCursor = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  else
    win::SetCursor(savedCursor);
}
