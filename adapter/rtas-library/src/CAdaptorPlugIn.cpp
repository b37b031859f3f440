#include "CAdaptorPlugIn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CDAEError.h"
#include "CPlugInInput.h"
#include "CPlugInOutput.h"
#include "CProcess.h"
#include "CProcessType.h"
#include "HostEngine.h"
#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kGestaltSideChain = 5;
constexpr std::int32_t kGestaltSkipMissing = 38;
constexpr std::int32_t kGestaltAuxOutputStems = 41;
constexpr std::int32_t kGestaltHostQuantum = 48;
constexpr std::int32_t kNoPort = -9006;
constexpr char kUnknownName[] = "<unknown>";

std::int32_t Gestalt(CProcessType* type, std::int32_t selector) {
  std::int32_t answer = 0;
  if (type) type->GetGestalt(selector, &answer);
  return answer;
}

SPlugInSpec SpecOf(const SAdaptorSpecRecord& record) {
  // The set-up record is the older model's five-word plug-in record: status, product, type, then the
  // group context and the process index in the last two words.
  return {static_cast<std::intptr_t>(record.status), record.productID, record.typeID, record.groupContext,
          record.processIndex};
}

// Channels of the aux output stems a type declares for one of its processes; stems the
// type does not present, or of a format outside the table, add nothing.
std::int32_t AuxOutputChannels(CProcessType* type, std::int16_t processIndex) {
  std::int32_t stems = 0;
  if (type->GetNumAuxOutputStems(processIndex, &stems) != 0) return 0;
  std::int32_t channels = 0;
  for (std::int32_t stem = 0; stem < stems; ++stem) {
    SFicPlugInStemInfo info{};
    info.idOrPresent = 1;
    if (type->GetAuxOutputStemInfo(processIndex, stem, &info) != 0 || info.idOrPresent < 1) continue;
    if (info.format < 0 || info.format > 10) continue;
    channels += StemFormatChannels(info.format);
  }
  return channels;
}

bool EngineFollowsHostQuantum() {
  std::int32_t variable = 0;
  return FicGestalt(FourCC("vqta"), &variable) == 0 && variable != 0;
}

}  // namespace

void GetTypeNameOrUnknown(CProcess* process, char* name) {
  std::uint8_t text[256] = {};
  CProcessType* type = process ? process->GetProcessType() : nullptr;
  if (!type || type->GetTypeName(CAdaptorPlugIn::kNameLength, text) != 0) {
    std::memcpy(name, kUnknownName, sizeof kUnknownName);
    return;
  }
  text[0] = static_cast<std::uint8_t>(std::min<int>(text[0], CAdaptorPlugIn::kNameLength));
  Str255ToCStr(text, name);
}

const char* CAdaptorPlugIn::NamedFromType(CProcess* process, char* name) {
  GetTypeNameOrUnknown(process, name);
  return name;
}

PlugInRenderRoutine CAdaptorPlugIn::ChooseRoutine(CProcess* process, PlugInRenderRoutine render) {
  if (render) return render;
  return Gestalt(process->GetProcessType(), kGestaltSkipMissing) ? &DefaultRenderSkippingMissing : &DefaultRender;
}

CAdaptorPlugIn::CAdaptorPlugIn(const SAdaptorSpecRecord& spec, CProcess* process, std::intptr_t* inputs,
                               std::intptr_t* outputs, PlugInRenderRoutine render)
    : CPlugIn(SpecOf(spec)), m_worker(this, ChooseRoutine(process, render), NamedFromType(process, m_name)) {
  CProcessType* type = process->GetProcessType();
  std::int32_t inputCount = process->GetInputStemFormat();
  std::int32_t outputCount = process->GetOutputStemFormat();
  const bool auxStems = Gestalt(type, kGestaltAuxOutputStems) != 0;
  if (auxStems && type) {
    const std::int32_t channels = AuxOutputChannels(type, process->GetProcessIndex());
    inputCount += channels;
    outputCount += channels;
  }
  std::int32_t sideChain = Gestalt(type, kGestaltSideChain);
  const std::int32_t hostQuantum = Gestalt(type, kGestaltHostQuantum) != 0 && EngineFollowsHostQuantum() ? 1 : 0;
  // Mono in, more out: the host gives every output an input of its own.
  if (auxStems && inputCount < outputCount) inputCount = outputCount;

  // The counts are what the render walks through the process's connection arrays, and the
  // side chain is a place in them: nothing may point past the arrays.
  inputCount = std::clamp(inputCount, 0, kMaxConnections);
  outputCount = std::clamp(outputCount, 0, kMaxConnections);
  if (sideChain < 1 || sideChain > kMaxConnections) sideChain = 0;
  m_inputCount = static_cast<std::int16_t>(inputCount);
  m_outputCount = static_cast<std::int16_t>(outputCount);

  CreatePorts(inputCount + (sideChain ? 1 : 0), sideChain);
  m_worker.DataSet().Add(&m_customData);
  m_customData.Fill(process, inputs, outputs, inputCount, outputCount, sideChain, hostQuantum);
}

void CAdaptorPlugIn::CreatePorts(std::int32_t inputPorts, std::int32_t sideChain) {
  for (std::int32_t i = 0; i < inputPorts; ++i) {
    const std::int32_t number = sideChain && i == inputPorts - 1 ? sideChain : i + 1;
    CPlugInPort* port = new (std::nothrow) CPlugInInput(this, number);
    if (!port) throw static_cast<std::int32_t>(kNoPort);
    m_worker.InputSet().Add(port);
  }
  for (std::int32_t i = 0; i < m_outputCount; ++i) {
    CPlugInPort* port = new (std::nothrow) CPlugInOutput(this, 0);
    if (!port) throw static_cast<std::int32_t>(kNoPort);
    m_worker.OutputSet().Add(port);
  }
}

CAdaptorPlugIn::~CAdaptorPlugIn() {
  for (CSet<CPlugInPort*>* ports : {&m_worker.InputSet(), &m_worker.OutputSet()}) {
    while (CPlugInPort* port = ports->ElementAt(1)) {
      ports->Remove(port);
      delete port;
    }
  }
  DescribeToHost();
}

std::int32_t CreateAdaptorFor(const SAdaptorSpecRecord& spec, CProcess* process, std::intptr_t* inputs,
                              std::intptr_t* outputs, PlugInRenderRoutine render,
                              std::unique_ptr<CAdaptorPlugIn>& adaptor) {
  try {
    adaptor.reset(new (std::nothrow) CAdaptorPlugIn(spec, process, inputs, outputs, render));
  } catch (std::int32_t code) {
    return code;
  } catch (std::int16_t code) {
    return code;
  } catch (const CDAEError& error) {
    return error.GetCode();
  } catch (const std::bad_alloc&) {
    return host_error::kOutOfMemory;
  }
  if (!adaptor) return host_error::kOutOfMemory;
  // The host's answer to the description changes nothing here: the adaptor stands either way.
  adaptor->DescribeToHost();
  return 0;
}
