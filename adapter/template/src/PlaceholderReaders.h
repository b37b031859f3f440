#pragma once
// What this copy of the template is configured as, read from its placeholder fields by the
// shared read rules. Missing values are reported to the user and replaced, so the copy
// still opens. Main thread only (the reports are message boxes).
#include <cstdint>

// The identifiers the group and its effect types are registered with.
enum class PlugInIdKind : std::int32_t {
  kManufacturer = 0,    // 'wTSV'
  kProduct = 1,         // the configured id
  kMonoType = 2,        // '!!!0'
  kMonoStereoType = 3,  // '!!!1'
  kStereoType = 4,      // the configured id
};

// Synthesizer or MIDI effect: the kinds that take MIDI.
bool IsInstrumentType();
// The software-instrument category belongs to synthesizers alone.
bool IsSynthesizerType();
// The configured output count, 2 when it is missing or not above 0.
int GetConfiguredOutputs();
bool IsLayoutAllowed(int inputs, int outputs);
// 0 (reported) when the configured id is missing or 0, whatever the kind.
std::uint32_t GetPlugInId(std::int32_t kind);
