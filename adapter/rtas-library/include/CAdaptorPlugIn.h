#pragma once
// The older-model plug-in through which an RTAS or AudioSuite effect process describes its
// audio side to the host: one input port per main input (aux stem channels counted in), the
// side chain as the last input, one output port per output, a worker with the render
// routine, and the render record (its custom data) that points at the process and its
// connection arrays. Built and destroyed on the main thread; the render routines run on the
// host's audio thread, allocate nothing, lock nothing and touch only host-owned records.
#include <cstdint>
#include <memory>

#include "CPlugIn.h"
#include "CPlugInWorker.h"
#include "S_RTASP_CustomDataAdmin.h"
#include "host_abi.h"

class CProcess;

class CAdaptorPlugIn : public CPlugIn {
 public:
  static constexpr std::int32_t kNameLength = 64;

  // inputs and outputs are the process's connection arrays (kMaxConnections each); a null
  // render routine takes DefaultRender, or DefaultRenderSkippingMissing when the type
  // answers gestalt 38. A port that cannot be made throws the long -9006.
  CAdaptorPlugIn(const SAdaptorSpecRecord& spec, CProcess* process, std::intptr_t* inputs, std::intptr_t* outputs,
                 PlugInRenderRoutine render);
  // Deletes the ports and describes the plug-in once more.
  ~CAdaptorPlugIn() override;

  // Binds every connection to its block's buffer and asks the process to render
  // (selector 105 with a zero argument); a missing connection or a failed request leaves the
  // host's outputs on the silent buffer.
  static void DefaultRender(std::uintptr_t* instanceBlock, SRenderContext* context);
  // As DefaultRender, but missing connections are skipped, outputs get the sample count too,
  // and the request (with the context's render argument) is made only when the first output
  // is connected.
  static void DefaultRenderSkippingMissing(std::uintptr_t* instanceBlock, SRenderContext* context);

  std::int16_t GetInputCount() const { return m_inputCount; }
  std::int16_t GetOutputCount() const { return m_outputCount; }
  CPlugInWorker& GetWorker() { return m_worker; }
  S_RTASP_CustomDataAdmin& GetCustomData() { return m_customData; }
  const char* GetName() const { return m_name; }

 private:
  static const char* NamedFromType(CProcess* process, char* name);
  static PlugInRenderRoutine ChooseRoutine(CProcess* process, PlugInRenderRoutine render);
  void CreatePorts(std::int32_t inputPorts, std::int32_t sideChain);

  std::int16_t m_inputCount = 0;
  std::int16_t m_outputCount = 0;
  // A length-prefixed name of up to 255 characters fits while it is converted.
  char m_name[256] = {};
  CPlugInWorker m_worker;
  S_RTASP_CustomDataAdmin m_customData;
};

// The name of a process's type as a C string (at most 64 characters), or "<unknown>" when
// the type cannot name itself. `name` holds at least 256 bytes.
void GetTypeNameOrUnknown(CProcess* process, char* name);

// What an effect process does to get its adaptor: builds it over the process's connection
// arrays and runs its first description, without which the host never learns the render
// routine. Answers -9006 when none was built, the code thrown while building it, else 0.
std::int32_t CreateAdaptorFor(const SAdaptorSpecRecord& spec, CProcess* process, std::intptr_t* inputs,
                              std::intptr_t* outputs, PlugInRenderRoutine render,
                              std::unique_ptr<CAdaptorPlugIn>& adaptor);
