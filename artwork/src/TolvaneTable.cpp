// The configuration program's pictures: its window's background, the up and down picture
// of each of its five buttons, the splash and the icon. The window's heading and the splash
// show the product's version.
#include "Picture.h"
#include "PelorinVersion.h"

const std::vector<Picture>& TolvanePictures() {
  static const std::vector<Picture> table = {
      {4001,
       888,
       515,
       1,
       Style::kWindow,
       {std::string("Rendaro Adapter ") + pelorin::kVersion, "Search paths", "Messages", "Plug-ins"},
       {}},
      {4008, 333, 20, 1, Style::kButton, {"Detect and wrap VST plug-ins...", "released"}, {}},
      {4006, 333, 20, 1, Style::kButton, {"Detect and wrap VST plug-ins...", "pressed"}, {}},
      {4004, 19, 13, 1, Style::kButton, {"+", "released"}, {}},
      {4002, 19, 13, 1, Style::kButton, {"+", "pressed"}, {}},
      // A minus sign: a hyphen is too short to read on so small a button.
      {4005, 19, 13, 1, Style::kButton, {"\u2212", "released"}, {}},
      {4003, 19, 13, 1, Style::kButton, {"\u2212", "pressed"}, {}},
      {4009, 91, 20, 1, Style::kButton, {"Tools >", "released"}, {}},
      {4007, 91, 20, 1, Style::kButton, {"Tools >", "pressed"}, {}},
      {4011, 139, 18, 1, Style::kButton, {"Quit", "released"}, {}},
      {4010, 139, 18, 1, Style::kButton, {"Quit", "pressed"}, {}},
      {120,
       580,
       255,
       1,
       Style::kSplash,
       {"Rendaro Adapter", std::string("Version ") + pelorin::kVersion, "Your VST plug-ins in RTAS hosts", "Brantis"},
       {}},
      {110, 32, 32, 1, Style::kIcon, {"R"}, {}},
  };
  return table;
}
