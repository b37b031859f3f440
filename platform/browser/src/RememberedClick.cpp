/*
 * Spends the remembered click first and tests it after, so a refused navigation uses it up too.
 */
#include "RememberedClick.h"

namespace browser {

bool RememberedClick::TakeFor(const EngineNavigation& navigation, const std::string& page) {
  const std::optional<LinkClick> click = std::move(click_);
  // A moved-from optional still holds a value, so it has to be emptied.
  click_.reset();
  if (!click || !navigation.linkClicked || !navigation.userGesture || navigation.redirect) return false;
  if (click->byPointer && !navigation.leftButton) return false;
  return click->link == navigation.url && click->page == page;
}

}  // namespace browser
