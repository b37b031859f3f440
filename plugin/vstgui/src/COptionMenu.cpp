/*
 * A menu control that keeps a list of text entries and opens it as a native popup, with other
 * menus as submenus. A press leads through takeFocus to buildMenu, which numbers the items of the
 * whole tree; the popup then stays open after the call returns. popupChosen only notes the
 * command, and popupClosed applies it through finishPopup, which also ends the edit and gives back
 * the references taken for the popup. changeCount lets finishPopup notice entries that changed
 * meanwhile.
 */
#include "vstgui/COptionMenu.h"

#include <cstdio>
#include <cstring>

#include "TextCopy.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/COptionMenuScheme.h"
#include "win/message.h"

namespace VSTGUI {

namespace {

// Limits a text to what fits a buffer of kTextBufferSize with its terminator. Stored entries pass
// through here, so getEntry and getCurrent can copy them into a buffer of that size.
std::string cut(const char* text) {
  char buffer[kTextBufferSize];
  copyText(buffer, text);
  return buffer;
}

// Indexed by prefixNumbers - 2. The setting counts the characters in front of the text: 3 selects
// two digits and a space, as in "07 Sine", and draw skips that many.
const char* kNumberFormats[] = {"%1d %s", "%02d %s", "%03d %s"};
const char* kSubmenuNumberFormats[] = {"-M%1d %s", "-M%02d %s", "-M%03d %s"};

}  // namespace

// The display base takes no listener or tag in its constructor, so they are set here.
COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, std::int32_t t, CBitmap* background,
                         CBitmap* backgroundWhenClick, std::int32_t s)
    : CParamDisplay(rect, background, s), bgWhenClick(backgroundWhenClick) {
  listener = l;
  tag = t;
  if (bgWhenClick) bgWhenClick->remember();
}

COptionMenu::~COptionMenu() {
  removeAllEntry();
  if (bgWhenClick) bgWhenClick->forget();
}

bool COptionMenu::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "COptionMenu") == 0) return true;
  return CParamDisplay::isTypeOf(className);
}

// Marks are read from the start of the text: "-" alone is a separator, "-T" a title, "-M" a
// submenu and "-G" a greyed item. A literal entry shows such text as it stands. The index is not
// checked here.
bool COptionMenu::isSeparator(std::int32_t i) const { return !entries[i].literal && entries[i].text == "-"; }

bool COptionMenu::isTitle(std::int32_t i) const {
  return !entries[i].literal && entries[i].text.compare(0, 2, "-T") == 0;
}

// A negative index appends, and one past the end does the same. The number put in front is the
// position the entry gets, counted from 1. Returns false without a change once kMaxEntries is
// reached.
bool COptionMenu::appendEntry(const char* text, bool literal, std::int32_t index) {
  if (nbEntries >= kMaxEntries) return false;
  std::string stored = cut(text);
  if (prefixNumbers >= 2 && prefixNumbers <= 4) {
    char numbered[kTextBufferSize + 8];
    const std::int32_t position = index >= 0 && index < nbEntries ? index + 1 : nbEntries + 1;
    std::snprintf(numbered, sizeof numbered, kNumberFormats[prefixNumbers - 2], position, stored.c_str());
    stored = cut(numbered);
  }
  if (index >= 0) {
    const std::int32_t at = index < nbEntries ? index : nbEntries;
    entries.insert(entries.begin() + at, Entry{stored, literal});
    // Keeps the same entry current when the new one goes in before it or at its place.
    if (currentIndex >= index) ++currentIndex;
  } else {
    entries.push_back(Entry{stored, literal});
  }
  check.push_back(0);
  ++nbEntries;
  ++changeCount;
  if (currentIndex == -1) currentIndex = 0;
  return true;
}

bool COptionMenu::addEntry(const char* text, std::int32_t index) { return appendEntry(text, false, index); }

bool COptionMenu::addLiteralEntry(const char* text) { return appendEntry(text, true, -1); }

// The given texts are cut like stored ones before comparing, or a long text would never match its
// own entry. Submenus or number prefixes make the answer false, since the lists cannot describe
// them.
bool COptionMenu::holdsEntries(const std::vector<std::string>& texts, const std::vector<bool>& literals) const {
  if (texts.size() != entries.size() || literals.size() != texts.size() || !submenus.empty() || prefixNumbers != 0)
    return false;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!(entries[i] == Entry{cut(texts[i].c_str()), literals[i]})) return false;
  return true;
}

bool COptionMenu::addEntry(COptionMenu* submenu, const char* text) {
  if (nbEntries >= kMaxEntries || !submenu || !text) return false;
  char stored[kTextBufferSize + 8];
  if (prefixNumbers >= 2 && prefixNumbers <= 4)
    std::snprintf(stored, sizeof stored, kSubmenuNumberFormats[prefixNumbers - 2], nbEntries + 1, text);
  else
    std::snprintf(stored, sizeof stored, "-M%s", text);
  entries.push_back(Entry{cut(stored), false});
  check.push_back(0);
  ++nbEntries;
  ++changeCount;
  // Submenus are kept in the order of adding, apart from the entries; buildMenu hands them out in
  // turn to the "-M" entries it meets.
  submenus.push_back(submenu);
  submenu->remember();
  if (currentIndex == -1) currentIndex = 0;
  return true;
}

// text, if given, needs room for kTextBufferSize characters. Without countSeparator the result
// skips separators and titles: for "A", "-", "B" with "B" current it is 1 instead of 2. Returns -1
// when no entry is current.
std::int32_t COptionMenu::getCurrent(char* text, bool countSeparator) const {
  if (currentIndex < 0 || currentIndex >= nbEntries) return -1;
  if (text) std::strcpy(text, entries[currentIndex].text.c_str());
  if (countSeparator) return currentIndex;
  std::int32_t counted = 0;
  for (std::int32_t i = 0; i < currentIndex; ++i)
    if (!isSeparator(i) && !isTitle(i)) ++counted;
  return counted;
}

bool COptionMenu::setCurrent(std::int32_t index, bool countSeparator) {
  if (index < 0 || index >= nbEntries) return false;
  if (countSeparator) {
    if (isSeparator(index)) return false;
    currentIndex = index;
  } else {
    // Finds the entry whose count without separators and titles equals index: for "A", "-", "B"
    // index 1 leads to position 2. If there are fewer such entries, the last position is taken.
    std::int32_t position = nbEntries - 1;
    std::int32_t counted = 0;
    for (std::int32_t i = 0; i < nbEntries; ++i) {
      if (isSeparator(i) || isTitle(i)) continue;
      if (counted++ == index) {
        position = i;
        break;
      }
    }
    currentIndex = position;
  }
  if (style & kMultipleCheckStyle) check[currentIndex] = !check[currentIndex];
  setDirty();
  return true;
}

bool COptionMenu::getEntry(std::int32_t index, char* text) const {
  if (index < 0 || index >= nbEntries) return false;
  if (text) std::strcpy(text, entries[index].text.c_str());
  return true;
}

// The new text is never literal, so marks at its start take effect, and it gets no number prefix.
// A null text changes nothing but still returns true for a valid index.
bool COptionMenu::setEntry(std::int32_t index, const char* text) {
  if (index < 0 || index >= nbEntries) return false;
  if (text) {
    entries[index] = Entry{cut(text), false};
    ++changeCount;
  }
  return true;
}

bool COptionMenu::removeEntry(std::int32_t index) {
  if (index < 0 || index >= nbEntries) return false;
  entries.erase(entries.begin() + index);
  check.erase(check.begin() + index);
  --nbEntries;
  ++changeCount;
  // Entries behind the removed one move down, so the current index follows its entry. If the
  // current entry itself goes, the one before it becomes current, or none if it was the first.
  if (currentIndex >= index) --currentIndex;
  if (nbEntries == 0) currentIndex = -1;
  return true;
}

bool COptionMenu::removeAllEntry() {
  entries.clear();
  check.clear();
  for (COptionMenu* submenu : submenus) submenu->forget();
  submenus.clear();
  nbEntries = 0;
  currentIndex = -1;
  ++changeCount;
  return true;
}

// Compares with the stored text, including marks and number prefix, and gives the first match.
std::int32_t COptionMenu::getIndex(const char* text) const {
  if (!text) return -1;
  for (std::int32_t i = 0; i < nbEntries; ++i)
    if (entries[i].text == text) return i;
  return -1;
}

bool COptionMenu::checkEntry(std::int32_t index, bool state) {
  if (index < 0 || index >= nbEntries) return false;
  check[index] = state ? 1 : 0;
  return true;
}

bool COptionMenu::checkEntryAlone(std::int32_t index) {
  if (index < 0 || index >= nbEntries) return false;
  for (auto& flag : check) flag = 0;
  check[index] = 1;
  return true;
}

bool COptionMenu::isCheckEntry(std::int32_t index) const {
  if (index < 0 || index >= nbEntries) return false;
  return check[index] != 0;
}

// Counts submenus only, not positions in the entry list.
COptionMenu* COptionMenu::getSubMenu(std::int32_t index) const {
  if (index < 0 || index >= getNbSubMenus()) return nullptr;
  return submenus[index];
}

COptionMenu* COptionMenu::getLastItemMenu(std::int32_t& idxInMenu) const {
  // finishPopup has set the chosen menu's value to the index of the chosen entry, so the value can
  // be read back as that index.
  idxInMenu = lastMenu ? static_cast<std::int32_t>(lastMenu->getValue()) : -1;
  return lastMenu;
}

// The value is the entry's index itself, not a fraction of a range. An index outside the list is
// ignored, and with kMultipleCheckStyle each call flips the entry's check mark, even when the
// index stays the same.
void COptionMenu::setValue(float v) {
  const auto index = static_cast<std::int32_t>(v);
  if (index < 0 || index >= nbEntries) return;
  currentIndex = index;
  if (style & kMultipleCheckStyle) check[index] = !check[index];
  CParamDisplay::setValue(v);
  setDirty();
}

void COptionMenu::draw(CDrawContext* context) {
  const char* text = nullptr;
  if (currentIndex >= 0 && currentIndex < nbEntries) {
    const std::string& stored = entries[currentIndex].text;
    const auto skip = static_cast<std::size_t>(prefixNumbers);
    // Skips the number prefix, but no further than the end of the text.
    text = stored.c_str() + (skip < stored.size() ? skip : stored.size());
  }
  drawText(context, text);
}

void COptionMenu::mouse(CDrawContext* context, CPoint&, std::int32_t buttons) {
  if (!bMouseEnabled || !pParentFrame || !context) return;
  if (buttons == -1) buttons = context->getMouseButtons();
  // Kept for takeFocus, which chooses the popup's tracking button from it.
  lastButton = buttons;
  if (listener && (buttons & kModifierMask)) {
    if (listener->controlModifierClicked(context, this, buttons) != 0) return;
  }
  if (!(buttons & (kLeftButton | kRightButton | 64))) return;
  if (bgWhenClick) {
    const char* text = currentIndex >= 0 && currentIndex < nbEntries ? entries[currentIndex].text.c_str() : nullptr;
    drawText(context, text, bgWhenClick);
  }
  // The matching endEdit is in finishPopup, which for an opened popup runs after this call has
  // returned.
  beginEdit();
  takeFocus(context);
}

void COptionMenu::looseFocus(CDrawContext*) { menu = nullptr; }

COptionMenuScheme* COptionMenu::drawingScheme() const { return scheme ? scheme : gOptionMenuScheme; }

// Builds the native menu for this menu and, by recursion, its submenus. Each menu reserves a run
// of command numbers as long as its entry list before its submenus take theirs: with 5 entries
// here and 3 in a submenu, this one has 0 to 4 and the submenu 5 to 7, so command 6 means entry 1
// of the submenu.
win::HMENU COptionMenu::buildMenu(std::int32_t& running, std::vector<Block>& blocks,
                                  std::deque<std::string>& shownTexts) {
  win::HMENU popup = win::CreatePopupMenu();
  if (!popup) return nullptr;
  menu = popup;
  const std::int32_t first = running;
  running += nbEntries;
  // Keeps the menu alive while the popup is open; finishPopup gives this reference back for each
  // block.
  remember();
  // The copied entries and the change count record what the user sees, for comparison when the
  // popup closes.
  blocks.push_back(Block{this, first, changeCount, entries});
  const bool ownerDraw = drawingScheme() != nullptr;
  std::size_t nextSubmenu = 0;
  for (std::int32_t i = 0; i < nbEntries; ++i) {
    const Entry& entry = entries[i];
    if (isSeparator(i)) {
      win::AppendMenu(popup, win::MF_SEPARATOR, 0, nullptr);
      continue;
    }
    win::UINT flags = ownerDraw ? win::MF_OWNERDRAW : 0;
    if (nbItemsPerColumn > 0 && nbEntries < 160 && i != 0 && i % nbItemsPerColumn == 0) flags |= win::MF_MENUBARBREAK;
    // Owner-drawn items carry their text as item data: a copy that outlives any change of
    // the entries while the popup is open.
    const char* shown = entry.text.c_str();
    // A deque does not move its elements when it grows at the end, so the pointers handed out
    // earlier stay valid.
    if (ownerDraw) shown = shownTexts.emplace_back(entry.text).c_str();
    if (!entry.literal && entry.text.compare(0, 2, "-M") == 0) {
      if (nextSubmenu >= submenus.size()) continue;
      win::HMENU sub = submenus[nextSubmenu++]->buildMenu(running, blocks, shownTexts);
      if (!sub) continue;
      win::AppendMenu(popup, flags | win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(sub), shown + 2);
    } else if (!entry.literal && entry.text.compare(0, 2, "-G") == 0) {
      win::AppendMenu(popup, flags | win::MF_GRAYED, static_cast<win::UINT_PTR>(first + i), shown + 2);
    } else if (isTitle(i)) {
      win::AppendMenu(popup, flags | win::MF_DISABLED, static_cast<win::UINT_PTR>(first + i), shown + 2);
    } else {
      // With kMultipleCheckStyle each entry shows its own flag; with kCheckStyle the current entry
      // is marked.
      if (((style & kMultipleCheckStyle) && check[i]) || ((style & kCheckStyle) && i == currentIndex))
        flags |= win::MF_CHECKED;
      win::AppendMenu(popup, flags, static_cast<win::UINT_PTR>(first + i), shown);
    }
  }
  return popup;
}

// Does nothing while a popup is open. The starting point is in screen coordinates: the context's
// window origin, or else the corner of the frame window, plus the corners of the parents that
// answer as view containers.
void COptionMenu::takeFocus(CDrawContext* context) {
  if (!pParentFrame || popup) return;
  lastResult = -1;
  lastMenu = nullptr;
  win::HWND frameWindow = pParentFrame->getSystemWindow();

  win::POINT start{0, 0};
  if (context && context->getWindow()) {
    win::ClientToScreen(context->getWindow(), &start);
  } else {
    win::RECT r{};
    win::GetWindowRect(frameWindow, &r);
    start = win::POINT{r.left, r.top};
  }
  for (CView* parent = pParentView; parent; parent = parent->getParentView()) {
    if (parent->notify(this, kMsgCheckIfViewContainer) == 1) {
      start.x += parent->size.left;
      start.y += parent->size.top;
    }
  }

  auto open = std::make_unique<Popup>();
  std::int32_t running = 0;
  open->root = buildMenu(running, open->blocks, open->shownTexts);
  if (open->root) {
    const win::UINT flags = (lastButton & kRightButton) ? win::TPM_RIGHTBUTTON : win::TPM_LEFTBUTTON;
    const int y = start.y + ((style & kPopupStyle) ? size.top : size.bottom);
    // At least as wide as the box it drops from.
    if (win::OpenPopupMenu(open->root, flags, start.x + size.left, y, size.width(), frameWindow)) {
      popup = std::move(open);
      pParentFrame->setOpenMenu(this);
      return;
    }
  }
  // No popup came up: finishing at once gives back the references from buildMenu and ends the
  // edit.
  finishPopup(std::move(open), context, true);
}

void COptionMenu::popupChosen(std::int32_t command) {
  if (popup) popup->command = command;
}

void COptionMenu::popupClosed() {
  if (!popup) return;
  if (pParentFrame && pParentFrame->getOpenMenu() == this) pParentFrame->setOpenMenu(nullptr);
  // Moving the popup into the call leaves the member empty, so a listener called from there finds
  // no popup open.
  finishPopup(std::move(popup), nullptr, true);
}

void COptionMenu::abandonPopup() {
  if (!popup) return;
  // Taken out before EndMenu, so that a popupClosed arriving during that call returns at once and
  // the popup is finished only once.
  std::unique_ptr<Popup> open = std::move(popup);
  win::EndMenu();
  finishPopup(std::move(open), nullptr, false);
}

void COptionMenu::finishPopup(std::unique_ptr<Popup> open, CDrawContext* context, bool report) {
  if (open->root) win::DestroyMenu(open->root);
  // The menu and index the choice names now: the same position while the entries stayed
  // as shown, else the one entry that reads as the chosen one did.
  COptionMenu* chosenMenu = nullptr;
  std::int32_t chosen = -1;
  const std::int32_t command = report ? open->command : -1;
  for (const Block& block : open->blocks) {
    block.menu->menu = nullptr;
    const auto shownCount = static_cast<std::int32_t>(block.shown.size());
    // Goes on after the choice is found, because the menu handle of every block still has to be
    // cleared.
    if (command < block.first || command >= block.first + shownCount || chosenMenu) continue;
    chosenMenu = block.menu;
    chosen = command - block.first;
    if (block.menu->changeCount == block.changes) continue;
    const Entry& was = block.shown[static_cast<std::size_t>(chosen)];
    chosen = -1;
    for (std::int32_t i = 0; i < block.menu->nbEntries; ++i) {
      if (!(block.menu->entries[static_cast<std::size_t>(i)] == was)) continue;
      // A second match turns the result into -2, which further matches keep. Two equal entries
      // therefore count as no choice rather than a guess.
      chosen = chosen == -1 ? i : -2;
    }
    if (chosen < 0) chosen = -1;
  }
  lastResult = chosen >= 0 ? command : -1;

  if (chosen >= 0 || bgWhenClick) {
    CDrawContext* drawContext = context;
    // popupClosed has no context to pass, so one is created for the listener and given back below.
    if (!drawContext && chosen >= 0 && pParentFrame) drawContext = pParentFrame->createDrawContext();
    if (bgWhenClick) setDirty();
    if (chosen >= 0) {
      lastMenu = chosenMenu;
      chosenMenu->setValue(static_cast<float>(chosen));
      // This menu's listener hears of choices in submenus too and gets the menu that holds the
      // entry as the control.
      if (listener) listener->valueChanged(drawContext, chosenMenu);
    }
    if (drawContext && drawContext != context) drawContext->forget();
  }
  if (pParentFrame) pParentFrame->setFocusView(nullptr);
  endEdit();
  // Last: this menu may go with its own reference.
  for (const Block& block : open->blocks) block.menu->forget();
}

}  // namespace VSTGUI
