/*
 * Answers the plug-in's host calls from one process-wide TestHost and records them for the tests.
 * HostCallback() takes the mutex while it records, and the accessors return copies made under the
 * same mutex, so a test can look while other threads call in. Block plays the host's audio thread:
 * it names the current thread, processes, clears the name and moves the time on. Records stay from
 * one test to the next in the same process.
 */
#include "TestHost.h"

#include <arpa/inet.h>

#include <cstring>

#include "vst/PluginEntry.h"

namespace quorvintest {

TestHost& Host() {
  static TestHost host;
  return host;
}

// Returns one entry for each matching call, so the size is the number of times the opcode came.
std::vector<VstInt32> TestHost::Calls(VstInt32 opcode) {
  std::lock_guard lock(mutex);
  std::vector<VstInt32> found;
  for (VstInt32 call : calls)
    if (call == opcode) found.push_back(call);
  return found;
}

std::vector<VstInt32> TestHost::Delays() {
  std::lock_guard lock(mutex);
  return reportedDelays;
}

// 480 frames add 10,000,000 ns and 0.01 quarter notes: the musical position moves one quarter note
// per second, which is 60 beats per minute.
void TestHost::Advance(VstInt32 frames) {
  time.samplePos += frames;
  time.nanoSeconds += frames * 1e9 / kSampleRate;
  time.ppqPos += frames / kSampleRate;
}

std::vector<std::pair<VstInt32, float>> TestHost::Automated() {
  std::lock_guard lock(mutex);
  return automated;
}

VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt) {
  TestHost& host = Host();
  {
    std::lock_guard lock(host.mutex);
    // Time and process-level queries come on every block and are not recorded, so the host
    // allocates nothing there.
    const bool everyBlock = opcode == audioMasterGetTime || opcode == audioMasterGetCurrentProcessLevel;
    if (!everyBlock) host.calls.push_back(opcode);
    if (std::this_thread::get_id() == host.audioThread && !everyBlock) ++host.callsOnAudioThread;
    if (opcode == audioMasterIOChanged && effect) host.reportedDelays.push_back(effect->initialDelay);
    if (opcode == audioMasterAutomate) host.automated.emplace_back(index, opt);
  }
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      host.time.sampleRate = kSampleRate;
      // Hands out the shared time itself, not a copy, so a later Advance() shows through a pointer
      // the plug-in still holds.
      return host.nullTime ? 0 : reinterpret_cast<VstIntPtr>(&host.time);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), host.product.c_str(), kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

std::unique_ptr<Quorvin> MakePlugin() {
  auto plugin = std::make_unique<Quorvin>(&HostCallback);
  if (constructionFailed()) return nullptr;
  plugin->setSampleRate(static_cast<float>(kSampleRate));
  return plugin;
}

// The condition is tested before the deadline, so it is checked at least once even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::uint32_t Address(const std::string& dotted) {
  in_addr parsed{};
  inet_aton(dotted.c_str(), &parsed);
  return ntohl(parsed.s_addr);
}

// The right input is the negated left, so swapped channels show when value is not 0. The outputs
// start at 9 so that samples left unwritten stand out from silence.
Block::Block(VstInt32 frames, float value)
    : left(static_cast<std::size_t>(frames), value),
      right(static_cast<std::size_t>(frames), -value),
      outLeft(static_cast<std::size_t>(frames), 9.0f),
      outRight(static_cast<std::size_t>(frames), 9.0f) {}

// frames must not exceed the size given to the constructor, because the buffers have no spare
// room.
void Block::Process(Quorvin& plugin, VstInt32 frames) {
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  Host().audioThread = std::this_thread::get_id();
  plugin.processReplacing(inputs, outputs, frames);
  Host().audioThread = {};
  Host().Advance(frames);
}

}  // namespace quorvintest
