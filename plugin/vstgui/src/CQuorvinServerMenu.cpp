#include "vstgui/CQuorvinServerMenu.h"

#include <cstdio>
#include <string>
#include <vector>

namespace VSTGUI {

CQuorvinServerMenu::CQuorvinServerMenu(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                                       CBitmap* backgroundWhenClick, std::int32_t s)
    : COptionMenu(rect, l, t, background, backgroundWhenClick, s) {}

void CQuorvinServerMenu::mouse(CDrawContext* context, CPoint& where, std::int32_t buttons) {
  rebuild();
  // The buttons the frame read at the press, when it passes them: a press released before
  // a second look (a host that reads our events once an idle) still opens the menu.
  COptionMenu::mouse(context, where, buttons);
}

void CQuorvinServerMenu::rebuild() {
  if (!plugin) return;
  // What the menu lists now; unit names come from the network and are never read as
  // menu markers.
  std::vector<std::string> texts;
  std::vector<bool> literals;
  const auto add = [&](std::string text, bool literal) {
    texts.push_back(std::move(text));
    literals.push_back(literal);
  };
  const std::uint32_t count = plugin->getNumberOfServers();
  if (count == 0 && !plugin->hasManualAddress()) {
    add("No Pelorins Found", false);
    add("Manual IP Address...", false);
  } else {
    add("No Pelorin Selected", false);
    add("Manual IP Address...", false);
    add("-", false);
    const std::uint32_t address = plugin->getManualAddress();
    if (plugin->hasManualAddress() && address != 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                    address & 0xFF);
      add(text, false);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      // A fresh buffer each time and room for the terminator: a name of 256 bytes or more
      // is cut, and a unit gone since the count leaves the buffer empty.
      char name[256] = {0};
      plugin->getServerName(static_cast<std::int16_t>(i), name, 255);
      if (name[0] == 0) break;
      add(name, true);
    }
  }
  // Unchanged, the entries stay: a choice in an open popup still names what it showed.
  if (holdsEntries(texts, literals)) return;
  removeAllEntry();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (literals[i])
      addLiteralEntry(texts[i].c_str());
    else
      addEntry(texts[i].c_str());
  }
}

}  // namespace VSTGUI
