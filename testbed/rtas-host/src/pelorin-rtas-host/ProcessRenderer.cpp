#include "ProcessRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "win/message.h"

namespace rtashost {

namespace {

// The host's idle tick before the signal starts. It is longer than the adapter's idle
// period (20 ms) and timers fire in the order they fall due, so every idle timer running
// before it has fired once when it fires.
constexpr win::UINT kPrerollTickMs = 50;
// Only a safety net: the tick comes when it falls due.
constexpr win::DWORD kPrerollSafetyMs = 60000;

win::UINT_PTR g_prerollTimer = 0;
bool g_prerollTicked = false;

void PrerollTick(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
  if (id == g_prerollTimer) g_prerollTicked = true;
}

std::size_t FrameOf(const vsthost::MidiMessage& message, int sampleRate) {
  return static_cast<std::size_t>(std::max(0.0, std::round(message.seconds * sampleRate)));
}

// One node record: the offset in the block, then the message's bytes.
void AppendRecord(std::vector<std::uint8_t>& records, std::int32_t offset, const vsthost::MidiMessage& message) {
  const std::size_t at = records.size();
  records.resize(at + kMidiNodeRecordSize, 0);
  std::memcpy(records.data() + at, &offset, sizeof offset);
  const std::uint8_t bytes[4] = {message.status, message.data1, message.data2, 0};
  std::memcpy(records.data() + at + kMidiNodeRecordMessage, bytes, sizeof bytes);
}

}  // namespace

bool ProcessRenderer::QueueMidi(const std::vector<std::uint8_t>& records, std::string& error) {
  if (!m_process.MidiClient()) return true;
  if (records.size() > kMidiNodeRecordSize * static_cast<std::size_t>(kMidiNodeCapacity)) {
    error = "more than " + std::to_string(kMidiNodeCapacity) + " MIDI events fall in one block: choose a smaller block";
    return false;
  }
  // The node holds the events of one block: an empty list clears the last block's.
  if (!m_process.FillMidiInput(records)) {
    error = "the process's MIDI input node took no events";
    return false;
  }
  return true;
}

void ProcessRenderer::Preroll() {
  RenderHost& render = m_process.Render();
  for (std::int32_t slot = 0; slot < render.InputSlots(); ++slot) std::fill_n(render.InputBuffer(slot), m_block, 0.0f);
  render.RenderBlock();
  g_prerollTicked = false;
  g_prerollTimer = win::SetTimer(nullptr, 0, kPrerollTickMs, &PrerollTick);
  win::PumpUntil([] { return g_prerollTicked; }, kPrerollSafetyMs);
  win::KillTimer(nullptr, g_prerollTimer);
  g_prerollTimer = 0;
}

void ProcessRenderer::AwaitBlock(std::chrono::steady_clock::time_point start, std::size_t frame, int sampleRate) {
  const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(static_cast<double>(frame) / sampleRate));
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
  // The host's main loop runs while it waits: the adapter's idle timer among it.
  if (left.count() > 0) win::PumpMessages(static_cast<win::DWORD>(left.count()));
  std::this_thread::sleep_until(due);
}

bool ProcessRenderer::Render(const vsthost::AudioData& input, const std::vector<vsthost::MidiMessage>& midi,
                             vsthost::AudioData& output, std::string& error, const std::atomic<int>* stop) {
  RenderHost& render = m_process.Render();
  if (!midi.empty() && !m_process.MidiClient()) {
    error = "the process takes no MIDI: it registered no MIDI client";
    return false;
  }
  render.SetBlockSize(m_block);
  if (!QueueMidi({}, error)) return false;
  Preroll();

  const std::size_t total = input.frames();
  const auto block = static_cast<std::size_t>(m_block);
  output.sampleRate = input.sampleRate;
  const std::int32_t written = m_outputs > 0 ? std::min(m_outputs, render.OutputSlots()) : render.OutputSlots();
  output.channels.assign(static_cast<std::size_t>(written), std::vector<float>(total));
  auto next = midi.begin();
  std::vector<std::uint8_t> records;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t pos = 0; pos < total; pos += block) {
    if (m_realtime) AwaitBlock(start, pos, input.sampleRate);
    if (stop && stop->load(std::memory_order_relaxed) != 0) {
      for (auto& channel : output.channels) channel.resize(pos);
      break;
    }
    const std::size_t frames = std::min(block, total - pos);
    for (std::int32_t slot = 0; slot < render.InputSlots(); ++slot) {
      float* buffer = render.InputBuffer(slot);
      std::fill_n(buffer, block, 0.0f);
      if (static_cast<std::size_t>(slot) < input.channels.size())
        std::copy_n(input.channels[static_cast<std::size_t>(slot)].begin() + static_cast<std::ptrdiff_t>(pos), frames,
                    buffer);
    }
    records.clear();
    for (; next != midi.end() && FrameOf(*next, input.sampleRate) < pos + frames; ++next)
      AppendRecord(records, static_cast<std::int32_t>(FrameOf(*next, input.sampleRate) - pos), *next);
    if (!QueueMidi(records, error)) return false;
    render.RenderBlock(static_cast<std::int32_t>(frames));
    for (std::size_t c = 0; c < output.channels.size(); ++c)
      std::copy_n(render.OutputBuffer(static_cast<std::int32_t>(c)), frames,
                  output.channels[c].begin() + static_cast<std::ptrdiff_t>(pos));
    // The host's main loop runs between blocks: what is due now.
    win::PumpMessages(0);
  }
  return true;
}

}  // namespace rtashost
