#pragma once
// The editor's unit menu: an option menu refilled, each time before it opens, from the
// units the client library has found and the plug-in's manual unit address.
#include <cstdint>

#include "vstgui/COptionMenu.h"

namespace VSTGUI {

// What the unit menu reads from its plug-in: the manual address and the unit list. The
// unit list is filled on the discovery thread and read here without a lock.
class QuorvinServerSource {
 public:
  virtual bool hasManualAddress() const = 0;
  // IPv4, host byte order.
  virtual std::uint32_t getManualAddress() const = 0;
  virtual std::uint32_t getNumberOfServers() const = 0;
  // Copies at most `length` bytes of unit `index`'s name, like strncpy; an index that is
  // gone leaves the buffer as it was.
  virtual void getServerName(std::int16_t index, char* buffer, std::int16_t length) const = 0;

 protected:
  ~QuorvinServerSource() = default;
};

class CQuorvinServerMenu : public COptionMenu {
 public:
  CQuorvinServerMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background = nullptr,
                     CBitmap* backgroundWhenClick = nullptr, std::int32_t style = 0);

  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;

  void setPlugin(QuorvinServerSource* plugin) { this->plugin = plugin; }
  // Refills the entries when what they list changed; without a plug-in they stay as they
  // are.
  void rebuild();

 private:
  QuorvinServerSource* plugin = nullptr;
};

}  // namespace VSTGUI
