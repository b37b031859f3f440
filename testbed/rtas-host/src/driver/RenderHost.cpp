#include "RenderHost.h"

#include <chrono>

namespace rtashost {

namespace {

// Only a safety net for a render that never comes; every wait ends on what it waits for
// first. The main thread waits by yielding, so that the audio thread needs no lock to tell it.
constexpr auto kSafetyTimeout = std::chrono::seconds(60);

}  // namespace

RenderHost::RenderHost(const WorkerCapture& worker)
    : m_routine(worker.routine),
      m_renderRecord(worker.renderRecord),
      m_inputSlots(static_cast<std::int32_t>(worker.inputNumbers.size())),
      m_outputSlots(static_cast<std::int32_t>(worker.outputNumbers.size())) {
  const std::size_t slots = static_cast<std::size_t>(m_inputSlots + m_outputSlots);
  m_connections.assign(slots, SConnectionRecord{});
  m_buffers.assign(slots, std::vector<float>(kMaxBlock, 0.0f));
  for (std::size_t s = 0; s < slots; ++s) m_connections[s].buffer = m_buffers[s].data();
  m_silence.assign(kMaxBlock, 0.0f);
  for (auto& block : m_blocks) block.assign(kInstanceBlockFirstSlot + slots, 0);
  SetLayout(std::vector<bool>(static_cast<std::size_t>(m_inputSlots), true),
            std::vector<bool>(static_cast<std::size_t>(m_outputSlots), true));
  m_context.silentBuffer = m_silence.data();
}

RenderHost::~RenderHost() { Stop(); }

std::intptr_t RenderHost::Connection(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= m_connections.size()) return 0;
  return reinterpret_cast<std::intptr_t>(&m_connections[static_cast<std::size_t>(slot)]);
}

float* RenderHost::Buffer(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= m_buffers.size()) return nullptr;
  return m_buffers[static_cast<std::size_t>(slot)].data();
}

void RenderHost::WriteLayout(std::vector<std::uintptr_t>& block, const std::vector<bool>& present) {
  block[kInstanceBlockRenderRecord] = reinterpret_cast<std::uintptr_t>(m_renderRecord);
  for (std::size_t s = 0; s < m_connections.size(); ++s) {
    const bool connected = s < present.size() && present[s];
    block[kInstanceBlockFirstSlot + s] = connected ? reinterpret_cast<std::uintptr_t>(&m_connections[s]) : 0;
  }
}

void RenderHost::SetLayout(const std::vector<bool>& inputs, const std::vector<bool>& outputs) {
  std::vector<bool> present(inputs.begin(), inputs.end());
  present.resize(static_cast<std::size_t>(m_inputSlots), false);
  present.insert(present.end(), outputs.begin(), outputs.end());
  std::uintptr_t* published = m_published.load();
  std::vector<std::uintptr_t>& spare = published == m_blocks[0].data() ? m_blocks[1] : m_blocks[0];
  // The audio thread may still render from the spare, published before the current one:
  // wait until it no longer announces it.
  if (published) WaitFor([&] { return !m_running.load() || m_inUse.load() != spare.data(); });
  WriteLayout(spare, present);
  m_published.store(spare.data());
  Publish();
}

void RenderHost::SetBlockSize(std::int32_t samples) {
  if (samples < 1 || samples > kMaxBlock) return;
  m_blockSize.store(samples, std::memory_order_relaxed);
  Publish();
}

std::int64_t RenderHost::Publish() { return m_mark.fetch_add(1, std::memory_order_acq_rel) + 1; }

void RenderHost::SetHooks(BlockHook before, BlockHook after) {
  m_before = std::move(before);
  m_after = std::move(after);
}

void RenderHost::Block(std::int64_t number) {
  // What the main thread published before this mark is visible from here on.
  m_blockMark = m_mark.load(std::memory_order_acquire);
  // Announce the block before using it, and use it only if it is still the published one:
  // the main thread writes a spare only when it is not announced (all sequentially
  // consistent, so that an announcement is never missed).
  std::uintptr_t* block = m_published.load();
  for (;;) {
    m_inUse.store(block);
    std::uintptr_t* again = m_published.load();
    if (again == block) break;
    block = again;
  }
  const std::int32_t size = m_blockSize.load(std::memory_order_relaxed);
  const std::int32_t samples = m_shortBlock > 0 && m_shortBlock < size ? m_shortBlock : size;
  m_context.sampleCount = samples;
  m_context.currentBufferSize = size;
  if (m_before) m_before(number);
  m_routine(block, &m_context);
  // Without the host's quantum the engine calls the routine once per fixed piece, and its
  // clock moves on by the piece.
  const auto* record = static_cast<const SRenderRecord*>(m_renderRecord);
  const std::int32_t rendered = record && record->hostQuantum == 0 ? kFixedRenderQuantum : samples;
  m_context.sampleClock += static_cast<std::uint32_t>(rendered);
  if (m_after) m_after(number);
}

void RenderHost::RenderBlock(std::int32_t samples) {
  if (m_running.load(std::memory_order_acquire)) return;
  m_shortBlock = samples;
  Block(m_rendered.load(std::memory_order_relaxed));
  m_shortBlock = 0;
  m_rendered.fetch_add(1, std::memory_order_acq_rel);
}

void RenderHost::Run(std::int64_t blocks) {
  for (std::int64_t n = 0; (blocks == 0 || n < blocks) && !m_stop.load(std::memory_order_acquire); ++n) {
    Block(m_rendered.load(std::memory_order_relaxed));
    m_rendered.fetch_add(1, std::memory_order_acq_rel);
    m_finishedMark.store(m_blockMark, std::memory_order_release);
  }
  m_running.store(false, std::memory_order_release);
  m_done.store(true, std::memory_order_release);
}

void RenderHost::Start(std::int64_t blocks) {
  Stop();
  m_stop.store(false, std::memory_order_release);
  m_done.store(false, std::memory_order_release);
  m_finishedMark.store(-1, std::memory_order_release);
  m_running.store(true, std::memory_order_release);
  m_thread = std::thread([this, blocks] { Run(blocks); });
}

void RenderHost::Stop() {
  m_stop.store(true, std::memory_order_release);
  if (m_thread.joinable()) m_thread.join();
  m_inUse.store(nullptr, std::memory_order_release);
}

bool RenderHost::WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kSafetyTimeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

bool RenderHost::WaitForBlockWith(std::int64_t mark) {
  WaitFor(
      [&] { return m_finishedMark.load(std::memory_order_acquire) >= mark || m_done.load(std::memory_order_acquire); });
  return m_finishedMark.load(std::memory_order_acquire) >= mark;
}

bool RenderHost::WaitUntilDone() {
  return WaitFor([&] { return m_done.load(std::memory_order_acquire); });
}

}  // namespace rtashost
