#pragma once
// Faces found through fontconfig and kept, scaled, in one process-wide cache, so a font
// handle is cheap and drawing never builds a cairo font per call.
#include <cairo.h>

#include <memory>
#include <string>

#include "win/gdi.h"

namespace win::gdi {

class FontFace {
 public:
  FontFace(cairo_scaled_font_t* font, const LOGFONT& request);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  cairo_scaled_font_t* Scaled() const { return font_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  int EmSize() const { return em_; }
  int AverageWidth() const { return averageWidth_; }
  int MaxWidth() const { return maxWidth_; }
  bool Underline() const { return underline_; }
  bool StrikeOut() const { return strikeOut_; }
  int Weight() const { return weight_; }
  bool Italic() const { return italic_; }
  // The advance of `utf8` in whole pixels.
  int Advance(const std::string& utf8) const;

 private:
  cairo_scaled_font_t* font_;
  int ascent_ = 0;
  int descent_ = 0;
  int em_ = 0;
  int averageWidth_ = 0;
  int maxWidth_ = 0;
  bool underline_ = false;
  bool strikeOut_ = false;
  int weight_ = FW_NORMAL;
  bool italic_ = false;
};

// The face for a font description; never null (falls back to the default sans face).
std::shared_ptr<FontFace> ResolveFont(const LOGFONT& request);

// Bytes as UTF-8: valid sequences stay, every other byte is read as Windows-1252.
std::string ToUtf8(const char* text, std::size_t length);

}  // namespace win::gdi
