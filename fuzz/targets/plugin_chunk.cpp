// A chunk handed to the streaming effect by its host (a saved program or bank), through
// the real module's dispatcher, followed by a processed block, a chunk read back and the
// program names. The first input byte chooses the program (odd) or bank (even) form.
// The host guards every buffer it hands over, so a write past one is a fault too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VstHost.h"

namespace {

constexpr VstInt32 kFrames = 64;

vsthost::VstHost* g_host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One plug-in for the whole run, as a host keeps it across sessions; made before the
  // first input so that what it keeps for good is not taken for a leak.
  g_host = new vsthost::VstHost();
  g_host->setRecordingCalls(false);
  if (!g_host->load(PELORIN_QUORVIN_FX)) std::abort();
  g_host->open();
  g_host->resume();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1u << 20) return 0;
  const bool preset = (data[0] & 1) != 0;
  const std::vector<unsigned char> chunk(data + 1, data + size);
  g_host->setChunk(chunk, preset);

  const std::vector<float> silence(kFrames, 0.0f);
  std::vector<std::vector<float>> outputs;
  g_host->processBlock({silence.data(), silence.data()}, outputs, kFrames);
  g_host->getChunk(preset);
  g_host->fetchText(effGetProgramName);
  g_host->parameters();
  if (!g_host->guardDamage().empty()) std::abort();
  return 0;
}
