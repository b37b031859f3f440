// The plug-in editor's 49 pictures: sizes and stacking as the editor's view table lays
// them out, and the words a person reads on each; then the remote-control program's
// menu icon, in the editor's logo colours.
#include <string>
#include <vector>

#include "Picture.h"

namespace {

// Holds the table from which the editor's pictures are drawn, one row per picture: id, width, full
// height, number of images, style, captions and spots. The helpers build captions and spots that
// several rows share, and run only while the table is first built. main.cpp finds a row by its id,
// divides the height by the image count and draws the images one below another, each clipped to
// its own strip. The order of names made here matters, because ChannelRows numbers its spots to
// match it.
std::vector<std::string> Destinations(const std::vector<std::string>& after) {
  std::vector<std::string> names;
  // Names count from 1 but positions from 0: "Channel 1" is entry 0 and "Channel 16" is entry 15.
  for (int c = 1; c <= 16; ++c) names.push_back("Channel " + std::to_string(c));
  names.insert(names.end(), {"FX bus 1", "FX bus 2", "Master"});
  // The extra entries start at position 19, after the 16 channels and three fixed names. Two of
  // them make 21 captions, one for each image of 10003; one makes 20, as 10005 and 10026 need.
  names.insert(names.end(), after.begin(), after.end());
  return names;
}

// Rows 18 high at a pitch of 19 keep one pixel free between them and at the edges, so a menu needs
// a height of 19 * count + 1: 96 for five rows, 77 for four. The table states these heights
// itself, so change both together.
std::vector<Spot> MenuRows(int count) {
  std::vector<Spot> spots;
  for (int i = 0; i < count; ++i) spots.push_back({1, 1 + 19 * i, 174, 18, i});
  return spots;
}

std::vector<Spot> ChannelRows() {
  std::vector<Spot> spots;
  // Starting at 22 leaves three pixels below the top row, which ends at 19. The 16th row starts at
  // 307 and ends at 325.
  for (int i = 0; i < 16; ++i) spots.push_back({1, 22 + 19 * i, 174, 18, i});
  // Three pixels are free again before 328. The last row ends at 384, inside the pictures' height
  // of 385.
  for (int i = 0; i < 3; ++i) spots.push_back({1, 328 + 19 * i, 174, 18, 16 + i});
  // Placed at the top but numbered 19, the position "Entire unit" has as the one extra entry of
  // Destinations.
  spots.push_back({1, 1, 174, 18, 19});
  return spots;
}

}  // namespace

// The table lives until the program exits, so the pointer that Find in main.cpp takes into it
// stays valid. Find returns the first row with the id, so a duplicate further down would never be
// drawn.
const std::vector<Picture>& QuorvinPictures() {
  // Keep each height a multiple of its image count: main.cpp divides integers, so 72 / 3 gives
  // strips of 24, and a remainder would leave undrawn lines at the bottom.
  static const std::vector<Picture> table = {
      {10001, 750, 534, 1, Style::kPanel, {}, {}},
      {10002, 274, 72, 3, Style::kCaptionField, {"Send MIDI to", "MIDI & audio to", "~Send MIDI to"}, {}},
      {10003, 170, 294, 21, Style::kChooserField, Destinations({"Entire unit", "~No unit ready"}), {}},
      {10004, 286, 48, 2, Style::kCaptionField, {"Receive audio from", "~Receive audio from"}, {}},
      {10005, 142, 280, 20, Style::kValueField, Destinations({"~Audio off"}), {}},
      {10006, 121, 90, 3, Style::kAudioSwitch, {"Audio on", "Audio off", "~Audio"}, {}},
      {10007, 20, 60, 3, Style::kLed, {}, {}},
      {10008, 20, 60, 3, Style::kLed, {}, {}},
      {10009, 20, 60, 3, Style::kLed, {}, {}},
      {10010, 47, 45, 3, Style::kPill, {"Audio in", "~Audio in", "In use"}, {}},
      {10011,
       339,
       72,
       3,
       Style::kCaptionField,
       {"Send and receive audio", "Receive audio", "~Send and receive audio"},
       {}},
      {10012, 176, 385, 1, Style::kPopup, Destinations({"Entire unit"}), ChannelRows()},
      {10013, 176, 385, 1, Style::kPopupLit, Destinations({"Entire unit"}), ChannelRows()},
      {10014, 176, 96, 1, Style::kPopup, {"Source", "FX A", "FX B", "FX C", "Mix"}, MenuRows(5)},
      {10015, 176, 96, 1, Style::kPopupLit, {"Source", "FX A", "FX B", "FX C", "Mix"}, MenuRows(5)},
      {10016, 190, 24, 1, Style::kMenuField, {}, {}},
      {10017, 176, 77, 1, Style::kPopup, {"FX A", "FX B", "FX C", "Mix"}, MenuRows(4)},
      {10018, 176, 77, 1, Style::kPopupLit, {"FX A", "FX B", "FX C", "Mix"}, MenuRows(4)},
      {10019, 190, 24, 1, Style::kMenuField, {}, {}},
      {10020, 190, 48, 2, Style::kMenuField, {}, {}},
      {10021, 190, 24, 1, Style::kMenuField, {}, {}},
      {10022, 84, 32, 2, Style::kLabel, {"Multi bank", "~Multi bank"}, {}},
      {10023, 88, 32, 2, Style::kLabel, {"Multi patch", "~Multi patch"}, {}},
      {10024, 52, 3072, 6, Style::kTargetTabs, {"Source", "FX A", "FX B", "FX C", "Mix"}, {}},
      {10025, 216, 1221, 11, Style::kTargetRows, {"Source", "FX A", "FX B", "FX C"}, {}},
      {10026, 27, 2220, 20, Style::kRouteName, Destinations({"~No unit"}), {}},
      {10027, 167, 333, 3, Style::kEntireUnit, {"Entire unit", "Every channel of the unit"}, {}},
      {10028, 410, 7760, 40, Style::kMixer, {}, {}},
      {10029, 410, 580, 20, Style::kAudioLamps, {}, {}},
      {10030,
       410,
       352,
       8,
       Style::kStatusBanner,
       {"To control", "The entire unit gets this plug-in's MIDI", "No Pelorins Found",
        "No unit selected: choose one under Connected to", "Unit error 2: connecting again...",
        "Unit error 1: connecting again...", "Audio goes to and comes from this channel",
        "Another plug-in already sends audio to this channel"},
       {}},
      {10031, 170, 70, 5, Style::kChooserField, {"Source", "FX A", "FX B", "FX C", "Mix"}, {}},
      {10032, 192, 60, 3, Style::kButton, {"Reload patches from the unit"}, {}},
      {10033, 192, 40, 2, Style::kButton, {"Open Pelorin Remote"}, {}},
      {10034, 190, 48, 2, Style::kMenuField, {}, {}},
      {10035, 84, 32, 2, Style::kLabel, {"Single bank", "~Single bank"}, {}},
      {10036, 190, 48, 2, Style::kMenuField, {}, {}},
      {10037, 88, 32, 2, Style::kLabel, {"Single patch", "~Single patch"}, {}},
      {10038, 190, 48, 2, Style::kMenuField, {}, {}},
      {10039, 92, 32, 2, Style::kLabel, {"Connected to", "Waiting for"}, {}},
      {10040, 57, 32, 2, Style::kLabel, {"Latency", "~Latency"}, {}},
      {10041, 190, 48, 2, Style::kMenuField, {}, {}},
      {10042, 109, 26, 2, Style::kLabel, {">Buffer size mismatch", ">~Buffer size mismatch"}, {}},
      {10043, 109, 26, 2, Style::kLabel, {">Sample rate mismatch", ">~Sample rate mismatch"}, {}},
      {10044, 109, 26, 2, Style::kLabel, {">Audio dropouts", ">~Audio dropouts"}, {}},
      {10045, 550, 290, 1, Style::kAboutBox, {}, {}},
      {10046, 300, 20, 1, Style::kPlain, {}, {}},
      {10047, 220, 106, 1, Style::kAddressBox, {"Unit address", "Type the unit's IP address:"}, {}},
      {10048, 68, 40, 2, Style::kButton, {"Cancel"}, {}},
      {10049, 68, 40, 2, Style::kButton, {"OK"}, {}},
      {10050, 32, 32, 1, Style::kIcon, {"P"}, {}},
  };
  return table;
}
