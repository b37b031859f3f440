#pragma once
// A minimal host for tests that build Quorvin directly: one per test process, since
// the plug-in's host callback is a plain function.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Quorvin.h"

namespace quorvintest {

inline constexpr std::chrono::milliseconds kWait{5000};
inline constexpr double kSampleRate = 48000.0;

struct TestHost {
  std::string product = "pelorin-tests";
  bool nullTime = false;
  VstTimeInfo time{};
  std::thread::id audioThread{};  // host calls made on it are counted apart

  std::mutex mutex;
  std::vector<VstInt32> calls;
  std::vector<VstInt32> reportedDelays;               // initialDelay at each audioMasterIOChanged
  std::vector<std::pair<VstInt32, float>> automated;  // parameter index and value of each audioMasterAutomate
  int callsOnAudioThread = 0;

  std::vector<VstInt32> Calls(VstInt32 opcode);
  std::vector<VstInt32> Delays();
  std::vector<std::pair<VstInt32, float>> Automated();
  void Advance(VstInt32 frames);
};

TestHost& Host();
VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

// A plug-in as a host makes one; null when its construction failed.
std::unique_ptr<Quorvin> MakePlugin();

// Polls until done() holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWait);

// Host-order IPv4 of a dotted address.
std::uint32_t Address(const std::string& dotted);

// Runs blocks of stereo audio through a plug-in, host buffers sized exactly.
struct Block {
  std::vector<float> left, right, outLeft, outRight;
  explicit Block(VstInt32 frames, float value = 0.0f);
  void Process(Quorvin& plugin, VstInt32 frames);
};

}  // namespace quorvintest
