// How the configuration program's pictures are drawn: a light window with a slate title
// band, square buttons with a slate border and their caption in both pictures.
#include <cmath>

#include "ArtworkMarker.h"
#include "Painter.h"
#include "Picture.h"

namespace {

// Draws one picture of the configuration program, with the style in its table row choosing the
// routine. Each routine paints from back to front, so a later call covers an earlier one, and
// takes its words from the row's captions by position. The window and the buttons also carry a
// colour computed from the picture's id, so two ids can differ in the drawing even where the
// captions agree.
const Rgb kWindowGround = Hex(0xE4E7EC);
const Rgb kInk = Hex(0x1F2D4A);
const Rgb kLight = Hex(0xE8EDF5);
const Rgb kLine = Hex(0xA3ADBC);
const Rgb kAccent = Hex(0xF2A33A);

void Mark(Painter& p, unsigned id, int x, int y, int w, int h) {
  const ArtworkColour c = ArtworkMarkerColour(id);
  p.Exact(x, y, w, h, c.red, c.green, c.blue);
}

// The same colour as Mark uses, scaled from 0..255 to 0..1 for calls that take an Rgb.
Rgb MarkRgb(unsigned id) {
  const ArtworkColour c = ArtworkMarkerColour(id);
  return {c.red / 255.0, c.green / 255.0, c.blue / 255.0};
}

void Window(Painter& p, const Picture& picture) {
  p.Fill(0, 0, p.Width(), p.Height(), kWindowGround);
  // Must come before the heading's two texts, which lie on this band.
  Mark(p, picture.id, 0, 0, p.Width(), 22);
  p.Text(picture.captions[0], 10, 0, 300, 22, 13, true, Align::kLeft, kLight);
  p.Text("VST plug-ins for RTAS hosts", 578, 0, 300, 22, 11, false, Align::kRight, Hex(0xAFC0DA));
  p.Text(picture.captions[1], 11, 56, 200, 17, 12, true, Align::kLeft, kInk);
  p.Text(picture.captions[2], 448, 56, 200, 17, 12, true, Align::kLeft, kInk);
  p.Text(picture.captions[3], 11, 265, 200, 17, 12, true, Align::kLeft, kInk);
  // Soft frames one pixel outside the lists and the table.
  p.Frame(9, 74, 434, 190, 0, kLine);
  // Ends at 880, as does the table's frame below (9 + 871), so the right edges line up.
  p.Frame(446, 74, 434, 190, 0, kLine);
  p.Frame(9, 282, 871, 205, 0, kLine);
}

void Button(Painter& p, const Picture& picture) {
  // Any other word gives the released look, so the second caption must be present and spelled
  // exactly.
  const bool pressed = picture.captions[1] == "pressed";
  const double w = p.Width(), h = p.Height();
  p.Box(0, 0, w, h, 0, pressed ? Hex(0xAEB9CA) : Hex(0xFBFCFE), pressed ? Hex(0xC6CEDA) : Hex(0xD3DAE5),
        MarkRgb(static_cast<unsigned>(picture.id)));
  // These strips go over the box's edge: two pixels at the top and left, one at the bottom and
  // right.
  Mark(p, static_cast<unsigned>(picture.id), 0, 0, p.Width(), 2);
  Mark(p, static_cast<unsigned>(picture.id), 0, 0, 2, p.Height());
  Mark(p, static_cast<unsigned>(picture.id), 0, p.Height() - 1, p.Width(), 1);
  Mark(p, static_cast<unsigned>(picture.id), p.Width() - 1, 0, 1, p.Height());
  const int shift = pressed ? 1 : 0;
  // The 13-pixel-high buttons hold a single sign, drawn larger than the words on those 18 or 20
  // high.
  const double size = h <= 13 ? 13 : 11.5;
  p.Text(picture.captions[0], 2 + shift, 1 + shift, w - 4, h - 2, size, true, Align::kCentre, kInk);
}

void Splash(Painter& p, const Picture& picture) {
  p.Box(0, 0, p.Width(), p.Height(), 0, Hex(0x34446A), Hex(0x1A2338), Hex(0x0E1322));
  p.RoundFill(36, 40, 72, 72, 14, kAccent);
  p.Text("R", 36, 40, 72, 72, 56, true, Align::kCentre, Hex(0x1A2338));
  p.Text(picture.captions[0], 128, 40, 420, 44, 38, true, Align::kLeft, kLight);
  p.Text(picture.captions[1], 130, 86, 420, 26, 18, true, Align::kLeft, kAccent);
  // In cairo .5 is a pixel's centre, so a one-pixel line here fills row 140 instead of blurring
  // over two.
  p.Line(36, 140.5, 544, 140.5, Hex(0x4E5F80));
  p.Text(picture.captions[2], 36, 152, 508, 26, 16, false, Align::kLeft, kLight);
  p.Text("Starting...", 36, 186, 508, 20, 12, false, Align::kLeft, Hex(0xAFC0DA));
  p.Text(picture.captions[3], 36, 222, 508, 20, 12, true, Align::kLeft, Hex(0xAFC0DA));
}

void Icon(Painter& p, const Picture& picture) {
  p.Fill(0, 0, 32, 32, kWindowGround);
  p.RoundFill(0, 0, 32, 32, 6, Hex(0x243048));
  p.RoundFill(0, 24, 32, 8, 3, kAccent);
  // Squares off the strip's rounded upper corners, leaving only the lower ones round.
  p.Fill(0, 24, 32, 3, kAccent);
  // A heavy letter that stays readable when the icon is shown at 16 x 16.
  p.Text(picture.captions[0], 0, 0, 32, 25, 25, true, Align::kCentre, kLight);
}

}  // namespace

void DrawTolvanePicture(Painter& p, const Picture& picture) {
  switch (picture.style) {
    case Style::kWindow:
      Window(p, picture);
      break;
    case Style::kButton:
      Button(p, picture);
      break;
    case Style::kSplash:
      Splash(p, picture);
      break;
    case Style::kIcon:
      Icon(p, picture);
      break;
    default:
      break;
  }
}
