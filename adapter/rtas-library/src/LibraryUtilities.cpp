/*
 * Shared helpers for text, levels, fixed-point samples, stem formats, MIDI registration and DSP
 * queries. Most text is length-prefixed: byte 0 holds the count and up to 255 characters follow,
 * so a full string takes 256 bytes. The append helpers continue from the count already in the
 * destination, which must therefore be valid beforehand. The one variable kept between calls is
 * the host service pointer, fetched through the engine and dropped when the engine is unbound.
 * Many DSP queries give fixed answers that describe a system without DSP cards.
 */
#include "LibraryUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "CDAEError.h"
#include "DsiLibrary.h"
#include "HostEngine.h"
#include "win/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

// The largest 24-bit sample, 0x7FFFFF, as a fraction of 2^23. Values from here up are held at that
// sample, since 1.0 itself would need 8388608.
constexpr double kFixed24Top = 8388607.0 / 8388608.0;
constexpr double kRoundingBias = 6755399441055744.0;  // 1.5 * 2^52

HostLockService* g_hostService = nullptr;

void CopyStrLimited(const std::uint8_t* source, std::uint8_t* destination, std::uint8_t limit) {
  if (!destination) return;
  if (!source) {
    destination[0] = 0;
    return;
  }
  // Longer strings are cut without notice. The count is taken before anything is written and
  // memmove allows overlap, so a string may be copied onto itself.
  std::uint8_t count = std::min(source[0], limit);
  std::memmove(destination + 1, source + 1, count);
  destination[0] = count;
}

// Appends raw characters, never past `capacity` (at most 255).
void AppendChars(std::uint8_t* destination, const char* text, std::size_t length, std::int32_t capacity) {
  if (!destination || !text) return;
  capacity = std::clamp(capacity, 0, 255);
  std::int32_t have = destination[0];
  if (have >= capacity) return;
  // Text that does not fit is cut: with a capacity of 31 and 28 characters present, 3 of 10 new
  // ones are added.
  std::size_t room = static_cast<std::size_t>(capacity - have);
  std::size_t count = std::min(length, room);
  std::memcpy(destination + 1 + have, text, count);
  destination[0] = static_cast<std::uint8_t>(have + static_cast<std::int32_t>(count));
}

void AppendText(std::uint8_t* destination, const char* text, std::int32_t capacity = 255) {
  AppendChars(destination, text, std::strlen(text), capacity);
}

// Whole part of a non-negative magnitude as digits; huge values keep their digits too.
void AppendWholePart(std::uint8_t* destination, double magnitude) {
  // The largest double has 309 digits before the point, so 400 characters are enough. Truncating
  // first matters because "%.0f" alone would print 2.7 as 3.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::trunc(magnitude));
  AppendText(destination, digits);
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast.
std::int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

void CopyStr31(const std::uint8_t* source, std::uint8_t* destination) { CopyStrLimited(source, destination, 31); }
void CopyStr63(const std::uint8_t* source, std::uint8_t* destination) { CopyStrLimited(source, destination, 63); }
void CopyStr255(const std::uint8_t* source, std::uint8_t* destination) { CopyStrLimited(source, destination, 255); }

// The capacity limits the length of the whole result, not of the part being added.
void AppendPStr(std::int16_t capacity, const std::uint8_t* source, std::uint8_t* destination) {
  if (!source) return;
  AppendChars(destination, reinterpret_cast<const char*>(source + 1), source[0], capacity);
}

bool EqualPStr(const std::uint8_t* a, const std::uint8_t* b) {
  // Two null strings are equal, and a null never equals a real string, not even an empty one.
  if (!a || !b) return a == b;
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The sign counts towards the width: -5 with width 4 gives "-005", since one place goes to the
// sign and two zeros fill up to three digits. A number wider than the width is written in full.
// `maximum` limits the destination's total length and cuts from the right. The digits come from
// the printed text and not from negating the value, so the smallest 32-bit number works too.
void AppendPaddedNumber(std::int32_t value, std::uint8_t* destination, std::int16_t width, std::int16_t maximum) {
  std::uint8_t text[256];
  NumToStr255(value, text);
  std::int32_t length = text[0];
  std::int32_t digitsStart = 1;
  if (value < 0) {
    AppendText(destination, "-", maximum);
    ++digitsStart;
    --length;
    --width;
  }
  for (std::int32_t i = length; i < width; ++i) AppendText(destination, "0", maximum);
  AppendChars(destination, reinterpret_cast<const char*>(text + digitsStart), static_cast<std::size_t>(length),
              maximum);
}

// Both fixed formats truncate the fraction as they always have (1.001 may print as 1.000);
// nothing in the library calls them.
void AppendFixedDecimals(const double* value, std::uint8_t* destination, std::int32_t digits) {
  if (!value || !destination) return;
  digits = std::clamp(digits, 0, 15);
  double x = *value;
  if (x < 0) AppendText(destination, "-");
  double magnitude = std::fabs(x);
  AppendWholePart(destination, magnitude);
  AppendText(destination, ".");
  double fraction = magnitude - std::trunc(magnitude);
  for (std::int32_t i = 0; i < digits; ++i) fraction *= 10.0;
  char text[32];
  // Padding to `digits` keeps the zeros after the point: 2.0625 with 3 digits scales its fraction
  // to 62.5, which is cut to 62 and printed as "062". Infinities and NaN get zeros as their
  // fraction.
  std::snprintf(text, sizeof text, "%0*.0f", static_cast<int>(digits),
                std::isfinite(fraction) ? std::trunc(fraction) : 0.0);
  AppendText(destination, text);
}

void AppendFixed3(const double* value, std::uint8_t* destination) { AppendFixedDecimals(value, destination, 3); }

void FormatFloat2(float value, std::uint8_t* destination) {
  if (!destination) return;
  // Starts a new string, where the fixed formats above add to an existing one.
  destination[0] = 0;
  // Half a hundredth is added first so that the cutting below rounds: 1.996 becomes 2.001 and
  // prints as "2.00".
  double magnitude = std::fabs(static_cast<double>(value)) + 0.005;
  if (value < 0) AppendText(destination, "-");
  AppendWholePart(destination, magnitude);
  double fraction = magnitude - std::trunc(magnitude);
  int tenths = std::isfinite(fraction) ? static_cast<int>(fraction * 10.0) % 10 : 0;
  // The remainder drops the tenths: a fraction of 0.375 gives 37 and so 7, next to a tenths digit
  // of 3.
  int hundredths = std::isfinite(fraction) ? static_cast<int>(fraction * 100.0) % 10 : 0;
  char text[4] = {'.', static_cast<char>('0' + tenths), static_cast<char>('0' + hundredths), 0};
  AppendText(destination, text);
}

void CStrToStr255(const char* source, std::uint8_t* destination) {
  if (!destination) return;
  std::size_t length = source ? std::min<std::size_t>(std::strlen(source), 255) : 0;
  // The length is measured before the move and stored after it, so text can be converted in its
  // own buffer. Up to 256 bytes are written.
  std::memmove(destination + 1, source, length);
  destination[0] = static_cast<std::uint8_t>(length);
}

void Str255ToCStr(const std::uint8_t* source, char* destination) {
  if (!destination) return;
  if (!source) {
    destination[0] = 0;
    return;
  }
  // Read before the move, because an in-place conversion overwrites the length byte. The
  // destination needs length + 1 bytes.
  std::uint8_t length = source[0];
  std::memmove(destination, source + 1, length);
  destination[length] = 0;
}

void NumToStr255(std::int32_t value, std::uint8_t* destination) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  CStrToStr255(text, destination);
}

std::int32_t ClampTextLength(std::int32_t length) { return std::clamp(length, 0, 255); }

// The text may offer several wordings separated by newlines. They are tried in order and the first
// that fits is used; if none fits, the last one is cut. "Frequency\nFreq\nFq" gives "Freq" for a
// maximum of 4 and "F" for a maximum of 1. The destination needs maximum + 1 bytes.
void FitTextToLength(char* destination, const char* text, std::int32_t maximum) {
  if (!destination) return;
  maximum = std::max(maximum, 0);
  if (!text) {
    destination[0] = 0;
    return;
  }
  const char* chosen = text;
  std::size_t chosenLength = 0;
  for (const char* line = text;;) {
    const char* end = std::strchr(line, '\n');
    std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    chosen = line;
    chosenLength = length;
    if (length <= static_cast<std::size_t>(maximum) || !end) break;
    line = end + 1;
  }
  std::size_t count = std::min(chosenLength, static_cast<std::size_t>(maximum));
  std::memmove(destination, chosen, count);
  destination[count] = 0;
}

double LinearToDecibels(double value) {
  // Zero, negative and NaN levels all read as silence.
  if (!(value > 0.0)) return -144.0;
  // Levels below the floor are raised to it: 1.0 gives 0, 0.5 about -6.02, and anything quieter
  // than -144 gives -144.
  return std::max(20.0 * std::log10(value), -144.0);
}

// Does not undo the silence floor: -144 gives about 6.3e-8 and not zero.
double DecibelsToLinear(double value) { return std::pow(10.0, value / 20.0); }

// Divides by 8388607 so that the largest sample gives exactly 1.0; -8388608 is held at -1.0.
// DoubleToFixed24 multiplies by 8388608, so the two do not use the same scale.
double Fixed24ToDouble(std::int32_t value) {
  if (value > 8388607) return 1.0;
  if (value <= -8388607) return -1.0;
  return value / 8388607.0;
}

std::int32_t DoubleToFixed24(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kFixed24Top) return 0x7FFFFF;
  if (value < -1.0) return -8388608;
  // The cast cuts towards zero, and 0.5 gives 4194304. Exactly -1.0 passes the test above and
  // gives -8388608 here.
  return static_cast<std::int32_t>(value * 8388608.0);
}

std::int32_t DoubleToFixed24Rounded(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kFixed24Top) return 0x7FFFFF;
  if (value < -1.0) return -8388608;
  // Rounds by the current floating-point mode, which by default sends halves to the even
  // neighbour.
  return static_cast<std::int32_t>(std::nearbyint(value * 8388608.0));
}

// Limited to the 32-bit range and not to 24 bits: 2.0 gives 16777214, so a caller that needs a
// 24-bit sample must limit it itself.
std::int32_t DoubleToFixed24Scaled(double value) { return SaturateToInt32(value * 8388607.0); }

// Adding 1.5 * 2^52 moves the value to where neighbouring doubles are 1 apart, so the addition
// itself rounds, and the low 32 bits of the sum hold the integer in two's complement. In the
// default rounding mode 2.5 gives 2 and 3.5 gives 4. Values outside the 32-bit range wrap and are
// not limited.
std::int32_t RoundToNearest(double value) {
  double biased = value + kRoundingBias;
  std::uint64_t bits;
  std::memcpy(&bits, &biased, sizeof bits);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::int32_t StemFormatChannels(std::int32_t format) {
  // Indexed by format number, 0 to 10. Some formats share a channel count, such as 3 and 4 with
  // four channels, so a count cannot be turned back into a format.
  static constexpr std::int32_t kChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  if (format < 0 || format > 10) throw CDAEError(host_error::kGeneric);
  return kChannels[format];
}

// The channel count does not tell this: formats 6 and 7 both have six channels, but only 6 is
// listed here. Unknown formats give false, where StemFormatChannels throws.
bool StemFormatHasExtraChannel(std::int32_t format) { return format == 6 || format == 8 || format == 10; }

HostLockService* GetHostServiceObject() {
  if (g_hostService) return g_hostService;
  HostLockService* service = nullptr;
  // The pointer is tested as well as the status, because FicGestalt also returns 0 while no engine
  // is bound. Only a success is kept, so the next call asks again after a failure.
  if (FicGestalt(FourCC("pisi"), &service) == 0 && service) g_hostService = service;
  return g_hostService;
}

void ResetHostServiceObject() { g_hostService = nullptr; }

std::int32_t RegisterMidiClientWithSpec(std::int32_t version, IPlugInSpecSource* specSource, void* client,
                                        void* clientRecord) {
  // Starts zeroed with a preset manufacturer, so a null source still sends a defined record. A
  // source may overwrite any of it.
  SFicPlugInSpec spec{};
  spec.manufacturerID = FourCC("XXXX");
  if (specSource) specSource->FillPlugInSpec(spec);
  return FicRegisterDirectMIDIClient(version, client, &spec, clientRecord);
}

std::int32_t RegisterMidiNodeClient(std::int32_t version, IPlugInSpecSource* processPart, void* clientRecord) {
  // The same object fills the spec and is registered as the client. The client address is that of
  // its IPlugInSpecSource part, which can differ from the address of the whole object.
  return RegisterMidiClientWithSpec(version, processPart, processPart, clientRecord);
}

std::int32_t UnregisterMidiNodeClient(std::intptr_t clientReference) {
  return FicUnRegisterDirectMIDIClient(clientReference);
}

// The host feature tests and DSP queries from here on have fixed answers. HostHasFeature also
// steers BindDsiLibrary, so a different answer for 18 would change the DSP shell flag.
bool HostHasFeature(std::int32_t) { return false; }
bool HostSelectsFeature29() { return false; }
// The three queries report 0 without writing to their result pointers, so callers must preset what
// they read afterwards.
std::int32_t QueryDSPInfo(std::intptr_t, void*) { return 0; }
std::int32_t QueryDSPValueA(std::intptr_t, std::int32_t*) { return 0; }
std::int32_t QueryDSPValueB(std::intptr_t, std::int32_t*) { return 0; }
std::int32_t ReportDSPEvent(std::int32_t, std::int32_t) { return 0; }
// Follows real state, unlike its neighbours: the flag is set when the DSP library is bound and
// cleared when it is released.
bool GetDSPShellFlag() { return DsiShellFlag(); }
bool HostHasFeature55() { return HostHasFeature(55); }
bool HostHasFeature56() { return HostHasFeature(56); }
bool HostHasFeature58() { return HostHasFeature(58); }
bool HostHasFeature59() { return HostHasFeature(59); }

bool HostHasDSPCards() { return false; }
bool HostIsTDMSystem() { return false; }
bool HostHasProcessManager() { return false; }
std::int32_t CountDSPCards() { return 0; }
std::int32_t CountDSPChips() { return 0; }
std::int32_t CountFreeDSPChips() { return 0; }
std::int32_t CountTDMTimeSlots() { return 0; }
std::int32_t CountDSPsOnCard(std::int32_t) { return 0; }
std::intptr_t FindDSPOnCard(std::int32_t, std::int32_t) { return 0; }
std::int32_t GetDSPChipKind(std::intptr_t) { return 0; }
std::int32_t GetDSPClockRate(std::intptr_t) { return 0; }
std::int32_t GetDSPMemorySize(std::intptr_t) { return 0; }
std::int32_t GetDSPCardIndex(std::intptr_t) { return 0; }
std::int32_t GetDSPCycleBudget(std::intptr_t) { return 0; }
bool IsDSPReserved(std::intptr_t) { return false; }
bool IsDSPRunning(std::intptr_t) { return false; }
bool IsDSPAssignedToProcess(std::intptr_t, std::int32_t) { return false; }
bool CanShareDSP(std::intptr_t, std::intptr_t) { return false; }
std::int32_t GetDSPCyclesOfProcess(std::intptr_t, std::int32_t) { return 0; }
std::int32_t GetDSPMemoryOfProcess(std::intptr_t, std::int32_t) { return 0; }
std::int32_t GetTDMTimeSlot(std::intptr_t, std::int32_t) { return 0; }
void ResetDSPUsage() {}
void ReleaseDSPReservation(std::intptr_t) {}
void NoteDSPCycles(std::intptr_t, std::int32_t) {}

// A handle is a pointer to a pointer, and both levels must be non-null and even. The first level
// is read here, so it has to point to readable memory. The copy by memcpy is needed because an
// even address need not be aligned for a whole word.
bool CheckHandle(const void* pointer) {
  auto address = reinterpret_cast<std::uintptr_t>(pointer);
  if (address == 0 || (address & 1) != 0) return false;
  std::uintptr_t value;
  std::memcpy(&value, pointer, sizeof value);
  return value != 0 && (value & 1) == 0;
}

std::int32_t AlwaysTrue() { return 1; }

// Fields are read and written by name, never through a pointer to them: in the record's
// 2-byte packing a field may sit unaligned.
std::int32_t GetDSPInfoID(const SDSPInfoRecord* record, std::int32_t* out) {
  // The getters return 0 even when a null argument kept them from writing, so the status does not
  // show whether `out` was set.
  if (record && out) *out = record->id;
  return 0;
}
std::int32_t GetDSPInfoChipKind(const SDSPInfoRecord* record, std::int32_t* out) {
  if (record && out) *out = record->chipKind;
  return 0;
}
std::int32_t GetDSPInfoClockRate(const SDSPInfoRecord* record, std::int32_t* out) {
  if (record && out) *out = record->clockRate;
  return 0;
}
std::int32_t GetDSPInfoMemorySize(const SDSPInfoRecord* record, std::int32_t* out) {
  if (record && out) *out = record->memorySize;
  return 0;
}
std::int32_t GetDSPInfoCycleBudget(const SDSPInfoRecord* record, std::int32_t* out) {
  if (record && out) *out = record->cycleBudget;
  return 0;
}
std::int32_t GetDSPInfoCardIndex(const SDSPInfoRecord* record, std::int32_t* out) {
  if (record && out) *out = record->cardIndex;
  return 0;
}
std::int32_t GetDSPInfoTDMSlot(const SDSPInfoRecord*, std::int32_t* out) {
  // The record is not looked at: the slot is -1 even for a null record.
  if (out) *out = -1;
  return 0;
}
std::int32_t SetDSPInfoID(SDSPInfoRecord* record, std::int32_t value) {
  if (record) record->id = value;
  return 0;
}
std::int32_t SetDSPInfoChipKind(SDSPInfoRecord* record, std::int32_t value) {
  if (record) record->chipKind = value;
  return 0;
}
std::int32_t SetDSPInfoClockRate(SDSPInfoRecord* record, std::int32_t value) {
  if (record) record->clockRate = value;
  return 0;
}
std::int32_t SetDSPInfoCycleBudget(SDSPInfoRecord* record, std::int32_t value) {
  if (record) record->cycleBudget = value;
  return 0;
}

void ClearDSPReservation(SDSPReservation* record) { SetReservedDSP(record, 0); }
// A null record and one with nothing reserved both read as 0.
std::intptr_t GetReservedDSP(const SDSPReservation* record) { return record ? record->dsp : 0; }
void SetReservedDSP(SDSPReservation* record, std::intptr_t dsp) {
  if (record) record->dsp = dsp;
}
void ClearDSPCycleCount(SDSPCycleCount* record) { SetDSPCycleCount(record, 0); }
std::int32_t GetDSPCycleCount(const SDSPCycleCount* record) { return record ? record->cycles : 0; }
void SetDSPCycleCount(SDSPCycleCount* record, std::int32_t cycles) {
  if (record) record->cycles = cycles;
}
void ClearDSPBusyFlag(SDSPBusyFlag* record) { SetDSPBusyFlag(record, false); }
// A null record counts as not busy, and any nonzero byte counts as busy.
bool IsDSPBusyFlagSet(const SDSPBusyFlag* record) { return record && record->busy != 0; }
void SetDSPBusyFlag(SDSPBusyFlag* record, bool busy) {
  if (record) record->busy = busy ? 1 : 0;
}
std::intptr_t ToHostDSPReference(std::intptr_t dsp) { return dsp; }
void SubmitDSPCycleCount(const SDSPCycleCount*) {}
void SubmitDSPBusyFlag(const SDSPBusyFlag*) {}

void FillDefaultSpec32(std::uint8_t* destination) {
  if (!destination) return;
  std::memset(destination, 0, 32);
  // Four characters are copied without a terminator. Bytes 4 to 7 and 12 to 31 stay zero.
  std::memcpy(destination, "null", 4);
  std::memcpy(destination + 8, "null", 4);
}

// Writes the highest bit first: 5 with a count of 4 gives "0101". A count outside 1 to 32 is taken
// as 32, so the destination may need 33 bytes with the terminator.
void BitText(std::uint32_t value, std::int32_t bitCount, char* destination) {
  if (!destination) return;
  if (bitCount <= 0 || bitCount > 32) bitCount = 32;
  for (std::int32_t i = 0; i < bitCount; ++i) {
    destination[i] = ((value >> (bitCount - 1 - i)) & 1u) ? '1' : '0';
  }
  destination[bitCount] = 0;
}

// The reverse of BitText: the last character is bit 0, so "0101" gives 5. Null and empty text give
// 0, and any character other than '0' or '1' throws.
std::uint32_t ParseBitText(const char* text) {
  if (!text) return 0;
  std::size_t length = std::strlen(text);
  std::uint32_t value = 0;
  for (std::size_t position = 0; position < length; ++position) {
    char c = text[position];
    if (c != '0' && c != '1') throw CDAEError(host_error::kGeneric);
    std::size_t bit = length - position - 1;
    // Characters more than 32 places from the end are still checked but add nothing; shifting a
    // 32-bit value that far would be undefined.
    if (c == '1' && bit < 32) value |= 1u << bit;
  }
  return value;
}

// The denormal and underflow masks: MXCSR bits 8 (DM) and 11 (UM) on this machine.
void UnmaskFPUExceptions() {
#if defined(__x86_64__) || defined(__i386__)
  // Clearing a mask bit turns that exception on, so SSE arithmetic on this thread can trap on
  // denormal operands and underflow until MaskFPUExceptions is called. Other threads keep their
  // own register.
  _mm_setcsr(_mm_getcsr() & ~0x0900u);
#endif
}

void MaskFPUExceptions() {
#if defined(__x86_64__) || defined(__i386__)
  // Sets both bits whatever they were before, so this does not restore an earlier state.
  _mm_setcsr(_mm_getcsr() | 0x0900u);
#endif
}

void DebugFormat(const char* format, ...) {
  // Nothing is formatted or printed, but the arguments are still evaluated at the call.
  va_list arguments;
  va_start(arguments, format);
  va_end(arguments);
}

// The braces zero the fields without defaults. The caller owns the record and gives it back
// through FreeHostRecord, which matches this new and accepts null.
SDSPInfoRecord* NewHostRecord286() { return new SDSPInfoRecord{}; }

void FreeHostRecord(SDSPInfoRecord* record) { delete record; }

// A 32-bit millisecond count wraps after about 49.7 days, so take intervals by unsigned
// subtraction and do not compare two readings directly.
std::uint32_t GetTickCountMs() { return win::GetTickCount(); }
