#pragma once
// A parameter display that shows its current entry and, when clicked, opens a platform
// popup menu of its entries and submenus. The choice becomes the value of the menu that
// holds it and is reported to the root menu's listener. Markers at the start of a stored
// text make separators ("-"), titles ("-T"), grayed entries ("-G") and submenu entries
// ("-M"); texts added as literal are never read as markers.
//
// The popup does not hold its caller: takeFocus opens it and returns, and the choice is
// reported when the frame window hears that it closed (a host that idles several editors
// from one thread goes on idling them meanwhile). A choice in a menu whose entries
// changed while it was open counts when exactly one entry of the same text is there now.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "vstgui/CParamDisplay.h"
#include "win/menu.h"

namespace VSTGUI {

class COptionMenuScheme;

class COptionMenu : public CParamDisplay {
 public:
  static constexpr std::int32_t kMaxEntries = 1024;

  COptionMenu(const CRect& size, CControlListener* listener, std::int32_t tag, CBitmap* background = nullptr,
              CBitmap* backgroundWhenClick = nullptr, std::int32_t style = 0);
  ~COptionMenu() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, std::int32_t buttons = -1) override;
  void looseFocus(CDrawContext* context = nullptr) override;
  void takeFocus(CDrawContext* context = nullptr) override;
  bool isTypeOf(const char* className) const override;
  void setValue(float value) override;

  virtual bool addEntry(const char* text, std::int32_t index = -1);
  virtual bool addEntry(COptionMenu* submenu, const char* text);
  // `text`, when given, holds 256 bytes.
  virtual std::int32_t getCurrent(char* text = nullptr, bool countSeparator = true) const;
  virtual bool setCurrent(std::int32_t index, bool countSeparator = true);
  // `text` holds 256 bytes.
  virtual bool getEntry(std::int32_t index, char* text) const;
  virtual bool setEntry(std::int32_t index, const char* text);
  virtual bool removeEntry(std::int32_t index);
  virtual bool removeAllEntry();
  virtual std::int32_t getNbEntries() const { return nbEntries; }
  virtual std::int32_t getIndex(const char* text) const;
  virtual bool checkEntry(std::int32_t index, bool state);
  virtual bool checkEntryAlone(std::int32_t index);
  virtual bool isCheckEntry(std::int32_t index) const;
  virtual void setNbItemsPerColumn(std::int32_t count) { nbItemsPerColumn = count; }
  virtual std::int32_t getNbItemsPerColumn() const { return nbItemsPerColumn; }
  virtual COptionMenuScheme* getScheme() const { return scheme; }
  // The scheme that draws the popup: the menu's own, else the process's; null when the
  // platform draws it.
  COptionMenuScheme* drawingScheme() const;
  // 0, 2, 3 or 4: entries added afterwards are numbered with that many places.
  virtual void setPrefixNumbers(std::int32_t mode) { prefixNumbers = mode; }

  // Appends `text` as an ordinary entry whatever it starts with: for texts from outside.
  bool addLiteralEntry(const char* text);
  // An entry and whether it was added as literal; `literals` gives the same for each of
  // `texts`: whether the menu holds exactly these entries, in this order.
  bool holdsEntries(const std::vector<std::string>& texts, const std::vector<bool>& literals) const;
  // The menu that received the last choice, and the chosen index inside it (-1 without).
  COptionMenu* getLastItemMenu(std::int32_t& idxInMenu) const;
  std::int32_t getLastResult() const { return lastResult; }
  std::int32_t getLastButton() const { return lastButton; }
  std::int32_t getNbSubMenus() const { return static_cast<std::int32_t>(submenus.size()); }
  COptionMenu* getSubMenu(std::int32_t index) const;

  // Whether this menu's popup is open now.
  bool isPopupOpen() const { return popup != nullptr; }
  // From the frame window: the popup's choice, then its end.
  void popupChosen(std::int32_t command);
  void popupClosed();
  // Closes the open popup reporting nothing: its frame is going.
  void abandonPopup();

 private:
  struct Entry {
    std::string text;  // at most 255 bytes
    bool literal = false;
    bool operator==(const Entry&) const = default;
  };
  struct Block {
    COptionMenu* menu;  // remembered while its popup is open
    std::int32_t first;
    std::uint32_t changes;
    std::vector<Entry> shown;  // the entries as the popup shows them
  };
  // The popup open now and what it shows.
  struct Popup {
    win::HMENU root = nullptr;
    std::vector<Block> blocks;
    std::deque<std::string> shownTexts;
    std::int32_t command = -1;  // the choice, -1 before one
  };

  bool isSeparator(std::int32_t index) const;
  bool isTitle(std::int32_t index) const;
  // The native popup of this menu and its submenus, numbered from `running`. Owner-drawn
  // items point into `shownTexts`, which must outlive the popup.
  win::HMENU buildMenu(std::int32_t& running, std::vector<Block>& blocks, std::deque<std::string>& shownTexts);
  bool appendEntry(const char* text, bool literal, std::int32_t index);
  // Reports the popup's choice (when `report`), then lets it go.
  void finishPopup(std::unique_ptr<Popup> open, CDrawContext* context, bool report);

  win::HMENU menu = nullptr;
  std::vector<Entry> entries;
  std::vector<COptionMenu*> submenus;
  std::vector<std::uint8_t> check;  // one a position; not moved by inserts
  std::int32_t nbEntries = 0;
  std::int32_t currentIndex = -1;
  CBitmap* bgWhenClick;
  std::int32_t lastButton = 4;
  std::int32_t nbItemsPerColumn = -1;
  std::int32_t lastResult = -1;
  std::int32_t prefixNumbers = 0;
  COptionMenu* lastMenu = nullptr;
  COptionMenuScheme* scheme = nullptr;
  // Bumped by every change of the entries, so a choice made while they changed under an
  // open popup is known to be stale.
  std::uint32_t changeCount = 0;
  std::unique_ptr<Popup> popup;
};

}  // namespace VSTGUI
