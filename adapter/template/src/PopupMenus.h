#pragma once
// Pop-up menus shown at the cursor and owned by the window in front; each answers the
// chosen item's id, 0 when the user chooses nothing. Main thread only: a shown menu holds
// the thread until it is answered.
#include "PathText.h"
#include "win/menu.h"

struct PopupMenu {
  int count;
  win::HMENU menu;
};

// Null when no menu can be made.
PopupMenu* CreatePopupMenuObject();
// A text item with that id, inserted at position id.
void AddMenuItem(PopupMenu* menu, int id, const char* text);
int ShowPopupMenu(PopupMenu* menu);
void DestroyPopupMenuObject(PopupMenu* menu);
// One-shot menus whose items are numbered from 1: the chosen number, 0 for none.
int ChooseFromTexts(int count, const char* const* texts);
int ChooseFromList(const PathList& list);
