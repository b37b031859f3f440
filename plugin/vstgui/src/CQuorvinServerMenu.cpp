#include "vstgui/CQuorvinServerMenu.h"

#include <cstdio>

namespace VSTGUI {

CQuorvinServerMenu::CQuorvinServerMenu(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                                       CBitmap* backgroundWhenClick, std::int32_t s)
    : COptionMenu(rect, l, t, background, backgroundWhenClick, s) {}

void CQuorvinServerMenu::mouse(CDrawContext* context, CPoint& where, std::int32_t) {
  rebuild();
  COptionMenu::mouse(context, where, -1);
}

void CQuorvinServerMenu::rebuild() {
  if (!plugin) return;
  removeAllEntry();
  const std::uint32_t count = plugin->getNumberOfServers();
  if (count == 0 && !plugin->hasManualAddress()) {
    addEntry("No Pelorins Found");
    addEntry("Manual IP Address...");
    return;
  }
  addEntry("No Pelorin Selected");
  addEntry("Manual IP Address...");
  addEntry("-");
  const std::uint32_t address = plugin->getManualAddress();
  if (plugin->hasManualAddress() && address != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    addEntry(text);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    // A fresh buffer each time and room for the terminator: a name of 256 bytes or more
    // is cut, and a unit gone since the count leaves the buffer empty.
    char name[256] = {0};
    plugin->getServerName(static_cast<std::int16_t>(i), name, 255);
    if (name[0] == 0) break;
    // Names come from the network: never read as menu markers.
    addLiteralEntry(name);
  }
}

}  // namespace VSTGUI
