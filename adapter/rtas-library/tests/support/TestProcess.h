#pragma once
// A small process and type built on the library's bases: the process records what it is
// told about its controls; the type creates such processes and builds page tables on request.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "CProcess.h"
#include "CProcessType.h"

class TestProcess : public CProcess {
 public:
  std::vector<std::pair<std::int32_t, std::int32_t>> changed;
  std::vector<std::int32_t> applied;
  bool allowRoutine23 = false;
  std::int32_t sampleRateAnswer = 0;
  std::vector<std::int32_t> sampleRates;

  std::int32_t inputStemFormat = 2;
  // What routines 73 and 74 answer: a pointer-sized value in the host's model.
  std::intptr_t autoElements = 0;
  std::intptr_t autoData = 0;

  std::int32_t GetInputStemFormat() override { return inputStemFormat; }
  std::int32_t GetOutputStemFormat() override { return 2; }
  void ControlValueChanged(std::int32_t control, std::int32_t value) override { changed.emplace_back(control, value); }
  void ApplyControlToAlgorithm(std::int32_t control) override { applied.push_back(control); }
  bool AllowsRoutine23() override { return allowRoutine23; }
  std::intptr_t Routine73(std::int32_t, SFicTDMAutoElem***) override { return autoElements; }
  std::intptr_t Routine74(std::int32_t, void**) override { return autoData; }
  std::int32_t SetSampleRate(std::int32_t rate) override {
    sampleRates.push_back(rate);
    CProcess::SetSampleRate(rate);
    return sampleRateAnswer;
  }
  using CProcess::SetView;
};

class TestType : public CProcessType {
 public:
  std::vector<std::uint32_t> created;
  std::function<std::int16_t*(std::uint32_t)> pageTables;
  std::int32_t gestalt29 = 0;

  std::int32_t GetNumInputChannels(std::int32_t, std::int16_t* count) override {
    if (count) *count = 1;
    return 0;
  }
  std::int32_t GetNumOutputChannels(std::int32_t, std::int16_t* count) override {
    if (count) *count = 2;
    return 0;
  }
  std::int32_t GetGestalt(std::int32_t selector, std::int32_t* answer) override {
    if (answer) *answer = selector == 29 ? gestalt29 : selector == 21 ? 0x10 : 0;
    return 0;
  }
  std::int16_t* CreatePageTable(std::uint32_t kind) override {
    created.push_back(kind);
    return pageTables ? pageTables(kind) : new std::int16_t[1]{0};
  }
  // Appends a process with the given index.
  TestProcess* Add(std::int16_t index) {
    auto* process = new TestProcess;
    GetProcessList()->push_back(process);
    process->SetProcessType(this);
    process->SetProcessIndex(index);
    return process;
  }
};
