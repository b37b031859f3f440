/*
 * Implements a mutable byte string with a zero-terminated heap buffer, along with number
 * conversion, formatting and path helpers. Most changes end in SetStringWithLength or Append,
 * which grow the buffer in steps of 128 bytes and accept text from the string's own buffer. Clear
 * makes room and drops the text, while Reserve makes room and keeps it. Create and Release pass
 * objects through a pool to save allocations. Failed allocations raise no exception, and the
 * string takes no lock of its own.
 */
#include "VString.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "NumberParsing.h"
#include "ObjectPool.h"
#include "VAIFile.h"
#include "VXMLFile.h"
#include "VFPUState.h"

namespace VFoundation {

namespace {

VClassSlot g_stringRecord{nullptr};
ObjectPool g_stringPool;
std::atomic<VString*> g_emptyString{nullptr};

constexpr std::uint32_t kCapacityStep = 128;
constexpr std::size_t kFormatBufferSize = 2048;
// Busy pool: skip it rather than wait.
constexpr std::int32_t kStringPoolWaitMs = 0;

VObject* MakeString(VClass*) { return VString::Create(); }

void InitializeStringClass(VClass*) { g_stringPool.Create(); }

void FinalizeStringClass(VClass*) {
  g_stringPool.Destroy();
  if (VString* empty = g_emptyString.exchange(nullptr)) empty->Release();
}

// The smallest multiple of the step not below size; 0 when that does not fit.
std::uint32_t RoundedCapacity(std::uint32_t size) {
  // Worked in 64 bits, so that adding the step cannot wrap: 128 stays 128 and 129 becomes 256. A
  // size of 0 also gives 0, which Grow treats as failure.
  std::uint64_t rounded = (static_cast<std::uint64_t>(size) + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  return rounded > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(rounded);
}

}  // namespace

VClass* VString::StaticClass() {
  return VClass::Obtain(g_stringRecord, {"VString", &VObject::StaticClass, &MakeString, &InitializeStringClass,
                                         &FinalizeStringClass, sizeof(VString)});
}

VString::VString() : VObject(VString::StaticClass()) { Clear(kCapacityStep); }

VString::VString(const char* text) : VObject(VString::StaticClass()) {
  std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
  // One byte more for the terminator. Clear fills the buffer with zeros, so the terminator is
  // already in place after the copy: "hello" asks for 6 bytes and gets 128.
  Clear(length + 1);
  if (m_buffer && length > 0) {
    std::memcpy(m_buffer, text, length);
    m_length = length;
  }
}

VString::VString(const VString& other) : VObject(other) {
  Clear(other.m_length + 1);
  if (m_buffer && other.m_buffer && other.m_length > 0) {
    std::memcpy(m_buffer, other.m_buffer, other.m_length);
    m_length = other.m_length;
  }
}

VString& VString::operator=(const VString& other) {
  Assign(other);
  return *this;
}

VString::~VString() { delete[] m_buffer; }

VString* VString::Create() {
  // A pooled string may still hold its last text, so it is emptied when taken out.
  VString* text = g_stringPool.Take<VString>(kStringPoolWaitMs, [](VString* s) { s->SetString(nullptr); });
  return text ? text : new (std::nothrow) VString();
}

VString* VString::CreateWithString(const char* text) {
  VString* made = Create();
  if (made) made->SetString(text);
  return made;
}

// Makes the shared string on first use. Threads may race to create it: the exchange lets one win,
// and a loser deletes its own and returns the winner's, which the failed exchange has put into the
// local pointer. Callers get no reference of their own, and a change to the text would show for
// each of them.
VString* VString::EmptyString() {
  VString* empty = g_emptyString.load(std::memory_order_acquire);
  if (empty) return empty;
  auto* made = new (std::nothrow) VString();
  if (!made) return nullptr;
  if (g_emptyString.compare_exchange_strong(empty, made, std::memory_order_acq_rel)) return made;
  delete made;
  return empty;
}

std::int32_t VString::Release() {
  // Nothing is reset on the way in, because Create empties the string on the way out.
  g_stringPool.Offer(this, kStringPoolWaitMs, [](VString*) {});
  return VObject::Release();
}

VString* VString::Copy() { return CreateWithString(CString()); }

void VString::Serialize(VAIFile& file) {
  if (file.IsWriting()) {
    file.WriteString(CString());
  } else if (file.IsReading()) {
    char* text = nullptr;
    // The text read is a malloc block that belongs to this method. Null is fine for both calls
    // below: the string becomes empty and free does nothing.
    file.ReadString(&text);
    SetString(text);
    std::free(text);
  }
}

bool VString::SerializeAsXML(VXMLFile& file) {
#ifdef FOUNDATION_PROBE_REVISION
  constexpr std::uint32_t kLongestAttribute = 10;
  if (file.IsWriting()) {
    // Up to 10 bytes go into an attribute and 11 or more into a text node. Reading tries them in
    // the same order, so either form loads.
    if (m_length <= kLongestAttribute) return file.WriteCString("string", CString());
    if (!file.EnterText()) return false;
    bool written = file.SetText(CString());
    // EnterText moved the cursor, so it has to return to the parent before the caller goes on.
    file.GoToParent();
    return written;
  }
  const char* text = nullptr;
  if (file.ReadCString("string", text)) {
    SetString(text);
  } else if (file.EnterText()) {
    if (!file.GetText(text)) text = nullptr;
    SetString(text);
    file.GoToParent();
  } else {
    SetString("");
  }
  return true;
#else
  if (file.IsWriting()) return file.WriteCString("string", CString());
  const char* text = nullptr;
  SetString(file.ReadCString("string", text) ? text : "");
  return true;
#endif
}

VString VString::Description() {
  VString text("[");
  text.Append(GetClassName()).Append("] ");
  return text;
}

// Needs exactly the VString class, which also makes the cast valid; an object of a derived class
// is not equal.
bool VString::IsEqual(VObject* other) {
  return other && other->GetClass() == VString::StaticClass() && IsEqualToString(*static_cast<VString*>(other));
}

// Null is equal to no string, not even to an empty one. Comparing the lengths first keeps memcmp
// inside both texts.
bool VString::IsEqualToCString(const char* text) {
  if (!text) return false;
  return std::strlen(text) == m_length && std::memcmp(CString(), text, m_length) == 0;
}

bool VString::IsEqualToString(const VString& other) {
  return other.m_length == m_length && std::memcmp(CString(), other.CString(), m_length) == 0;
}

bool VString::IsNotEqualToCString(const char* text) { return !IsEqualToCString(text); }

bool VString::IsNotEqualToString(const VString& other) { return !IsEqualToString(other); }

bool VString::IsEmpty() { return m_length == 0; }

#ifdef FOUNDATION_PROBE_REVISION
// strcmp compares the bytes as unsigned char.
bool VString::IsLessThanCString(const char* text) { return text && std::strcmp(CString(), text) < 0; }

bool VString::IsLessThanString(const VString& other) { return std::strcmp(CString(), other.CString()) < 0; }
#endif

char VString::CharacterAt(std::int32_t index) const {
  // An index equal to the length is allowed and gives the terminator.
  if (!m_buffer || index < 0 || static_cast<std::uint32_t>(index) > m_length) return 0;
  return m_buffer[index];
}

std::int32_t VString::IndexOfCharacter(char c) const {
  if (!m_buffer) return -1;
  for (std::uint32_t i = 0; i < m_length; ++i) {
    if (m_buffer[i] == c) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t VString::IntValue(bool round) const {
  if (!m_buffer) return 0;
  if (!round) return ParseInt(m_buffer);
  double doubled;
  {
    // Halves go upward: floor(2x + 1) / 2, computed with rounding toward minus infinity.
    VFPUState guard;
    // For 2.5 the sum is 6 and the result 3; for 2.4 it is floor(5.8) = 5, and halving gives 2.
    // For -2.5 the sum is -4 and the result -2.
    doubled = std::floor(2.0 * ParseDouble(m_buffer) + 1.0);
  }
  // Casting NaN to an integer is undefined, so it is sorted out first.
  if (std::isnan(doubled)) return 0;
  constexpr double kLimit = 4294967296.0;  // 2 * 2^31: beyond it the half overflows
  if (doubled >= kLimit) return std::numeric_limits<std::int32_t>::max();
  if (doubled < -kLimit) return std::numeric_limits<std::int32_t>::min();
  auto whole = static_cast<std::int64_t>(doubled);
  // The shift rounds down for negative numbers too: -2.6 gives floor(-4.2) = -5 and then -3, where
  // a division by 2 would give -2.
  return static_cast<std::int32_t>(whole >> 1);
}

double VString::DoubleValue() const { return m_buffer ? ParseDouble(m_buffer) : 0.0; }

// Swaps in a larger zero-filled buffer and leaves the old one untouched on failure. With keepText
// the size must be greater than m_length, since the terminator is copied as well.
bool VString::Grow(std::uint32_t size, bool keepText) {
  std::uint32_t capacity = RoundedCapacity(size);
  char* buffer = capacity ? new (std::nothrow) char[capacity]() : nullptr;
  if (!buffer) return false;
  if (keepText && m_buffer) std::memcpy(buffer, m_buffer, m_length + 1);
  delete[] m_buffer;
  m_buffer = buffer;
  m_capacity = capacity;
  return true;
}

// Makes the string empty with room for size bytes, terminator included. The old buffer goes before
// the new one is made, so text pointing into it must not be used afterwards; if the allocation
// fails, no buffer is left.
void VString::Clear(std::uint32_t size) {
  if (m_capacity < size) {
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_length = 0;
    if (!Grow(size, false)) return;
  }
  if (m_buffer) std::memset(m_buffer, 0, m_capacity);
  m_length = 0;
}

void VString::Reserve(std::uint32_t size) {
  if (!m_buffer) {
    Clear(size);
    return;
  }
  // A failed growth keeps the text as it was.
  if (m_capacity < size) Grow(size, true);
}

void VString::SetString(const char* text) {
  if (!text) {
    // Null empties the text but keeps the buffer for reuse.
    m_length = 0;
    if (m_buffer) m_buffer[0] = '\0';
    return;
  }
  if (text == m_buffer) return;
  SetStringWithLength(text, static_cast<std::uint32_t>(std::strlen(text)));
}

// Sets exactly n bytes, which must all be readable at text. If text lies in our own buffer, those
// n bytes must lie there too, because that path never grows.
void VString::SetStringWithLength(const char* text, std::uint32_t n) {
  if (!text) {
    SetString(nullptr);
    return;
  }
  bool inside = m_buffer && text >= m_buffer && text < m_buffer + m_capacity;
  if (text == m_buffer) {
    // Our own text from its start can only be shortened; an n at or past the current length
    // changes nothing.
    if (n < m_capacity && n < m_length) {
      m_length = n;
      m_buffer[n] = '\0';
    }
    return;
  }
  if (inside) {
    // Text from our own buffer: source and target may overlap.
    std::memmove(m_buffer, text, n);
  } else {
    // The terminator needs a byte: 127 bytes fit into a capacity of 128, while 128 bytes make
    // Clear ask for 129 and get 256.
    if (n >= m_capacity) {
      // Here n + 1 would wrap to 0.
      if (n == std::numeric_limits<std::uint32_t>::max()) return;
      Clear(n + 1);
      if (!m_buffer) return;
    }
    std::memcpy(m_buffer, text, n);
  }
  m_length = n;
  m_buffer[n] = '\0';
}

void VString::Assign(const VString& other) {
  if (&other == this) return;
  if (!other.m_buffer) {
    SetString(nullptr);
    return;
  }
  SetStringWithLength(other.m_buffer, other.m_length);
}

void VString::SetCharacter(char c) {
  if (c == '\0') {
    SetString(nullptr);
    return;
  }
  if (m_capacity < 2) Clear(2);
  if (!m_buffer) return;
  m_buffer[0] = c;
  m_buffer[1] = '\0';
  m_length = 1;
}

// Adds the text at the end, or leaves the string unchanged when the text is null, the length would
// overflow or memory runs out. The result does not tell these cases apart.
VString& VString::Append(const char* text) {
  if (!text) return *this;
  auto added = static_cast<std::uint32_t>(std::strlen(text));
  if (added == 0) return *this;
  if (m_length > std::numeric_limits<std::uint32_t>::max() - added - 1) return *this;
  // Our own text moves when the buffer grows: keep its offset, not its address.
  bool inside = m_buffer && text >= m_buffer && text < m_buffer + m_capacity;
  std::size_t offset = inside ? static_cast<std::size_t>(text - m_buffer) : 0;
  Reserve(m_length + added + 1);
  if (!m_buffer || m_capacity < m_length + added + 1) return *this;
  // Moves exactly the measured bytes and no terminator: appending "ab" to itself overwrites the
  // old terminator first, and the line after next sets the new one at index 4.
  std::memmove(m_buffer + m_length, inside ? m_buffer + offset : text, added);
  m_length += added;
  m_buffer[m_length] = '\0';
  return *this;
}

VString& VString::Append(const VString& text) { return Append(text.CString()); }

VString& VString::AppendCharacter(char c) {
  if (c == '\0') return *this;
  char text[2] = {c, '\0'};
  return Append(text);
}

VString& VString::AppendInt(std::int32_t n) {
  // The longest value, -2147483648, takes 11 characters. The last byte is never offered to
  // to_chars, which writes no terminator, so the zero fill ends the text.
  char text[16] = {};
  std::to_chars(text, text + sizeof text - 1, n);
  return Append(text);
}

VString& VString::AppendDescription(VObject* object) {
  if (!object) return *this;
  VString description = object->Description();
  return Append(description.CString());
}

// Formats into a separate buffer before touching the string, so the arguments may point to its own
// text. Null or a formatting error empties it.
void VString::Format(const char* format, ...) {
  if (!format) {
    SetString(nullptr);
    return;
  }
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up its argument list, so a second pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) {
    SetString(nullptr);
  } else if (static_cast<std::size_t>(length) < sizeof buffer) {
    SetStringWithLength(buffer, static_cast<std::uint32_t>(length));
  } else {
    // Longer than the work buffer: measured, so formatted again at full length.
    auto* large = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    // If this allocation fails, the string keeps its former text.
    if (large) {
      std::vsnprintf(large, static_cast<std::size_t>(length) + 1, format, again);
      SetStringWithLength(large, static_cast<std::uint32_t>(length));
      std::free(large);
    }
  }
  va_end(again);
}

void VString::SetInt(std::int32_t n) {
  char text[16] = {};
  std::to_chars(text, text + sizeof text - 1, n);
  SetString(text);
}

void VString::SetDouble(double x) {
  char text[400] = {};
  constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63
  // Whole numbers print without a point, so 3.0 becomes "3". The upper bound is strict because
  // 2^63 itself does not fit into 64 signed bits.
  if (std::isfinite(x) && x == std::floor(x) && x >= -kInt64Limit && x < kInt64Limit) {
    std::to_chars(text, text + sizeof text - 1, static_cast<std::int64_t>(x));
    SetString(text);
    return;
  }
  // The largest finite double has 309 digits before the point, so with sign, point and 8 decimals
  // it still fits.
  auto [end, error] = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::fixed, 8);
  if (error != std::errc()) {
    SetString(nullptr);
    return;
  }
  *end = '\0';
  // Trailing zeros go while more than one digit stays after the point.
  if (char* point = std::strchr(text, '.')) {
    while (end - point > 2 && end[-1] == '0') *--end = '\0';
  }
  SetString(text);
}

void VString::AppendPathComponent(const char* part) {
  if (!part) return;
  // Adds a slash only if neither side brings one and there is text already: "a" and "b" give
  // "a/b", while an empty string takes "b" as it is.
  if (m_length > 0 && CString()[m_length - 1] != '/' && part[0] != '/') AppendCharacter('/');
  Append(part);
}

void VString::AppendPathComponent(const VString& part) {
  // The copy keeps the part intact when a string is appended to itself, since adding the slash
  // changes the text and may move the buffer.
  VString copy(part);
  AppendPathComponent(copy.CString());
}

// Cuts at the last slash: "/a/b" becomes "/a" and "a/b/" becomes "a/b". Text without a slash stays
// as it is.
void VString::RemoveLastPathComponent() {
  const char* slash = m_buffer ? std::strrchr(m_buffer, '/') : nullptr;
  if (!slash) return;
  auto index = static_cast<std::uint32_t>(slash - m_buffer);
  // "/x" keeps its root; an empty result would turn later paths relative.
  std::uint32_t length = index == 0 ? 1 : index;
  m_length = length;
  m_buffer[length] = '\0';
}

// Gives what follows the last slash, or the whole text if there is none: "/a/b.txt" gives "b.txt"
// and "a/" gives an empty string. The output may be this string itself.
void VString::LastPathComponent(VString& out) const {
  const char* text = CString();
  const char* slash = std::strrchr(text, '/');
  if (&out == this) {
    if (slash) out.SetString(slash + 1);
    return;
  }
  out.SetString(slash ? slash + 1 : text);
}

// The caller owns the returned string; null means that none could be made.
VString* VString::LastPathComponent() const {
  VString* out = Create();
  if (out) LastPathComponent(*out);
  return out;
}

void VString::RightSubstring(std::uint32_t n, VString& out) const {
  if (!m_buffer) {
    out.SetString(nullptr);
    return;
  }
  // Limited to the length, so a larger n takes the whole text: 3 of "hello" starts at 5 - 3 = 2
  // and gives "llo".
  std::uint32_t take = n < m_length ? n : m_length;
  out.SetStringWithLength(m_buffer + (m_length - take), take);
}

VString* VString::RightSubstring(std::uint32_t n) const {
  VString* out = Create();
  if (out) RightSubstring(n, *out);
  return out;
}

// Stores the rest after a matching prefix: "img_01" without "img_" gives "01". On false the output
// is untouched, and it may be this string, since SetString copes with text from its own buffer.
bool VString::StripPrefix(const char* prefix, VString& out) const {
  if (!prefix || !m_buffer) return false;
  std::size_t length = std::strlen(prefix);
  if (m_length < length || std::strncmp(m_buffer, prefix, length) != 0) return false;
  out.SetString(m_buffer + length);
  return true;
}

}  // namespace VFoundation
