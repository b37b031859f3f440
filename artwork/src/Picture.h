#pragma once
// One row of an artwork table: a picture's number, size, number of stacked images, the
// style that draws it and the words it carries (one per image or per entry). A caption
// starting with '~' is drawn in the inactive look.
#include <string>
#include <vector>

class Painter;

struct Spot {
  int left, top, width, height, value;
};

enum class Style {
  kPanel,         // the editor's background: product name, framed and titled groups
  kLabel,         // a caption on a group's ground
  kMenuField,     // an option menu: frame and arrow, the text area left clear
  kButton,        // a push button: released, pressed and (when there are three) inactive
  kLed,           // a status light: off, on, inactive
  kValueField,    // a value shown in a field on the unit's panel; `arrow` when it opens a menu
  kChooserField,  // like kValueField with a menu arrow
  kPopup,         // a bitmap menu's entries at its hot spots
  kPopupLit,      // the same entries highlighted
  kTargetTabs,    // the MIDI target tabs down the unit's left side
  kTargetRows,    // the MIDI target rows above the mixer
  kRouteName,     // the chosen destination, written upwards
  kEntireUnit,    // the entire-unit button
  kMixer,         // the nineteen destination strips
  kAudioLamps,    // the audio lamp under each strip
  kAudioSwitch,   // the audio on/off switch
  kStatusBanner,  // the "to control" line with its state notes
  kCaptionField,  // a caption on the unit's panel followed by the frame of a value field
  kPill,          // a small lamp with a word
  kAboutBox,      // the about box
  kPlain,         // a plain ground under a text drawn at run time
  kAddressBox,    // the manual-address box
  kWindow,        // the configuration program's window background
  kSplash,        // its splash picture
  kIcon,          // a program's icon
};

struct Picture {
  int id;
  int width, height, images;
  Style style;
  std::vector<std::string> captions;
  std::vector<Spot> spots;
};

// Draws image `image` of the picture into its band of the painter (top = image x height).
void DrawQuorvinImage(Painter& p, const Picture& picture, const std::string& product, int image, int top);
void DrawTolvanePicture(Painter& p, const Picture& picture);

const std::vector<Picture>& QuorvinPictures();
const std::vector<Picture>& TolvanePictures();
