/*
 * Turns LOGFONT requests into scaled cairo fonts and text bytes into UTF-8. ResolveFont picks a
 * family, works out the em size and horizontal stretch by measuring probe fonts, and caches the
 * resulting FontFace. MakeScaled does the building: fontconfig finds a file, OpenFace loads it
 * through FreeType, and cairo scales it. ResolveFont's lock covers this whole path, including
 * OpenFace's own table of faces. Neither cache is ever emptied.
 */
#include "gdi_fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace win::gdi {

namespace {

// Windows-1252 for 0x80-0x9F; the rest of the high half is Latin-1.
constexpr char32_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Writes at most three bytes, enough for the values ToUtf8 passes, which stay at or below 0xFFFD.
// 0x20AC becomes E2 82 AC.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of a valid UTF-8 sequence at `p`, or 0.
std::size_t ValidSequence(const unsigned char* p, std::size_t left) {
  unsigned char c = p[0];
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // The length is checked before the continuation bytes are read, so a sequence cut off by the end
  // of the text is refused without reading past it.
  if (n == 0 || n > left) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  // Refuses overlong forms after E0 and the surrogate range after ED.
  if (n == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))) return 0;
  // Refuses overlong forms after F0 and values above 0x10FFFF after F4.
  if (n == 4 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))) return 0;
  return n;
}

std::string FamilyFor(const LOGFONT& lf) {
  // The name may fill the array without a terminator, so the length is bounded.
  if (lf.lfFaceName[0]) return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  // The family sits in the high four bits; the mask removes the pitch bits below.
  switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN:
      return "Times New Roman";
    case FF_MODERN:
      return "Courier New";
    case FF_DECORATIVE:
      return "Symbol";
    default:
      return "Arial";
  }
}

// Faces stay open for the life of the process: cairo's faces refer to them, and the
// scaled fonts made from those are cached for good as well. Called under the cache lock.
FT_Face OpenFace(const char* file, int index) {
  // Initialised once; if that fails the library stays null and each call returns null, which sends
  // MakeScaled to its fallback face.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  static auto* faces = new std::map<std::pair<std::string, int>, FT_Face>;
  if (!library) return nullptr;
  // The index is part of the key because one font file can hold several faces.
  auto key = std::make_pair(std::string(file), index);
  auto found = faces->find(key);
  if (found != faces->end()) return found->second;
  FT_Face face = nullptr;
  // A failed open is not recorded, so a later request tries the file again.
  if (FT_New_Face(library, file, index, &face) != 0) return nullptr;
  (*faces)[key] = face;
  return face;
}

// xScale stretches the glyphs horizontally (a requested average width).
cairo_scaled_font_t* MakeScaled(const std::string& family, double em, bool bold, bool italic, double xScale = 1.0) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, em);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_ANTIALIAS, FcFalse);
  // FcFontMatch expects both substitutions to have been applied, the configuration's rules before
  // the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  cairo_font_face_t* face = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  // The file name belongs to the match, which therefore must outlive the OpenFace call.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_Face ft = OpenFace(reinterpret_cast<const char*>(file), index))
      face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_TARGET_MONO);
  }
  if (match) FcPatternDestroy(match);
  // Covers a failed match as well as a file that would not open; the requested weight and slant
  // are dropped.
  if (!face) face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t size, identity;
  // Only the horizontal scale takes the stretch, so the height stays at em. With the identity as
  // device matrix, extents come out in pixels.
  cairo_matrix_init_scale(&size, em * xScale, em);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  // Hinting a stretched face moves its advances and heights by whole pixels; a face
  // stretched to a requested width is laid out unhinted.
  const bool stretched = xScale != 1.0;
  cairo_font_options_set_hint_metrics(options, stretched ? CAIRO_HINT_METRICS_OFF : CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(options, stretched ? CAIRO_HINT_STYLE_NONE : CAIRO_HINT_STYLE_FULL);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  // The scaled font keeps its own reference to the face, so this one can go.
  cairo_font_face_destroy(face);
  return scaled;
}

}  // namespace

std::string ToUtf8(const char* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length;) {
    if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
      continue;
    }
    if (std::size_t n = ValidSequence(p + i, length - i)) {
      out.append(text + i, n);
      i += n;
      continue;
    }
    // Reached one byte at a time, so valid UTF-8 and single-byte text can mix in one string. A
    // lone 0x80 becomes 0x20AC; 0xE9 before a space becomes 0x00E9.
    Append(out, p[i] < 0xA0 ? kCp1252[p[i] - 0x80] : static_cast<char32_t>(p[i]));
    ++i;
  }
  return out;
}

// Takes over the caller's reference to the font, which the destructor releases. Sizes are rounded
// up so that a line's height is not cut short.
FontFace::FontFace(cairo_scaled_font_t* font, const LOGFONT& request) : font_(font) {
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font_, &fe);
  ascent_ = static_cast<int>(std::ceil(fe.ascent));
  descent_ = static_cast<int>(std::ceil(fe.descent));
  maxWidth_ = static_cast<int>(std::ceil(fe.max_x_advance));
  cairo_matrix_t m;
  cairo_scaled_font_get_font_matrix(font_, &m);
  // The vertical scale is the em size; the horizontal one would include the stretch.
  em_ = static_cast<int>(std::lround(m.yy));
  averageWidth_ = Advance("x");
  underline_ = request.lfUnderline != 0;
  strikeOut_ = request.lfStrikeOut != 0;
  weight_ = request.lfWeight == FW_DONTCARE ? FW_NORMAL : request.lfWeight;
  italic_ = request.lfItalic != 0;
}

FontFace::~FontFace() { cairo_scaled_font_destroy(font_); }

int FontFace::Advance(const std::string& utf8) const {
  // Cairo reads up to the first zero byte, so text after an embedded one adds no width.
  if (utf8.empty()) return 0;
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font_, utf8.c_str(), &te);
  return static_cast<int>(std::lround(te.x_advance));
}

std::shared_ptr<FontFace> ResolveFont(const LOGFONT& request) {
  static std::mutex mutex;
  static auto* cache =
      new std::map<std::tuple<std::string, int, int, bool, bool, bool, bool, bool>, std::shared_ptr<FontFace>>;
  std::string family = FamilyFor(request);
  // Only two weights are asked of fontconfig, so 500 matches like 400 and 600 like 700.
  bool bold = request.lfWeight >= 600;
  bool italic = request.lfItalic != 0;
  // Negative heights give the character (em) height, positive ones the cell height.
  int height = request.lfHeight == 0 ? 16 : std::min(std::abs(request.lfHeight), 2048);
  // A zero height counts as a cell height, of 16 pixels.
  bool cell = request.lfHeight >= 0;
  // A positive width asks for that average character width: the face is stretched to it.
  int width = std::clamp(static_cast<int>(request.lfWidth), 0, 2048);
  auto key =
      std::make_tuple(family, height, width, cell, bold, italic, request.lfUnderline != 0, request.lfStrikeOut != 0);
  // Held while building as well, so two threads asking for the same font do not both make it.
  std::lock_guard lock(mutex);
  auto found = cache->find(key);
  if (found != cache->end()) return found->second;
  double em = height;
  if (cell) {
    cairo_scaled_font_t* probe = MakeScaled(family, height, bold, italic);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(probe, &fe);
    // The probe is set at an em equal to the wanted cell height, then scaled by how far it missed.
    // For 16 pixels, a probe measuring 20 gives 256 / 20 = 12.8.
    if (fe.ascent + fe.descent > 0) em = height * height / (fe.ascent + fe.descent);
    cairo_scaled_font_destroy(probe);
  }
  double xScale = 1.0;
  if (width > 0) {
    // A scale just off 1.0 makes MakeScaled turn hinting off, so the probe is measured the way the
    // stretched face will be laid out.
    cairo_scaled_font_t* probe = MakeScaled(family, em, bold, italic, 1.0 + 1e-9);
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(probe, "x", &te);
    // The tiny factor keeps the result from being exactly 1.0 when the width already fits, which
    // would switch hinting back on. Width 12 over an advance of 8 gives about 1.5.
    if (te.x_advance > 0) xScale = width / te.x_advance * (1.0 + 1e-9);
    cairo_scaled_font_destroy(probe);
  }
  cairo_scaled_font_t* scaled = MakeScaled(family, em, bold, italic, xScale);
  auto face = std::make_shared<FontFace>(scaled, request);
  (*cache)[key] = face;
  return face;
}

}  // namespace win::gdi
