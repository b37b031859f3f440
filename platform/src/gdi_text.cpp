// Text: glyphs rasterised by cairo into a coverage mask without anti-aliasing, painted in
// the text colour; an opaque background fills the text cell only.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gdi_fonts.h"
#include "gdi_raster.h"

namespace win::gdi {

namespace {

// Measures and paints text with the font selected into a device context. The face is resolved on
// first use and kept on the font object, and text is converted to UTF-8 before it is measured, so
// widths and glyphs come from the same string. Both ways of drawing end in one line painter, which
// fills an optional background cell and then lays the glyphs over it as a mask. The
// rectangle-based call strips prefixes, splits the text into lines and then either reports the
// size or places each line.
std::shared_ptr<FontFace> FaceOf(const Dc& dc) {
  auto font = LookupAs<Font>(dc.state.font, ObjectKind::Font);
  if (!font) return nullptr;
  if (!font->face) font->face = ResolveFont(font->logFont);
  return font->face;
}

// A negative length means that the text ends at its zero byte; null text counts as empty.
std::size_t Length(const char* text, int length) {
  if (!text) return 0;
  return length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
}

// Draws one line whose cell's top-left corner is (x, y).
void DrawLine(const Dc& dc, const Canvas& canvas, const FontFace& face, const std::string& utf8, int x, int y,
              bool opaque) {
  int width = face.Advance(utf8);
  if (opaque) canvas.Fill(RECT{x, y, x + width, y + face.Height()}, ToPixel(dc.state.bkColour), R2_COPYPEN);
  if (utf8.empty()) return;
  int em = std::max(face.EmSize(), 1);
  // Glyphs may reach beyond their advance width, as slanted ones do, so the mask gets a margin of
  // one em, and two on the right.
  RECT box{x - em, y - em, x + width + 2 * em, y + face.Height() + em};
  int baseline = y + face.Ascent();
  Mask mask = RenderMask(box, [&](cairo_t* cr) {
    cairo_set_scaled_font(cr, face.Scaled());
    // A null pointer makes cairo allocate the glyph array, which must then be freed here. If the
    // conversion fails no glyphs are shown, but underline and strike-out are still drawn.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(face.Scaled(), x, baseline, utf8.c_str(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
      cairo_show_glyphs(cr, glyphs, count);
      cairo_glyph_free(glyphs);
    }
    int thickness = std::max(1, em / 14);
    if (face.Underline()) {
      cairo_rectangle(cr, x, baseline + std::max(1, face.Descent() / 3), width, thickness);
      cairo_fill(cr);
    }
    if (face.StrikeOut()) {
      cairo_rectangle(cr, x, baseline - face.Ascent() / 3, width, thickness);
      cairo_fill(cr);
    }
  });
  canvas.Apply(mask, ToPixel(dc.state.textColour), R2_COPYPEN);
}

// Removes '&' markers: "&&" gives one '&', "&x" gives 'x'.
std::string StripPrefixes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The character after a marker is copied unseen, which is how the second '&' of a pair
    // survives. A lone '&' at the end marks nothing and is dropped. Working on bytes is enough, as
    // no byte of a multi-byte UTF-8 character equals '&'.
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    else if (text[i] == '&')
      continue;
    out += text[i];
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text, UINT format, const FontFace& face, int width) {
  std::vector<std::string> lines;
  // Line breaks vanish without a space in their place, so "a\nb" becomes "ab", and DT_WORDBREAK
  // has no effect.
  if (format & DT_SINGLELINE) {
    std::string line;
    for (char c : text)
      if (c != '\r' && c != '\n') line += c;
    lines.push_back(line);
    return lines;
  }
  std::size_t start = 0;
  // Runs once even for empty text, giving one empty line, and a final '\n' adds an empty line
  // after it. DrawText counts these in its height.
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if ((format & DT_WORDBREAK) && face.Advance(line) > width) {
      // Greedy: break after the last space that keeps the line inside the width.
      std::string current;
      std::size_t pos = 0;
      while (pos < line.size()) {
        std::size_t space = line.find(' ', pos);
        // A word carries its trailing space, but the width test uses the trimmed text, so a space
        // at the end does not force a break.
        std::string word = line.substr(pos, space == std::string::npos ? std::string::npos : space - pos + 1);
        std::string candidate = current + word;
        std::string trimmed = candidate;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        // Breaks only if the line already holds something, so a word wider than the box gets its
        // own line, uncut. With width 50 and words 30 wide, "aaa bbb" becomes two lines.
        if (!current.empty() && face.Advance(trimmed) > width) {
          while (!current.empty() && current.back() == ' ') current.pop_back();
          lines.push_back(current);
          current = word;
        } else {
          current = candidate;
        }
        pos = space == std::string::npos ? line.size() : space + 1;
      }
      while (!current.empty() && current.back() == ' ') current.pop_back();
      lines.push_back(current);
    } else {
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

}  // namespace win::gdi

namespace win {

using namespace gdi;

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  auto d = LookupDc(dc);
  if (!d || !size || (!text && length != 0)) return FALSE;
  auto face = FaceOf(*d);
  if (!face) return FALSE;
  // The text is measured as it stands: '&' counts as a character and a line break starts no new
  // line.
  size->cx = face->Advance(ToUtf8(text ? text : "", Length(text, length)));
  size->cy = face->Height();
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  auto d = LookupDc(dc);
  if (!d || !metrics) return FALSE;
  auto face = FaceOf(*d);
  if (!face) return FALSE;
  TEXTMETRIC tm{};
  tm.tmHeight = face->Height();
  tm.tmAscent = face->Ascent();
  tm.tmDescent = face->Descent();
  // Height beyond the em size is reported as leading: height 16 and em 13 give 3.
  tm.tmInternalLeading = std::max(0, face->Height() - face->EmSize());
  tm.tmAveCharWidth = face->AverageWidth();
  tm.tmMaxCharWidth = face->MaxWidth();
  tm.tmWeight = face->Weight();
  tm.tmItalic = face->Italic() ? 1 : 0;
  tm.tmUnderlined = face->Underline() ? 1 : 0;
  tm.tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  *metrics = tm;
  return TRUE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT length, const int*) {
  auto d = LookupDc(dc);
  if (!d || (!text && length)) return FALSE;
  auto face = FaceOf(*d);
  if (!face) return FALSE;
  Canvas canvas(*d);
  if (!canvas.Valid()) return TRUE;
  // Covers the whole rectangle, apart from the text cell that DrawLine fills in OPAQUE mode.
  if (rect && (options & ETO_OPAQUE)) canvas.Fill(*rect, ToPixel(d->state.bkColour), R2_COPYPEN);
  if (rect && (options & ETO_CLIPPED)) canvas.Restrict(*rect);
  std::string utf8 = ToUtf8(text ? text : "", length);
  int width = face->Advance(utf8);
  UINT align = d->state.textAlign;
  // TA_CENTER includes the TA_RIGHT bit and TA_BASELINE the TA_BOTTOM bit, so the wider value must
  // be compared in full first. Testing the single bit first would take centred text for
  // right-aligned.
  if ((align & TA_CENTER) == TA_CENTER)
    x -= width / 2;
  else if (align & TA_RIGHT)
    x -= width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    y -= face->Ascent();
  else if (align & TA_BOTTOM)
    y -= face->Height();
  DrawLine(*d, canvas, *face, utf8, x, y, d->state.bkMode == OPAQUE);
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
  // A negative count must stop here: cast to UINT it would become a huge length.
  if (length < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  auto d = LookupDc(dc);
  if (!d || !rect || (!text && length != 0)) return 0;
  auto face = FaceOf(*d);
  if (!face) return 0;
  std::string utf8 = ToUtf8(text ? text : "", Length(text, length));
  // Markers go before splitting, so that they add nothing to the line widths.
  if (!(format & DT_NOPREFIX)) utf8 = StripPrefixes(utf8);
  int boxWidth = rect->right - rect->left;
  std::vector<std::string> lines = SplitLines(utf8, format, *face, boxWidth);
  int lineHeight = face->Height();
  int total = lineHeight * static_cast<int>(lines.size());
  // Measuring only: the rectangle is resized from its top-left corner, nothing is painted and no
  // canvas is needed.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, face->Advance(line));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  Canvas canvas(*d);
  if (!canvas.Valid()) return total;
  if (!(format & DT_NOCLIP)) canvas.Restrict(*rect);
  int y = rect->top;
  // Vertical alignment applies to single lines alone. A 16 pixel line centred in a 30 pixel box
  // starts 7 below the top.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  bool opaque = d->state.bkMode == OPAQUE;
  for (const std::string& line : lines) {
    int width = face->Advance(line);
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (boxWidth - width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - width;
    DrawLine(*d, canvas, *face, line, x, y, opaque);
    y += lineHeight;
  }
  return total;
}

}  // namespace win
