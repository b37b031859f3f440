#pragma once
// Small shared routines of the library: length-prefixed texts, number formatting, name
// variants, level and fixed-point conversions, stem formats, host services and the
// platform queries whose answers are fixed on this platform.
#include <cstdint>

#include "host_abi.h"

// Length-prefixed texts: byte 0 holds the number of characters.
using Str31 = std::uint8_t[32];
using Str63 = std::uint8_t[64];
using Str255 = std::uint8_t[256];

void CopyStr31(const std::uint8_t* source, std::uint8_t* destination);
void CopyStr63(const std::uint8_t* source, std::uint8_t* destination);
void CopyStr255(const std::uint8_t* source, std::uint8_t* destination);
void AppendPStr(std::int16_t capacity, const std::uint8_t* source, std::uint8_t* destination);
bool EqualPStr(const std::uint8_t* a, const std::uint8_t* b);
// The sign goes before the padding: -5 with width 3 appends "-05".
void AppendPaddedNumber(std::int32_t value, std::uint8_t* destination, std::int16_t width, std::int16_t maximum = 255);
void AppendFixed3(const double* value, std::uint8_t* destination);
void AppendFixedDecimals(const double* value, std::uint8_t* destination, std::int32_t digits);
void FormatFloat2(float value, std::uint8_t* destination);

// Conversions between the two text kinds; the buffers may be the same.
void CStrToStr255(const char* source, std::uint8_t* destination);
void Str255ToCStr(const std::uint8_t* source, char* destination);
void NumToStr255(std::int32_t value, std::uint8_t* destination);

// Picks the first line-feed-separated variant of at most `maximum` characters (else the
// last), cut to `maximum` and zero-terminated; the buffer holds maximum + 1 bytes.
void FitTextToLength(char* destination, const char* text, std::int32_t maximum);
// A host length clamped to what a Str255 holds.
std::int32_t ClampTextLength(std::int32_t length);

double LinearToDecibels(double value);
double DecibelsToLinear(double value);
double Fixed24ToDouble(std::int32_t value);
std::int32_t DoubleToFixed24(double value);
std::int32_t DoubleToFixed24Rounded(double value);
std::int32_t DoubleToFixed24Scaled(double value);
std::int32_t RoundToNearest(double value);

std::int32_t StemFormatChannels(std::int32_t format);  // -7401 outside 0..10
bool StemFormatHasExtraChannel(std::int32_t format);

// The engine's host-call lock service ('pisi'), cached once found; null without engine.
HostLockService* GetHostServiceObject();
// Forgets the cached service (the library's state ends with its module; tests reset it).
void ResetHostServiceObject();

// Fills a direct MIDI client spec; the DSP process provides it.
class IPlugInSpecSource {
 public:
  virtual void FillPlugInSpec(SFicPlugInSpec& spec) = 0;

 protected:
  ~IPlugInSpecSource() = default;
};
std::int32_t RegisterMidiClientWithSpec(std::int32_t version, IPlugInSpecSource* specSource, void* client,
                                        void* clientRecord);
std::int32_t RegisterMidiNodeClient(std::int32_t version, IPlugInSpecSource* processPart, void* clientRecord);
std::int32_t UnregisterMidiNodeClient(std::intptr_t clientReference);

// Platform queries with fixed answers.
bool HostHasFeature(std::int32_t feature);
bool HostSelectsFeature29();
std::int32_t QueryDSPInfo(std::intptr_t dsp, void* record);
std::int32_t QueryDSPValueA(std::intptr_t dsp, std::int32_t* value);
std::int32_t QueryDSPValueB(std::intptr_t dsp, std::int32_t* value);
std::int32_t ReportDSPEvent(std::int32_t a, std::int32_t b);
bool GetDSPShellFlag();
bool CheckHandle(const void* pointer);
std::int32_t AlwaysTrue();

void FillDefaultSpec32(std::uint8_t* destination);
// Text of the lowest `bitCount` bits, most significant first; 0 gives 32 characters. The
// destination holds at least 33 bytes.
void BitText(std::uint32_t value, std::int32_t bitCount, char* destination);
std::uint32_t ParseBitText(const char* text);  // -7401 for a character other than 0 and 1
void UnmaskFPUExceptions();
void MaskFPUExceptions();
void DebugFormat(const char* format, ...);
void* NewHostRecord286();
void FreeHostRecord(void* record);
