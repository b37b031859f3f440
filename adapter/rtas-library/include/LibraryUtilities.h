#pragma once
// Small shared routines of the library: length-prefixed texts, number formatting, name
// variants, level and fixed-point conversions, stem formats, host services, the platform
// queries whose answers are fixed on this platform and the DSP records they would fill.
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
// Milliseconds since the system started, wrapping at 2^32.
std::uint32_t GetTickCountMs();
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

// Fills a direct MIDI client record; the DSP process provides it.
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
bool HostHasFeature55();
bool HostHasFeature56();
bool HostHasFeature58();
bool HostHasFeature59();
// This is a native host: no DSP cards, no TDM bus, no process manager. Every question about
// them answers false, 0 or no DSP (reference 0), and telling the host about them does nothing.
bool HostHasDSPCards();
bool HostIsTDMSystem();
bool HostHasProcessManager();
std::int32_t CountDSPCards();
std::int32_t CountDSPChips();
std::int32_t CountFreeDSPChips();
std::int32_t CountTDMTimeSlots();
std::int32_t CountDSPsOnCard(std::int32_t card);
std::intptr_t FindDSPOnCard(std::int32_t card, std::int32_t chip);
std::int32_t GetDSPChipKind(std::intptr_t dsp);
std::int32_t GetDSPClockRate(std::intptr_t dsp);
std::int32_t GetDSPMemorySize(std::intptr_t dsp);
std::int32_t GetDSPCardIndex(std::intptr_t dsp);
std::int32_t GetDSPCycleBudget(std::intptr_t dsp);
bool IsDSPReserved(std::intptr_t dsp);
bool IsDSPRunning(std::intptr_t dsp);
bool IsDSPAssignedToProcess(std::intptr_t dsp, std::int32_t processIndex);
bool CanShareDSP(std::intptr_t dsp, std::intptr_t otherDsp);
std::int32_t GetDSPCyclesOfProcess(std::intptr_t dsp, std::int32_t processIndex);
std::int32_t GetDSPMemoryOfProcess(std::intptr_t dsp, std::int32_t processIndex);
std::int32_t GetTDMTimeSlot(std::intptr_t dsp, std::int32_t channel);
void ResetDSPUsage();
void ReleaseDSPReservation(std::intptr_t dsp);
void NoteDSPCycles(std::intptr_t dsp, std::int32_t cycles);
bool CheckHandle(const void* pointer);
std::int32_t AlwaysTrue();

// Fields of a DSP description; each answers 0. A null record or output is left alone. The
// TDM slot reads -1 whatever the record holds: there is no TDM bus here.
std::int32_t GetDSPInfoID(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoChipKind(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoClockRate(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoMemorySize(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoCycleBudget(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoCardIndex(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t GetDSPInfoTDMSlot(const SDSPInfoRecord* record, std::int32_t* out);
std::int32_t SetDSPInfoID(SDSPInfoRecord* record, std::int32_t value);
std::int32_t SetDSPInfoChipKind(SDSPInfoRecord* record, std::int32_t value);
std::int32_t SetDSPInfoClockRate(SDSPInfoRecord* record, std::int32_t value);
std::int32_t SetDSPInfoCycleBudget(SDSPInfoRecord* record, std::int32_t value);

// One-field records of DSP bookkeeping. A null record reads as cleared and takes no write.
// Submitting one does nothing: no host side keeps DSP accounts here.
struct SDSPReservation {
  std::intptr_t dsp;
};
struct SDSPCycleCount {
  std::int32_t cycles;
};
struct SDSPBusyFlag {
  std::uint8_t busy;
};
void ClearDSPReservation(SDSPReservation* record);
std::intptr_t GetReservedDSP(const SDSPReservation* record);
void SetReservedDSP(SDSPReservation* record, std::intptr_t dsp);
void ClearDSPCycleCount(SDSPCycleCount* record);
std::int32_t GetDSPCycleCount(const SDSPCycleCount* record);
void SetDSPCycleCount(SDSPCycleCount* record, std::int32_t cycles);
void ClearDSPBusyFlag(SDSPBusyFlag* record);
bool IsDSPBusyFlagSet(const SDSPBusyFlag* record);
void SetDSPBusyFlag(SDSPBusyFlag* record, bool busy);
// The host and the library name a DSP the same way here.
std::intptr_t ToHostDSPReference(std::intptr_t dsp);
void SubmitDSPCycleCount(const SDSPCycleCount* record);
void SubmitDSPBusyFlag(const SDSPBusyFlag* record);

void FillDefaultSpec32(std::uint8_t* destination);
// Text of the lowest `bitCount` bits, most significant first; 0 gives 32 characters. The
// destination holds at least 33 bytes.
void BitText(std::uint32_t value, std::int32_t bitCount, char* destination);
std::uint32_t ParseBitText(const char* text);  // -7401 for a character other than 0 and 1
void UnmaskFPUExceptions();
void MaskFPUExceptions();
void DebugFormat(const char* format, ...);
// A zeroed DSP description (286 bytes); freeing null does nothing.
SDSPInfoRecord* NewHostRecord286();
void FreeHostRecord(SDSPInfoRecord* record);
