#pragma once
// One template process with host buffers and the render record its adaptor describes to the
// host, rendered through the library's render callback as the host's worker routine would.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CPluginWrapper.h"
#include "CTemplateNoUIProcessRTAS.h"
#include "support/TemplateFieldsForTests.h"
#include "support/WrapperTestSupport.h"

inline constexpr int kMaxBlock = 2 * CTemplateNoUIProcess::kChannelBufferFrames;

class Instance {
 public:
  enum class Buffers { kApart, kInPlace };

  // With a type, the process is made as the type would make it. In place, the host hands
  // the same buffers as inputs and outputs (the outputs after the inputs' are its own).
  Instance(const std::string& variant, int inputs, int outputs, CProcessType* type = nullptr,
           Buffers buffers = Buffers::kApart)
      : inputs_(static_cast<std::size_t>(inputs), std::vector<float>(kMaxBlock)),
        outputs_(static_cast<std::size_t>(outputs), std::vector<float>(kMaxBlock)),
        inPlace_(buffers == Buffers::kInPlace) {
    // A test variant by name, any other plug-in by its full path, or none.
    SetTemplateField(TemplateField::kPath, variant.empty()          ? std::string("/nonexistent/vst.so")
                                           : variant.front() == '/' ? variant
                                                                    : VariantPath(variant));
    process_ = std::make_unique<CTemplateNoUIProcessRTAS>(inputs, outputs);
    if (type) process_->SetProcessType(type);
    process_->Initialize();
    record_ = SRenderRecord{static_cast<CProcess*>(process_.get()), nullptr, nullptr, inputs, outputs, 0, 1};
    for (std::size_t c = 0; c < inputs_.size(); ++c)
      places_.push_back(inPlace_ && c < outputs_.size() ? outputs_[c].data() : inputs_[c].data());
    for (auto& buffer : outputs_) places_.push_back(buffer.data());
    block_.assign(kInstanceBlockFirstSlot, 0);
    block_[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(&record_);
    for (float*& place : places_) block_.push_back(reinterpret_cast<std::uintptr_t>(&place));
  }

  // Renders `samples` of a ramp while the host's buffer size is `hostSize`.
  void Render(int samples, int hostSize, std::uint32_t sampleClock = 0) {
    for (std::size_t c = 0; c < inputs_.size(); ++c)
      for (int i = 0; i < samples; ++i) inputs_[c][static_cast<std::size_t>(i)] = Input(c, i);
    for (auto& buffer : outputs_) std::fill(buffer.begin(), buffer.end(), 7.0f);
    for (std::size_t c = 0; inPlace_ && c < inputs_.size() && c < outputs_.size(); ++c)
      std::copy_n(inputs_[c].begin(), samples, outputs_[c].begin());
    SRenderContext context{silence_.data(), 0, samples, hostSize, sampleClock};
    CEffectProcessRTAS::RenderCallback(block_.data(), &context);
  }

  static float Input(std::size_t channel, int frame) {
    return static_cast<float>(frame % 50) / 64.0f - static_cast<float>(channel) / 4.0f;
  }

  // Every output sample of the last block equals `expected(channel, frame)`.
  template <typename Expected>
  void ExpectOutputs(int samples, Expected expected) {
    for (std::size_t c = 0; c < outputs_.size(); ++c)
      for (int i = 0; i < samples; ++i)
        ASSERT_EQ(outputs_[c][static_cast<std::size_t>(i)], expected(c, i)) << "channel " << c << " frame " << i;
  }
  void ExpectSilence(int samples) {
    ExpectOutputs(samples, [](std::size_t, int) { return 0.0f; });
  }

  float Output(std::size_t channel, int frame) const { return outputs_[channel][static_cast<std::size_t>(frame)]; }
  CTemplateNoUIProcessRTAS& Process() { return *process_; }
  // Gone as the host removes it: prepared, then deleted.
  void Remove() {
    process_->PrepareForRemoval();
    process_.reset();
  }
  CPluginWrapper& Wrapper() { return *static_cast<CPluginWrapper*>(process_->GetWrapper()); }

 private:
  std::vector<std::vector<float>> inputs_;
  std::vector<std::vector<float>> outputs_;
  std::vector<float> silence_ = std::vector<float>(kMaxBlock);
  std::vector<float*> places_;
  SRenderRecord record_{};
  std::vector<std::uintptr_t> block_;
  bool inPlace_;
  std::unique_ptr<CTemplateNoUIProcessRTAS> process_;
};
