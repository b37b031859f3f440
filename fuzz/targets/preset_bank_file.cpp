// A VST program or bank file handed to the host object: the first byte chooses a test
// plug-in that keeps its programs as chunks (bit 0 set) or as parameters, and whether
// the rest is read as a program file (bit 1 clear) or a bank file. Whatever the file
// holds, the object must then save both kinds of file and process a block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CPluginWrapper.h"
#include "RunningWrapper.h"
#include "win/testing/prompts.h"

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
  // Refusals are alerts, answered unattended; their record would otherwise grow each run.
  win::prompts::Reset();
  CPluginWrapper& wrapper = (data[0] & 1) ? *g_chunked : *g_programs;
  std::FILE* file = size > 1 ? fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb") : std::tmpfile();
  if (!file) std::abort();
  if (data[0] & 2)
    wrapper.LoadBankFile(file);
  else
    wrapper.LoadProgramFile(file);
  std::fclose(file);

  std::FILE* saved = std::tmpfile();
  if (!saved) std::abort();
  wrapper.SaveProgramFile(saved);
  if (!wrapper.SaveBankFile(saved)) std::abort();
  std::fclose(saved);

  int channels = wrapper.GetNumChannels(nullptr);
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(channels), std::vector<float>(64, 0.0f));
  std::vector<float*> pointers;
  for (auto& buffer : buffers) pointers.push_back(buffer.data());
  wrapper.ProcessBlock(pointers.data(), 64, nullptr);
  return 0;
}
