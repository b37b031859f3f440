/*
 * Implements a colour of four components, each limited to 0 to 255 by the setters, with
 * conversions to and from packed values, fractions, HSL, text and XML. Stock colours are made on
 * first request and shared through a table of atomic slots until the class finaliser releases
 * them. A colour that has a name is also entered in a global list under a mutex; SetName and the
 * destructor keep that list in step with the object's life.
 */
#include "VColour.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

#include "NumberParsing.h"
#include "TextUtilities.h"
#include "VString.h"
#include "VStringTokenizer.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_colourRecord{nullptr};

struct StockColour {
  std::int32_t red, green, blue;
};

// The order must match the rows of kStock, because the same index selects both the values and the
// slot.
enum StockIndex { kBlack, kBlue, kGreen, kGrey, kLightBlue, kLightGrey, kLightGreen, kLightRed, kRed, kWhite, kYellow };

constexpr StockColour kStock[] = {
    {0, 0, 0},       {0, 0, 255},     {0, 128, 0}, {128, 128, 128}, {200, 200, 255}, {192, 192, 192},
    {200, 255, 200}, {255, 200, 200}, {255, 0, 0}, {255, 255, 255}, {255, 255, 0},
};
std::atomic<VColour*> g_stock[std::size(kStock)] = {};

// The named colours, each once. The list does not own them: a colour leaves it when
// it is destroyed or loses its name.
std::mutex g_namedLock;
std::vector<VColour*>* g_named = nullptr;

constexpr std::size_t kColourTextBufferSize = 50;

VObject* MakeColour(VClass*) { return new (std::nothrow) VColour(); }

// Each slot is emptied as its reference is taken out, so no stock colour is released twice and a
// later request makes a new one.
void FinalizeColourClass(VClass*) {
  for (auto& slot : g_stock) {
    if (VColour* colour = slot.exchange(nullptr)) colour->Release();
  }
}

// Returns the table's shared object, so changing it changes that stock colour for all users. Null
// comes back if it cannot be allocated.
VColour* Stock(StockIndex index) {
  std::atomic<VColour*>& slot = g_stock[index];
  if (VColour* colour = slot.load(std::memory_order_acquire)) return colour;
  const StockColour& c = kStock[index];
  auto* made = new (std::nothrow) VColour(c.red, c.green, c.blue, 255);
  VColour* expected = nullptr;
  // Two threads may both build the colour, but one exchange succeeds. The loser finds the winner's
  // pointer in expected, releases its own object and returns the winner's.
  if (made && !slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    made->Release();
    return expected;
  }
  return made;
}

// Takes 64 bits so that a result of ParseLong is limited before it is narrowed: 4294967296 gives
// 255, where narrowing first would give 0.
std::int32_t Limit(std::int64_t value) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 255)); }

// Truncated toward zero and limited in floating point, so no value is out of range
// for the conversion; NaN gives 0.
std::int32_t LimitScaled(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<std::int32_t>(value);
}

// Gives one component from its position on the hue circle. It climbs from p to q over the first
// sixth, stays at q until one half, falls back to p by two thirds and remains there; at h = 1/12
// it is halfway between p and q. The callers shift the hue by a third either way, hence the wrap
// back into 0 to 1.
float HueToComponent(float p, float q, float h) {
  if (h < 0.0f) h += 1.0f;
  if (h > 1.0f) h -= 1.0f;
  if (6.0f * h < 1.0f) return p + (q - p) * 6.0f * h;
  if (2.0f * h < 1.0f) return q;
  if (3.0f * h < 2.0f) return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
  return p;
}

void AddNamed(VColour* colour) {
  std::lock_guard<std::mutex> guard(g_namedLock);
  if (!g_named) g_named = new (std::nothrow) std::vector<VColour*>();
  // A renamed colour is already in the list and must not be entered twice, since the count is
  // simply the list's size.
  if (!g_named || std::find(g_named->begin(), g_named->end(), colour) != g_named->end()) return;
  try {
    g_named->push_back(colour);
  } catch (const std::bad_alloc&) {
    // Nothing looks colours up by name: a colour missing from the list loses nothing.
  }
}

void RemoveNamed(VColour* colour) {
  std::lock_guard<std::mutex> guard(g_namedLock);
  if (g_named) std::erase(*g_named, colour);
}

}  // namespace

VClass* VColour::StaticClass() {
  return VClass::Obtain(
      g_colourRecord, {"VColour", &VObject::StaticClass, &MakeColour, nullptr, &FinalizeColourClass, sizeof(VColour)});
}

VColour* VColour::Black() { return Stock(kBlack); }
VColour* VColour::Blue() { return Stock(kBlue); }
VColour* VColour::Green() { return Stock(kGreen); }
VColour* VColour::Grey() { return Stock(kGrey); }
VColour* VColour::LightBlue() { return Stock(kLightBlue); }
VColour* VColour::LightGrey() { return Stock(kLightGrey); }
VColour* VColour::LightGreen() { return Stock(kLightGreen); }
VColour* VColour::LightRed() { return Stock(kLightRed); }
VColour* VColour::Red() { return Stock(kRed); }
VColour* VColour::White() { return Stock(kWhite); }
VColour* VColour::Yellow() { return Stock(kYellow); }

// Counts colour objects that have a name, so two colours sharing the same name count as two.
std::int32_t VColour::CountNamedColours() {
  std::lock_guard<std::mutex> guard(g_namedLock);
  return g_named ? static_cast<std::int32_t>(g_named->size()) : 0;
}

VColour::VColour() : VObject(VColour::StaticClass()) {}

VColour::VColour(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha, const char* name)
    : VObject(VColour::StaticClass()) {
  SetRGBA(red, green, blue, alpha);
  SetName(name);
}

VColour::VColour(std::uint32_t colorref, const char* name) : VObject(VColour::StaticClass()) {
  // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The packed form
  // has no alpha, so the colour is made opaque.
  SetRGBA(static_cast<std::int32_t>(colorref & 0xFF), static_cast<std::int32_t>((colorref >> 8) & 0xFF),
          static_cast<std::int32_t>((colorref >> 16) & 0xFF), 255);
  SetName(name);
}

VColour::VColour(const VColour& other)
    : VObject(other), m_red(other.m_red), m_green(other.m_green), m_blue(other.m_blue), m_alpha(other.m_alpha) {
  // The copy gets its own duplicate of the name and its own place in the list, as each object
  // frees its name when destroyed.
  SetName(other.m_name);
}

VColour& VColour::operator=(const VColour& other) {
  if (&other != this) {
    SetRGBA(other.m_red, other.m_green, other.m_blue, other.m_alpha);
    SetName(other.m_name);
  }
  return *this;
}

VColour::~VColour() {
  // The list holds plain pointers, so the colour must leave it before its memory goes.
  if (m_name) RemoveNamed(this);
  std::free(m_name);
}

VColour* VColour::Copy() { return new (std::nothrow) VColour(*this); }

// Compares the four components; the name plays no part.
bool VColour::IsEqual(VObject* other) {
  if (!other || other->GetClass() != VColour::StaticClass()) return false;
  const auto* theirs = static_cast<const VColour*>(other);
  return theirs->m_red == m_red && theirs->m_green == m_green && theirs->m_blue == m_blue && theirs->m_alpha == m_alpha;
}

bool VColour::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  if (file.IsWriting()) {
    file.WriteInt("red", m_red);
    file.WriteInt("green", m_green);
    file.WriteInt("blue", m_blue);
    file.WriteInt("alpha", m_alpha);
    return true;
  }
  std::int32_t value = 0;
  // An entry missing from the file leaves that component as it was, and values that are read pass
  // through the limiting setters.
  if (file.ReadInt("red", value)) SetRed(value);
  if (file.ReadInt("green", value)) SetGreen(value);
  if (file.ReadInt("blue", value)) SetBlue(value);
  if (file.ReadInt("alpha", value)) SetAlpha(value);
  return true;
}

void VColour::SetRed(std::int32_t value) { m_red = Limit(value); }
void VColour::SetGreen(std::int32_t value) { m_green = Limit(value); }
void VColour::SetBlue(std::int32_t value) { m_blue = Limit(value); }
void VColour::SetAlpha(std::int32_t value) { m_alpha = Limit(value); }

void VColour::SetRGBA(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha) {
  m_red = Limit(red);
  m_green = Limit(green);
  m_blue = Limit(blue);
  m_alpha = Limit(alpha);
}

float VColour::GetRedFloat() const { return static_cast<float>(m_red) / 255.0f; }
float VColour::GetGreenFloat() const { return static_cast<float>(m_green) / 255.0f; }
float VColour::GetBlueFloat() const { return static_cast<float>(m_blue) / 255.0f; }

// Fractions are truncated, not rounded: 0.5 becomes 127.5 and is stored as 127.
void VColour::SetRedFloat(float value) { m_red = LimitScaled(value * 255.0f); }
void VColour::SetGreenFloat(float value) { m_green = LimitScaled(value * 255.0f); }
void VColour::SetBlueFloat(float value) { m_blue = LimitScaled(value * 255.0f); }

// Packs red lowest and drops alpha. Red 255, green 128 and blue 0 give 255 + 32768 = 33023; the
// limit of 255 per component keeps one from carrying into the next.
std::uint32_t VColour::ToCOLORREF() const {
  return static_cast<std::uint32_t>(m_red) + static_cast<std::uint32_t>(m_green) * 256u +
         static_cast<std::uint32_t>(m_blue) * 65536u;
}

// Lightness comes before saturation in the parameters, here and in SetHSL. The results are
// fractions from 0 to 1, so pure green gives hue 1/3, lightness 0.5 and saturation 1.
void VColour::GetHSL(float& hue, float& lightness, float& saturation) const {
  float r = GetRedFloat();
  float g = GetGreenFloat();
  float b = GetBlueFloat();
  float max = std::max({r, g, b});
  float min = std::min({r, g, b});
  lightness = (max + min) / 2.0f;
  // Greys have no hue, and leaving here avoids dividing by a zero difference below.
  if (max == min) {
    hue = 0.0f;
    saturation = 0.0f;
    return;
  }
  float d = max - min;
  saturation = lightness < 0.5f ? d / (max + min) : d / (2.0f - max - min);
  float dr = ((max - r) / 6.0f + d / 2.0f) / d;
  float dg = ((max - g) / 6.0f + d / 2.0f) / d;
  float db = ((max - b) / 6.0f + d / 2.0f) / d;
  if (r == max) {
    hue = db - dg;
  } else if (g == max) {
    hue = 1.0f / 3.0f + dr - db;
  } else {
    hue = 2.0f / 3.0f + dg - dr;
  }
  // Reds that lean to blue come out negative: components 1, 0 and 0.5 give about -0.083, which
  // wraps to 0.917.
  if (hue < 0.0f) hue += 1.0f;
  if (hue > 1.0f) hue -= 1.0f;
}

// Sets the three colour components and leaves alpha alone.
void VColour::SetHSL(float hue, float lightness, float saturation) {
  if (saturation == 0.0f) {
    std::int32_t grey = LimitScaled(lightness * 255.0f);
    m_red = m_green = m_blue = grey;
    return;
  }
  // q and p are the highest and lowest component levels. Lightness 0.5 with saturation 1 gives q =
  // 1 and p = 0, so hue 1/3 yields green 255 with red and blue 0.
  float q = lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
  float p = 2.0f * lightness - q;
  m_red = LimitScaled(255.0f * HueToComponent(p, q, hue + 1.0f / 3.0f));
  m_green = LimitScaled(255.0f * HueToComponent(p, q, hue));
  m_blue = LimitScaled(255.0f * HueToComponent(p, q, hue - 1.0f / 3.0f));
}

// With empty set, the string is returned without any text. Otherwise the components are listed in
// the order that SetTextValue reads them.
VString* VColour::GetTextValue(bool empty) const {
  VString* text = VString::Create();
  if (!text || empty) return text;
  char buffer[kColourTextBufferSize];
  StringPrintf(buffer, sizeof buffer, "%li, %li, %li, %li", static_cast<long>(m_red), static_cast<long>(m_green),
               static_cast<long>(m_blue), static_cast<long>(m_alpha));
  text->SetString(buffer);
  return text;
}

void VColour::SetTextValue(const char* text) {
  // Components missing from the text stay 0, alpha included, so "255" alone gives a fully
  // transparent red.
  std::int32_t values[4] = {};
  VStringTokenizer tokenizer(text ? text : "", ',');
  VString token;
  for (std::int32_t& value : values) {
    if (!tokenizer.NextTokenInto(token)) break;
    // ParseLong skips the blank after each comma, so text from GetTextValue reads back unchanged;
    // 300 is limited to 255.
    value = Limit(ParseLong(token.CString()));
  }
  SetRGBA(values[0], values[1], values[2], values[3]);
}

void VColour::SetName(const char* text) {
  bool wasNamed = m_name != nullptr;
  // The copy is made before the old name is freed, so text may point at the current name.
  char* copy = text ? StringDuplicate(text) : nullptr;
  std::free(m_name);
  m_name = copy;
  if (m_name) {
    AddNamed(this);
  } else if (wasNamed) {
    RemoveNamed(this);
  }
}

}  // namespace VFoundation
