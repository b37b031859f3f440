// The adaptor's default render routines, on the host's audio thread: they read the render
// record and the instance block, write buffer pointers and sample counts into host-owned
// connection records and ask the process for the block. Nothing here allocates or locks,
// and no exception but a cancellation of the thread leaves a routine.
#include <algorithm>

#include "AudioThreadCall.h"
#include "CAdaptorPlugIn.h"
#include "CProcess.h"

namespace {

enum class Missing { kStop, kSkip };

// One block as the instance block lays it out: the input slots (the side chain last), then
// the output slots; each slot points to the place that holds a buffer pointer.
class Block {
 public:
  Block(std::uintptr_t* instanceBlock, SRenderContext* context)
      : m_record(reinterpret_cast<const SRenderRecord*>(instanceBlock[kInstanceBlockRenderRecord])),
        m_slots(instanceBlock + kInstanceBlockFirstSlot),
        m_context(context) {
    if (!m_record) return;
    m_inputs = std::clamp(m_record->inputCount, 0, kMaxConnections);
    m_outputs = std::clamp(m_record->outputCount, 0, kMaxConnections);
    const std::int32_t side = m_record->sideChain;
    m_sideChain = side >= 1 && side <= kMaxConnections ? side : 0;
    m_samples = m_record->hostQuantum ? context->sampleCount : kFixedRenderQuantum;
  }

  bool Valid() const { return m_record && m_record->process && m_record->inputs && m_record->outputs; }

  // Binds inputs, outputs and the side chain; false when a missing connection stopped it.
  bool Bind(Missing missing, std::int32_t outputSamples) {
    for (std::int32_t i = 0; i < m_inputs; ++i) {
      SConnectionRecord* connection = Input(i);
      if (!connection) {
        if (missing == Missing::kStop) return false;
        continue;
      }
      BindTo(connection, InputBuffer(i), m_samples);
    }
    for (std::int32_t j = 0; j < m_outputs; ++j) {
      SConnectionRecord* connection = Output(j);
      float* buffer = OutputBuffer(j);
      if (!connection || !buffer) {
        if (missing == Missing::kStop) return false;
        continue;
      }
      BindTo(connection, buffer, outputSamples);
    }
    if (m_sideChain) {
      if (SConnectionRecord* connection = Input(m_sideChain - 1)) BindTo(connection, InputBuffer(m_inputs), m_samples);
    }
    return true;
  }

  // Every output place the host reads from gets the silent buffer.
  void Silence() {
    for (std::int32_t j = 0; j < m_outputs; ++j) {
      if (float** place = OutputPlace(j)) *place = const_cast<float*>(m_context->silentBuffer);
    }
  }

  std::int32_t Request(std::int32_t argument) {
    // The host's audio thread cannot take an exception: the block stays silent.
    return CallOnAudioThread([&] { return static_cast<CProcess*>(m_record->process)->Routine105(&argument); },
                             [] { return std::int32_t{-1}; });
  }

  bool FirstOutputConnected() const { return m_outputs > 0 && Output(0) != nullptr; }
  std::int32_t Samples() const { return m_samples; }
  std::intptr_t RenderArgument() const { return m_context->renderArgument; }

 private:
  static void BindTo(SConnectionRecord* connection, float* buffer, std::int32_t samples) {
    connection->buffer = buffer;
    connection->sampleCount = samples;
  }
  SConnectionRecord* Input(std::int32_t place) const {
    return reinterpret_cast<SConnectionRecord*>(m_record->inputs[place]);
  }
  SConnectionRecord* Output(std::int32_t place) const {
    return reinterpret_cast<SConnectionRecord*>(m_record->outputs[place]);
  }
  // An input without a buffer reads the silent buffer.
  float* InputBuffer(std::int32_t slot) const {
    auto** place = reinterpret_cast<float**>(m_slots[slot]);
    float* buffer = place ? *place : nullptr;
    return buffer ? buffer : const_cast<float*>(m_context->silentBuffer);
  }
  float** OutputPlace(std::int32_t output) const {
    return reinterpret_cast<float**>(m_slots[m_inputs + (m_sideChain ? 1 : 0) + output]);
  }
  float* OutputBuffer(std::int32_t output) const {
    float** place = OutputPlace(output);
    return place ? *place : nullptr;
  }

  const SRenderRecord* m_record;
  std::uintptr_t* m_slots;
  SRenderContext* m_context;
  std::int32_t m_inputs = 0;
  std::int32_t m_outputs = 0;
  std::int32_t m_sideChain = 0;
  std::int32_t m_samples = kFixedRenderQuantum;
};

}  // namespace

void CAdaptorPlugIn::DefaultRender(std::uintptr_t* instanceBlock, SRenderContext* context) {
  if (!instanceBlock || !context) return;
  Block block(instanceBlock, context);
  if (!block.Valid()) return;
  if (!block.Bind(Missing::kStop, 0) || block.Request(0) != 0) block.Silence();
}

void CAdaptorPlugIn::DefaultRenderSkippingMissing(std::uintptr_t* instanceBlock, SRenderContext* context) {
  if (!instanceBlock || !context) return;
  Block block(instanceBlock, context);
  if (!block.Valid()) return;
  block.Bind(Missing::kSkip, block.Samples());
  if (!block.FirstOutputConnected() || block.Request(static_cast<std::int32_t>(block.RenderArgument())) != 0)
    block.Silence();
}
