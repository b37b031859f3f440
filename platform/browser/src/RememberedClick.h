#pragma once
// Whether a navigation the page engine asks about is a person's click on a link. A script
// of the control's own reports each person's activation of a link of the top frame's page
// (EnginePages.cpp says which count); the engine reports each navigation's kind. Only the
// engine's own link click, with a person's gesture and not a redirect, to the address of
// the link the person activated, from the page it was in, counts (with the left button where
// the pointer activated it); and a click counts for the next decision at most, whatever
// that is.
#include <optional>
#include <string>

namespace browser {

// What the engine reports of a navigation it asks about.
struct EngineNavigation {
  std::string url;
  // The engine's navigation type is a link click (not a script, form, reload, history step).
  bool linkClicked = false;
  bool userGesture = false;
  bool redirect = false;
  // The engine names the left mouse button as its cause (a script's click has none).
  bool leftButton = false;
};

// The link a person's trusted click hit (its address when the click began) and the
// address of the page it was in.
struct LinkClick {
  std::string link;
  std::string page;
  // Activated by the pointer, not by a key: its navigation must carry the button.
  bool byPointer = false;
};

class RememberedClick {
 public:
  void Remember(LinkClick click) { click_ = std::move(click); }
  void Forget() { click_.reset(); }
  bool Holds() const { return click_.has_value(); }
  // Whether the navigation, asked about while `page` is shown, is the remembered click on
  // its link. The click is forgotten either way.
  bool TakeFor(const EngineNavigation& navigation, const std::string& page);

 private:
  std::optional<LinkClick> click_;
};

}  // namespace browser
