/*
 * Turns callbacks into lines of text in the order they arrive, so a test can compare a whole
 * sequence at once; IsPinConnected also answers with a value the test sets.
 */
#pragma once
// A wrapper owner that records what the wrapper told it.
#include <string>
#include <vector>

#include "CPluginWrapperCallback.h"

struct RecordingListener : CPluginWrapperCallback {
  void Idle() override { calls.push_back("Idle"); }
  void Automate(int index, float value) override {
    // std::to_string writes six decimals: index 2 and value 0.5 give "Automate 2 0.500000".
    calls.push_back("Automate " + std::to_string(index) + " " + std::to_string(value));
  }
  void ToggleBypass(int) override { calls.push_back("ToggleBypass"); }
  void EditGesture(int index, int begin) override {
    calls.push_back("EditGesture " + std::to_string(index) + " " + std::to_string(begin));
  }
  void ResizeEditor(int width, int height) override {
    calls.push_back("ResizeEditor " + std::to_string(width) + " " + std::to_string(height));
  }
  void SendMidiEvents(VstEvents* events) override {
    calls.push_back("SendMidiEvents " + std::to_string(events->numEvents));
  }
  // Only counted, so its order among the recorded calls is not kept.
  void ApplyBlockSize() override { ++applyCalls; }
  bool IsPinConnected(bool output, int pin) override {
    calls.push_back(std::string("IsPinConnected ") + (output ? "out " : "in ") + std::to_string(pin));
    return pinConnected;
  }

  std::vector<std::string> calls;
  int applyCalls = 0;
  bool pinConnected = true;
};
