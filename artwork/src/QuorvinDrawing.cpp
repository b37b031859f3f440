// How each style of the plug-in editor draws one image. The editor is a light control
// column on the left (the texts the editor writes at run time sit there, in dark ink on
// white fields) beside a dark panel that pictures the unit: MIDI targets, destinations,
// the mixer strips and the audio switch.
#include <algorithm>
#include <string>
#include <vector>

#include "Painter.h"
#include "Picture.h"

namespace {

// Style is a scoped enum, so this colour and Style::kPanel can share a name.
const Rgb kPanel = Hex(0xDCE1E8);
const Rgb kGroup = Hex(0xEEF1F5);
const Rgb kGroupLine = Hex(0xA3ADBC);
const Rgb kGroupHead = Hex(0xD0D7E1);
const Rgb kInk = Hex(0x1F2D4A);
const Rgb kInkDim = Hex(0xA7AFBC);
const Rgb kField = Hex(0xFFFFFF);
const Rgb kFieldLine = Hex(0x7D889A);
const Rgb kFieldOff = Hex(0xE9ECF0);
const Rgb kFieldOffLine = Hex(0xBCC3CE);
const Rgb kUnit = Hex(0x243048);
const Rgb kUnitRow = Hex(0x33425F);
const Rgb kUnitLine = Hex(0x4E5F80);
const Rgb kUnitInk = Hex(0xE8EDF5);
const Rgb kUnitDim = Hex(0x6D7B95);
const Rgb kAccent = Hex(0xF2A33A);
const Rgb kAccentDeep = Hex(0xC97B17);
const Rgb kGreen = Hex(0x3DC46B);
const Rgb kGreenDeep = Hex(0x24884A);
const Rgb kRed = Hex(0xE8473B);
const Rgb kSelect = Hex(0x3B6AC9);

// The strips adjoin: each left plus its width is the next left, as in 308 + 23 = 331, and the last
// ends at 376 + 34 = 410. Changing one width means moving every later left edge. Mixer and
// AudioLamps both place their strips from these tables.
const int kStripLeft[19] = {0, 28, 48, 68, 88, 108, 128, 148, 168, 188, 208, 228, 248, 268, 288, 308, 331, 353, 376};
const int kStripWidth[19] = {28, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 23, 22, 23, 34};

// A caption's look: '>' right-aligns it, '~' draws it inactive.
struct Caption {
  std::string text;
  bool right = false;
  bool inactive = false;
};

// The marks are looked for in this order only: ">~Name" is right-aligned and inactive, while
// "~>Name" is inactive and keeps the '>' in its text.
Caption Parse(std::string text) {
  Caption c;
  if (!text.empty() && text[0] == '>') {
    c.right = true;
    text.erase(0, 1);
  }
  if (!text.empty() && text[0] == '~') {
    c.inactive = true;
    text.erase(0, 1);
  }
  c.text = text;
  return c;
}

Caption CaptionOf(const Picture& picture, int image) {
  if (picture.captions.empty()) return {};
  // An image past the end of the list uses the first caption, so one entry can serve all images of
  // a picture. A picture with no captions gets an empty one.
  const int i = image < static_cast<int>(picture.captions.size()) ? image : 0;
  return Parse(picture.captions[static_cast<std::size_t>(i)]);
}

// Strips count from 0, so strip 0 is "1" and strip 15 is "16". 18 is the last strip the tables
// hold.
std::string StripName(int strip) {
  if (strip < 16) return std::to_string(strip + 1);
  if (strip == 16) return "FX 1";
  if (strip == 17) return "FX 2";
  return "Master";
}

void Group(Painter& p, double x, double y, double w, double h, const std::string& title) {
  p.RoundFill(x, y, w, h, 5, kGroup);
  p.Fill(x + 1, y + 1, w - 2, 15, kGroupHead);
  // The frame is drawn after the ground and the heading band, so its line stays whole where the
  // band's square corners meet the rounded ones.
  p.Frame(x, y, w, h, 5, kGroupLine);
  p.Text(title, x + 8, y + 1, w - 16, 15, 10.5, true, Align::kLeft, kInk);
}

// Uses fixed coordinates and no band offset, so it suits a picture with a single image.
void Panel(Painter& p, const std::string& product) {
  p.Fill(0, 0, p.Width(), p.Height(), kPanel);
  // The logo, where a click shows the about box.
  p.Box(17, 24, 191, 46, 6, Hex(0x34446A), kUnit, Hex(0x18203A));
  // Room for the longer product name at the same size in both builds.
  p.Text(product, 25, 26, 180, 26, 19, true, Align::kLeft, kUnitInk);
  p.Text("Oramel Research", 25, 50, 180, 16, 10, false, Align::kLeft, Hex(0xAFC0DA));
  Group(p, 9, 76, 218, 44, "Remote control");
  Group(p, 9, 122, 218, 221, "Patches");
  Group(p, 9, 345, 218, 181, "Unit");
  // On the row of the first light, at the size of the lights' own captions.
  p.Text("Status lights", 19, 455, 76, 13, 10, true, Align::kLeft, kInk);
  // The unit's panel behind the routing pictures.
  p.Box(228, 8, 505, 518, 8, kUnit, kUnit, Hex(0x141B2E));
  p.Text("Routing on the unit", 292, 12, 300, 20, 12, true, Align::kLeft, kUnitInk);
}

// The logo's box and colours around one heavy letter, readable at 16 x 16 too.
void RemoteIcon(Painter& p, const Picture& picture) {
  // Fills the corners that the rounded box leaves open.
  p.Fill(0, 0, p.Width(), p.Height(), kPanel);
  p.Box(0, 0, p.Width(), p.Height(), 6, Hex(0x34446A), kUnit, Hex(0x18203A));
  // The accent bar is 3 high with 4 below it, so on a 32-high icon it covers 25 to 28. The
  // letter's box ends where the bar begins.
  p.Fill(4, p.Height() - 7, p.Width() - 8, 3, kAccent);
  p.Text(picture.captions[0], 0, 0, p.Width(), p.Height() - 7, 25, true, Align::kCentre, kUnitInk);
}

void Label(Painter& p, const Picture& picture, int image, int top) {
  const Caption c = CaptionOf(picture, image);
  // The height covers all stacked images, so each band gets its share: 39 with three images gives
  // 13, which selects the light look below.
  const int h = picture.height / picture.images;
  p.Fill(0, top, p.Width(), h, kGroup);
  // The lights' captions (13 high) are a list under their bold heading: regular weight, so
  // that the longest fits whole.
  const bool light = h <= 13;
  p.Text(c.text, 2, top, p.Width() - 4, h, light ? 10 : 11, !light, c.right ? Align::kRight : Align::kLeft,
         c.inactive ? kInkDim : kInk);
}

void MenuField(Painter& p, int image, int top, int h) {
  // Only image 0 is the enabled look; any other image gets the greyed field, line and arrow.
  const bool enabled = image == 0;
  p.Fill(0, top, p.Width(), h, kGroup);
  const double w = p.Width();
  // One flat colour where the editor writes the chosen entry.
  p.Box(0, top + 1, w, h - 2, 3, enabled ? kField : kFieldOff, enabled ? kField : kFieldOff,
        enabled ? kFieldLine : kFieldOffLine);
  // With size 3.5 the arrow spans w - 12.5 to w - 5.5, so the text area has to end before that.
  p.ArrowDown(w - 9, top + h / 2.0, 3.5, enabled ? kInk : kInkDim);
}

void Button(Painter& p, const Picture& picture, int image, int top, int h) {
  const std::string caption = picture.captions.empty() ? "" : picture.captions[0];
  // The group's ground goes down first because it shows through around the button's rounded
  // corners.
  p.Fill(0, top, p.Width(), h, kGroup);
  const double w = p.Width();
  if (image == 0) {
    p.Box(0, top, w, h, 4, Hex(0xFBFCFE), Hex(0xD3DAE5), Hex(0x6F7B90));
    p.Text(caption, 6, top, w - 12, h, 11, true, Align::kCentre, kInk);
  } else if (image == 1) {
    p.Box(0, top, w, h, 4, Hex(0xB4BFD0), Hex(0xC9D1DD), Hex(0x4F5B70));
    // The pressed caption moves one pixel right and down, which with the darker gradient makes the
    // button look pushed in.
    p.Text(caption, 7, top + 1, w - 12, h, 11, true, Align::kCentre, kInk);
  } else {
    p.Box(0, top, w, h, 4, Hex(0xEEF0F3), Hex(0xE3E7EC), kFieldOffLine);
    p.Text(caption, 6, top, w - 12, h, 11, true, Align::kCentre, kInkDim);
  }
}

void Led(Painter& p, int image, int top) {
  // The cell is a fixed 20 x 20, so the picture's bands must be 20 high for the lights not to
  // overlap.
  p.Fill(0, top, 20, 20, kGroup);
  // This disc is the rim: the 6-pixel lens drawn over it leaves a ring 1.5 wide. The small disc up
  // and left of the centre is a highlight, which the inactive light goes without.
  p.Disc(10, top + 10, 7.5, Hex(0x5F6878));
  if (image == 0) {
    p.Disc(10, top + 10, 6, Hex(0x6A3A36));
    p.Disc(8, top + 8, 2, Hex(0x8E5A55));
  } else if (image == 1) {
    p.Disc(10, top + 10, 6, kRed);
    p.Disc(8, top + 8, 2.2, Hex(0xFFC9C2));
  } else {
    p.Disc(10, top + 10, 6, Hex(0xC9CED6));
  }
}

void ValueField(Painter& p, const Picture& picture, int image, int top, int h, bool arrow) {
  const Caption c = CaptionOf(picture, image);
  p.Fill(0, top, p.Width(), h, kUnitRow);
  // With an arrow the text ends 17 pixels before the right edge, clear of the arrow that starts
  // 12.5 before it. Without one it may run to 3 before the edge.
  p.Text(c.text, 5, top, p.Width() - (arrow ? 22 : 8), h, 10.5, true, Align::kLeft, c.inactive ? kUnitDim : kUnitInk);
  if (arrow) p.ArrowDown(p.Width() - 9, top + h / 2.0 + 0.5, 3.5, c.inactive ? kUnitDim : kAccent);
}

void CaptionField(Painter& p, const Picture& picture, int image, int top, int h, int fieldLeft) {
  const Caption c = CaptionOf(picture, image);
  p.Fill(0, top, p.Width(), h, kUnit);
  // Starting at 6 with a width of fieldLeft - 10, the caption ends 4 pixels before the field: at
  // 133 for a field at 137.
  p.Text(c.text, 6, top, fieldLeft - 10, h, 11.5, true, Align::kLeft, c.inactive ? kUnitDim : kUnitInk);
  p.RoundFill(fieldLeft, top + 2, p.Width() - fieldLeft - 2, h - 4, 3, kUnitRow);
  // An inactive field is framed in its own ground colour, so its outline disappears.
  p.Frame(fieldLeft, top + 2, p.Width() - fieldLeft - 2, h - 4, 3, c.inactive ? kUnitRow : kUnitLine);
}

// Draws the whole picture with no image or top, so the plain and the lit looks are separate
// pictures. The lit one has every entry highlighted at once.
void Popup(Painter& p, const Picture& picture, bool lit) {
  p.Fill(0, 0, p.Width(), p.Height(), kField);
  p.Frame(0, 0, p.Width(), p.Height(), 0, kInk);
  for (std::size_t i = 0; i < picture.spots.size(); ++i) {
    const Spot& s = picture.spots[i];
    if (lit) p.Fill(s.left, s.top, s.width, s.height, kSelect);
    // A spot's value is the index of its caption, so spots may be listed in any order, but each
    // value must lie within the captions.
    p.Text(picture.captions[static_cast<std::size_t>(s.value)], s.left + 10, s.top, s.width - 14, s.height, 11, lit,
           Align::kLeft, lit ? kField : kInk);
  }
  // Separators in the gaps between groups of entries, taken from top to bottom.
  std::vector<Spot> rows = picture.spots;
  std::sort(rows.begin(), rows.end(), [](const Spot& a, const Spot& b) { return a.top < b.top; });
  // Starting at 1 gives each row one above it and skips lists of none or one. For a row ending at
  // 36 and the next starting at 40 the gap is 4, so a line is drawn at 38.5; rows that touch get
  // none.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].top - (rows[i - 1].top + rows[i - 1].height) > 1)
      p.Line(6, rows[i].top - 1.5, p.Width() - 6, rows[i].top - 1.5, kGroupLine);
}

// Rows of the MIDI targets on the left side: tops and heights of the five tabs.
const int kTabTop[5] = {104, 131, 154, 176, 209};
// Each tab ends where the next begins: 104 + 27 = 131, and so on to 209 + 189 = 398. The two
// tables must therefore change together.
const int kTabHeight[5] = {27, 23, 22, 33, 189};

void TargetTabs(Painter& p, const Picture& picture, int image, int top) {
  // Each image is a band 512 high, a fixed figure that must match the picture's height divided by
  // its images.
  p.Fill(0, top, p.Width(), 512, kUnit);
  // The caption stands above the line that runs beside the tabs, never on it.
  p.UpText("MIDI target", 0, top + 10, 14, 92, 10.5, true, kUnitInk);
  p.Line(8.5, top + kTabTop[0], 8.5, top + 500, kUnitLine);
  for (int t = 0; t < 5; ++t) {
    // Images 0 to 4 mark the tab of that number. Image 5 matches no tab and dims all five
    // captions.
    const bool chosen = t == image;
    // One pixel off each end leaves a gap of 2 between neighbouring tabs.
    const double y = top + kTabTop[t] + 1;
    const double h = kTabHeight[t] - 2;
    p.RoundFill(13, y, 38, h, 3, chosen ? kAccent : kUnitRow);
    const Rgb ink = image == 5 ? kUnitDim : chosen ? kInk : kUnitInk;
    if (t == 4)
      p.UpText(picture.captions[4] + " (the mixer)", 13, y, 38, h, 11, true, ink);
    else
      p.Text(picture.captions[static_cast<std::size_t>(t)], 14, y, 36, h, 10, true, Align::kCentre, ink);
  }
}

const int kRowTop[4] = {9, 38, 64, 86};
// The rows adjoin from 9 to 86 + 25 = 111, the full height of the band.
const int kRowHeight[4] = {29, 26, 22, 25};

void TargetRows(Painter& p, const Picture& picture, int image, int top) {
  p.Fill(0, top, p.Width(), 111, kUnit);
  // Images 0 to 4 choose that target. Images 5 to 8 choose targets 1 to 4 with the first one
  // unavailable, so image 6 gives 6 - 4 = 2. Images 9 and 10 choose none, and 10 also dims every
  // row.
  const int offset = image >= 5 && image <= 8 ? 4 : 0;
  const int chosen = image <= 8 ? image - offset : -1;
  for (int t = 0; t < 4; ++t) {
    const double y = top + kRowTop[t] + 2;
    const double h = kRowHeight[t] - 4;
    const bool unavailable = image == 10 || (offset == 4 && t == 0);
    const bool isChosen = t == chosen;
    p.RoundFill(8, y, 194, h, 4, isChosen ? kAccent : kUnitRow);
    const Rgb ink = unavailable ? kUnitDim : isChosen ? kInk : kUnitInk;
    std::string text = picture.captions[static_cast<std::size_t>(t)];
    if (t == 0 && offset == 4) text += " (not on a bus)";
    p.Text(text, 16, y, 160, h, 11, true, Align::kLeft, ink);
    // The rows end at 202 and this arrow spans 206.5 to 211.5, so it stands clear to the right of
    // the chosen row.
    if (isChosen) p.ArrowRight(204 + 5, y + h / 2, 5, kAccent);
  }
  // The mix target is the mixer below these rows.
  if (chosen == 4) p.ArrowDown(209, top + 104, 5, kAccent);
}

void RouteName(Painter& p, const Picture& picture, int image, int top) {
  const Caption c = CaptionOf(picture, image);
  p.Fill(0, top, p.Width(), 111, kUnit);
  p.RoundFill(3, top + 6, 21, 99, 3, kUnitRow);
  // UpText fits the name to the box's height less 2, so a name longer than 97 pixels is drawn
  // smaller.
  p.UpText(c.text, 3, top + 6, 21, 99, 11, true, c.inactive ? kUnitDim : kAccent);
}

void EntireUnit(Painter& p, const Picture& picture, int image, int top) {
  p.Fill(0, top, p.Width(), 111, kUnit);
  // Image 1 is the chosen look and image 2 the unavailable one; any other image is the normal one.
  // Dark ink is used only on the accent ground, where the light ink would be hard to read.
  const Rgb ink = image == 2 ? kUnitDim : image == 1 ? kInk : kUnitInk;
  if (image == 1)
    p.Box(13, top + 5, 153, 57, 6, Hex(0xF7BE6A), kAccent, kAccentDeep);
  else
    p.Box(13, top + 5, 153, 57, 6, Hex(0x3E4F70), kUnitRow, kUnitLine);
  p.Text(picture.captions[0], 19, top + 12, 141, 28, 15, true, Align::kCentre, ink);
  p.Text(image == 1 ? "chosen" : "click to choose", 19, top + 38, 141, 16, 9.5, false, Align::kCentre,
         image == 2   ? kUnitDim
         : image == 1 ? kInk
                      : Hex(0xAFC0DA));
  // The second caption is the line under the button, so the picture must carry at least two.
  p.Text(picture.captions[1], 13, top + 70, 153, 16, 10, false, Align::kCentre, image == 2 ? kUnitDim : kUnitInk);
}

void Mixer(Painter& p, int image, int top) {
  p.Fill(0, top, p.Width(), 194, kUnit);
  // Images 0 to 18 light one strip, 19 to 37 light the same strips as the mix target, 38 lights
  // all and 39 shows the unit as not ready. Image 25 is 25 % 19 = 6, the strip named "7", on the
  // accent ground.
  const bool entire = image == 38, notReady = image == 39;
  const bool mixTarget = image >= 19 && image < 38;
  const int chosen = image < 38 ? image % 19 : -1;
  for (int s = 0; s < 19; ++s) {
    // The first strip starts 8 in and the others 1 in, and each stops 1 short of its right edge.
    // Strip 0 thus covers 8 to 27 and strip 1 covers 29 to 47.
    const double x = kStripLeft[s] + (s == 0 ? 8 : 1);
    const double w = kStripLeft[s] + kStripWidth[s] - 1 - x;
    const bool lit = s == chosen || entire;
    const Rgb ground = notReady ? Hex(0x2B3650) : lit ? (mixTarget ? kAccent : Hex(0x41557D)) : kUnitRow;
    p.RoundFill(x, top + 8, w, 182, 3, ground);
    // The frame marks a lit strip on the blue ground. A mix target is filled with the accent
    // colour already, so a frame in that colour would not show.
    if (lit && !mixTarget) p.Frame(x, top + 8, w, 182, 3, kAccent, 1.5);
    const Rgb ink = notReady ? kUnitDim : (lit && mixTarget) ? kInk : lit ? kAccent : kUnitInk;
    // The buses' names share one size that fits the narrowest strip.
    p.Text(StripName(s), x + 1, top + 11, w - 2, 14, s < 16 ? 10 : 8, true, Align::kCentre, ink);
    // A fader: its slot and its cap.
    const double cx = x + w / 2;
    p.Line(cx, top + 34, cx, top + 180, notReady ? kUnitRow : Hex(0x141B2E), 3);
    // The cap sits at a fixed height in every image: it pictures a fader and shows no level.
    p.RoundFill(cx - 6, top + 118, 12, 9, 2, notReady ? kUnitDim : lit ? kUnitInk : Hex(0x9AA7BE));
    p.Line(cx - 5, top + 122.5, cx + 5, top + 122.5, Hex(0x141B2E));
  }
}

void AudioLamps(Painter& p, int image, int top) {
  p.Fill(0, top, p.Width(), 29, kUnit);
  for (int s = 0; s < 19; ++s) {
    // The same sums as in Mixer, so that each lamp is centred on its strip. Change both places
    // together.
    const double x = kStripLeft[s] + (s == 0 ? 8 : 1);
    const double w = kStripLeft[s] + kStripWidth[s] - 1 - x;
    p.RoundFill(x, top + 4, w, 21, 3, kUnitRow);
    const double cx = x + w / 2;
    p.Disc(cx, top + 14.5, 5, Hex(0x141B2E));
    // The image number is the strip whose lamp is lit, so an image of 19 or more shows them all
    // dark.
    p.Disc(cx, top + 14.5, 4, s == image ? kGreen : Hex(0x2E4A3A));
  }
}

void AudioSwitch(Painter& p, const Picture& picture, int image, int top) {
  const Caption c = CaptionOf(picture, image);
  p.Fill(0, top, p.Width(), 30, kUnit);
  // Image 0 is the green "on" look. The others share a dark box, and image 2 also loses its
  // visible border.
  if (image == 0)
    p.Box(2, top + 2, 117, 26, 5, Hex(0x5BD886), kGreenDeep, Hex(0x165C31));
  else
    p.Box(2, top + 2, 117, 26, 5, Hex(0x3E4F70), kUnitRow, image == 2 ? kUnitRow : kUnitLine);
  p.Disc(16, top + 15, 4.5, image == 0 ? Hex(0xD9FFE6) : Hex(0x1B2438));
  p.Text(c.text, 26, top + 2, 88, 26, 12, true, Align::kCentre,
         image == 0   ? Hex(0x0F2A1A)
         : c.inactive ? kUnitDim
                      : kUnitInk);
}

void StatusBanner(Painter& p, const Picture& picture, int image, int top) {
  p.Fill(0, top, p.Width(), 44, kUnit);
  // Unlike CaptionOf there is no fallback here, so the picture needs one caption for every image.
  const std::string& note = picture.captions[static_cast<std::size_t>(image)];
  // Image 0 shows the caption and field alone, and images from 6 on add their note beneath. Images
  // 1 to 5 replace the line with the note, and 2 to 5 also get the fixed second line.
  const bool field = image == 0 || image >= 6;
  if (field) {
    p.Text(picture.captions[0], 70, top + 5, 86, 19, 11.5, true, Align::kLeft, kUnitInk);
    p.RoundFill(160, top + 5, 176, 19, 3, kUnitRow);
    p.Frame(160, top + 5, 176, 19, 3, kUnitLine);
    if (image >= 6) p.Text(note, 70, top + 26, 332, 16, 10, false, Align::kLeft, image == 7 ? kAccent : Hex(0xAFC0DA));
  } else {
    const Rgb ink = image == 1 ? kAccent : kUnitInk;
    // In the face and size the editor's menus draw their texts in (Arial's metrics, 12
    // pixels, regular): "No Pelorins Found" reads here as it does in the unit menu.
    p.Text(note, 70, top + 4, 332, 22, 12, false, Align::kLeft, ink);
    if (image >= 2)
      p.Text("Routing comes back once the unit is ready", 70, top + 25, 332, 16, 10, false, Align::kLeft,
             Hex(0xAFC0DA));
  }
}

void Pill(Painter& p, const Picture& picture, int image, int top) {
  const Caption c = CaptionOf(picture, image);
  p.Fill(0, top, p.Width(), 15, kUnit);
  // Green for image 0, deep orange for image 2 and the neutral row colour for the rest.
  const Rgb ground = image == 0 ? kGreenDeep : image == 2 ? kAccentDeep : kUnitRow;
  p.RoundFill(0, top, 47, 15, 7, ground);
  p.Text(c.text, 3, top, 41, 15, 9, true, Align::kCentre, c.inactive ? kUnitDim : Hex(0xFFFFFF));
}

void AboutBox(Painter& p, const std::string& product) {
  p.Fill(0, 0, p.Width(), p.Height(), kGroup);
  p.Box(0, 0, p.Width(), 78, 0, Hex(0x34446A), kUnit, kUnit);
  p.Text(product, 30, 10, 490, 40, 30, true, Align::kLeft, kUnitInk);
  p.Text("Oramel Research", 30, 48, 490, 22, 13, false, Align::kLeft, Hex(0xAFC0DA));
  p.Text("Plays MIDI and audio between your host and a Pelorin unit on the network.", 30, 96, 490, 20, 12, false,
         Align::kLeft, kInk);
  p.Text("Choose the unit, the channel and the MIDI target in the editor;", 30, 120, 490, 18, 11, false, Align::kLeft,
         kInk);
  p.Text("open Pelorin Remote to set up the unit itself.", 30, 138, 490, 18, 11, false, Align::kLeft, kInk);
  // The version line is written at run time at (125, 177); its ground is the box's own.
  p.Line(30, 225.5, 520, 225.5, kGroupLine);
  p.Text("Click anywhere to close", 30, 240, 490, 20, 11, false, Align::kCentre, Hex(0x6F7B90));
  // Drawn last because the heading box touches three of the picture's edges and would cover the
  // frame there.
  p.Frame(0, 0, p.Width(), p.Height(), 0, kInk, 2);
}

void AddressBox(Painter& p, const Picture& picture) {
  p.Fill(0, 0, p.Width(), p.Height(), kGroup);
  p.Fill(0, 0, p.Width(), 22, kUnit);
  p.Text(picture.captions[0], 10, 0, 200, 22, 12, true, Align::kLeft, kUnitInk);
  p.Text(picture.captions[1], 29, 23, 180, 15, 10, false, Align::kLeft, kInk);
  // The address field draws itself at (29, 39); a soft edge around it.
  p.Frame(27, 37, 168, 19, 2, kGroupLine);
  p.Frame(0, 0, p.Width(), p.Height(), 0, kInk, 2);
}

}  // namespace

// Picks the drawing routine by style. The picture must have at least one image, because the band
// height divides by that count. The panel, popup, about, plain, address and icon styles ignore
// image and top and paint the whole painter, so they belong to pictures with one image.
void DrawQuorvinImage(Painter& p, const Picture& picture, const std::string& product, int image, int top) {
  const int h = picture.height / picture.images;
  switch (picture.style) {
    case Style::kPanel:
      Panel(p, product);
      break;
    case Style::kLabel:
      Label(p, picture, image, top);
      break;
    case Style::kMenuField:
      MenuField(p, image, top, h);
      break;
    case Style::kButton:
      Button(p, picture, image, top, h);
      break;
    case Style::kLed:
      Led(p, image, top);
      break;
    case Style::kValueField:
      ValueField(p, picture, image, top, h, false);
      break;
    case Style::kChooserField:
      ValueField(p, picture, image, top, h, true);
      break;
    // The two named widths leave equally wide fields: 286 - 137 - 2 and 339 - 190 - 2 are both
    // 147.
    case Style::kCaptionField:
      // The value field starts where the value view beside the caption's view lies.
      CaptionField(p, picture, image, top, h, picture.width == 286 ? 137 : picture.width == 339 ? 190 : 96);
      break;
    case Style::kPopup:
      Popup(p, picture, false);
      break;
    case Style::kPopupLit:
      Popup(p, picture, true);
      break;
    case Style::kTargetTabs:
      TargetTabs(p, picture, image, top);
      break;
    case Style::kTargetRows:
      TargetRows(p, picture, image, top);
      break;
    case Style::kRouteName:
      RouteName(p, picture, image, top);
      break;
    case Style::kEntireUnit:
      EntireUnit(p, picture, image, top);
      break;
    case Style::kMixer:
      Mixer(p, image, top);
      break;
    case Style::kAudioLamps:
      AudioLamps(p, image, top);
      break;
    case Style::kAudioSwitch:
      AudioSwitch(p, picture, image, top);
      break;
    case Style::kStatusBanner:
      StatusBanner(p, picture, image, top);
      break;
    case Style::kPill:
      Pill(p, picture, image, top);
      break;
    case Style::kAboutBox:
      AboutBox(p, product);
      break;
    case Style::kPlain:
      p.Fill(0, 0, p.Width(), p.Height(), kGroup);
      break;
    case Style::kAddressBox:
      AddressBox(p, picture);
      break;
    case Style::kIcon:
      RemoteIcon(p, picture);
      break;
    // Styles not handled here, such as kWindow and kSplash, leave the painter untouched.
    default:
      break;
  }
}
