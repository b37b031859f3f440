#pragma once
// The host's transport for one block, as the render path hands it to the wrapper.
#include <cstdint>

struct HostTimeRecord {
  double tempo;          // beats per minute
  std::int32_t playing;  // non-zero while the transport runs
  double position;       // quarter notes
  std::int32_t timeSigNumerator;
  std::int32_t timeSigDenominator;
  double nanoSeconds;  // host sample clock
};
