/*
 * Lists the TrueType faces fontconfig knows and hands them one by one to a caller's callback in
 * LOGFONT form. TrueTypeFaces runs a new query per call and copies the results into sorted Face
 * records; EnumFontFamiliesEx then filters them by family name and fills in the report. Nothing is
 * kept between calls.
 */
#include "win/font_enum.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace win {

namespace {

// Holds its own copies of the strings, because fontconfig's belong to patterns that are freed
// before the list is returned.
struct Face {
  std::string family;
  std::string fullName;
  std::string style;
  int weight = FW_NORMAL;
  bool italic = false;
};

// Takes the first value only; a missing property comes back as an empty string.
std::string StringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// fontconfig's weight scale back to the 100..900 one.
int WeightOf(FcPattern* pattern) {
  // Stays in force when the pattern has no weight, so such a face counts as regular (400).
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  return std::clamp(FcWeightToOpenType(weight), 100, 900);
}

std::vector<Face> TrueTypeFaces() {
  std::vector<Face> faces;
  FcPattern* any = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = (any && objects) ? FcFontList(nullptr, any, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    // EnumFontFamiliesEx reports TRUETYPE_FONTTYPE for whatever passes here, so other formats must
    // be dropped now.
    if (StringOf(font, FC_FONTFORMAT) != "TrueType") continue;
    Face face;
    face.family = StringOf(font, FC_FAMILY);
    if (face.family.empty()) continue;
    face.style = StringOf(font, FC_STYLE);
    face.fullName = StringOf(font, FC_FULLNAME);
    // Without a full name, family "Foo" with style "Bold" becomes "Foo Bold".
    if (face.fullName.empty()) face.fullName = face.style.empty() ? face.family : face.family + " " + face.style;
    face.weight = WeightOf(font);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // Oblique faces count as italic too.
    face.italic = slant != FC_SLANT_ROMAN;
    faces.push_back(std::move(face));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (any) FcPatternDestroy(any);
  std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
    return std::tie(a.family, a.fullName) < std::tie(b.family, b.fullName);
  });
  return faces;
}

void CopyCut(char* out, std::size_t size, const std::string& text) {
  // Needs a size of at least 1: a 40-byte name going into 32 bytes keeps 31 and the terminator.
  std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

int EnumFontFamiliesEx(HDC, const LOGFONT* filter, FONTENUMPROC proc, LPARAM param, DWORD) {
  if (!filter || !proc) return 0;
  // The extra byte keeps the name terminated even when lfFaceName fills its whole array.
  char wanted[LF_FACESIZE + 1] = {};
  std::memcpy(wanted, filter->lfFaceName, LF_FACESIZE);
  int result = 0;
  for (const Face& face : TrueTypeFaces()) {
    // An empty name lets every family through; otherwise the whole name must match, ignoring case.
    if (wanted[0] && strcasecmp(wanted, face.family.c_str()) != 0) continue;
    ENUMLOGFONTEX report{};
    LOGFONT& font = report.elfLogFont;
    font.lfWeight = face.weight;
    font.lfItalic = face.italic ? 1 : 0;
    font.lfCharSet = static_cast<BYTE>(ANSI_CHARSET);
    font.lfOutPrecision = static_cast<BYTE>(OUT_STRING_PRECIS);
    font.lfClipPrecision = static_cast<BYTE>(CLIP_STROKE_PRECIS);
    font.lfQuality = static_cast<BYTE>(DEFAULT_QUALITY);
    font.lfPitchAndFamily = static_cast<BYTE>(VARIABLE_PITCH);
    CopyCut(font.lfFaceName, sizeof font.lfFaceName, face.family);
    CopyCut(report.elfFullName, sizeof report.elfFullName, face.fullName);
    CopyCut(report.elfStyle, sizeof report.elfStyle, face.style);
    TEXTMETRIC metrics{};
    metrics.tmWeight = face.weight;
    metrics.tmItalic = font.lfItalic;
    metrics.tmCharSet = font.lfCharSet;
    metrics.tmPitchAndFamily = font.lfPitchAndFamily;
    // A zero from the callback ends the listing, and its last answer is the result; with no match
    // that stays 0.
    result = proc(&report.elfLogFont, &metrics, TRUETYPE_FONTTYPE, param);
    if (result == 0) break;
  }
  return result;
}

}  // namespace win
