// A state the RTAS host hands back to the VST host object: the first byte chooses a test
// plug-in that keeps its state as a chunk (odd) or one whose state is every program's
// parameters (even); the rest is the state. After loading it, the state must save again
// into the room the object asks for, and a block must process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CPluginWrapper.h"
#include "RunningWrapper.h"

namespace {

CPluginWrapper* g_chunked = nullptr;
CPluginWrapper* g_programs = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_chunked = RunningWrapper(PELORIN_TEST_PLUGIN_CHUNKED);
  g_programs = RunningWrapper(PELORIN_TEST_PLUGIN_PROGRAMS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1u << 20) return 0;
  CPluginWrapper& wrapper = (data[0] & 1) ? *g_chunked : *g_programs;
  wrapper.LoadState(data + 1, static_cast<int>(size - 1));

  const int room = wrapper.GetStateSize(nullptr);
  if (room < 0) std::abort();
  std::vector<unsigned char> saved(static_cast<std::size_t>(room));
  if (wrapper.SaveState(saved.data(), room) != room) std::abort();

  int channels = wrapper.GetNumChannels(nullptr);
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels), std::vector<float>(64, 0.0f));
  std::vector<float*> pointers;
  for (auto& buffer : buffers) pointers.push_back(buffer.data());
  HostTimeRecord time{120.0, 1, 0.0, 4, 4, 0.0};
  wrapper.ProcessBlock(pointers.data(), 64, &time);
  return 0;
}
