#pragma once
// The audio side of the testbed RTAS host for one instance: host-owned connection records
// with their sample buffers, the instance block built from the connection layout the main
// thread sets, a render context, and an audio thread that calls the instance's worker
// routine block after block.
//
// The main thread may change the layout (which ports have a connection) and the block size
// while the audio thread renders. A new layout is written into a spare instance block and
// published at a block boundary, so the audio thread never sees a half-changed one; the
// audio thread takes no lock, allocates nothing and only reads what was published; the main
// thread's waits end on what they wait for (a generous time-out is only a safety net).
// Per-block hooks run on the audio thread before and after the routine.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "StructureService.h"
#include "host_abi.h"

namespace rtashost {

class RenderHost {
 public:
  static constexpr std::int32_t kMaxBlock = 4096;
  // Runs on the audio thread with the block's number.
  using BlockHook = std::function<void(std::int64_t block)>;

  // One input slot per described input port (the side chain last) and one output slot per
  // output port; every port starts connected.
  explicit RenderHost(const WorkerCapture& worker);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  std::int32_t InputSlots() const { return m_inputSlots; }
  std::int32_t OutputSlots() const { return m_outputSlots; }
  // The connection value the host hands routines 30 and 31 for a slot.
  std::intptr_t InputConnection(std::int32_t slot) { return Connection(slot); }
  std::intptr_t OutputConnection(std::int32_t slot) { return Connection(m_inputSlots + slot); }
  float* InputBuffer(std::int32_t slot) { return Buffer(slot); }
  float* OutputBuffer(std::int32_t slot) { return Buffer(m_inputSlots + slot); }
  const float* SilentBuffer() const { return m_silence.data(); }

  // Which ports have a connection in the instance block (a missing one is a null slot).
  // Takes effect at the next block boundary.
  void SetLayout(const std::vector<bool>& inputs, const std::vector<bool>& outputs);
  // The render context's sample count from the next block on (1..kMaxBlock).
  void SetBlockSize(std::int32_t samples);
  // Publishes everything the main thread changed before it (a bypass, a control): the
  // answer is a mark that every block from the next boundary on carries.
  std::int64_t Publish();

  void SetHooks(BlockHook before, BlockHook after);
  // Renders `blocks` blocks (0: until Stop) on the audio thread.
  void Start(std::int64_t blocks = 0);
  void Stop();
  // Waits until the audio thread finished a block that started with `mark` or a later one
  // published; false after the generous safety time-out or when the thread ended first.
  bool WaitForBlockWith(std::int64_t mark);
  // Waits until the audio thread has finished all the blocks it was started for.
  bool WaitUntilDone();
  std::int64_t BlocksRendered() const { return m_rendered.load(std::memory_order_acquire); }
  // The mark and render-context sample count of the block being (or last) rendered; audio
  // thread only.
  std::int64_t CurrentMark() const { return m_blockMark; }
  std::int32_t BlockSamples() const { return m_context.sampleCount; }
  std::uint32_t SampleClock() const { return m_context.sampleClock; }

  // Renders one block on the calling thread (no audio thread running). A signal's last
  // block may be short: `samples` (1 up to the block size; 0 for a whole block) is then the
  // context's sample count, while its buffer size stays the block size, as a host renders
  // the end of a file.
  void RenderBlock(std::int32_t samples = 0);

 private:
  std::intptr_t Connection(std::int32_t slot);
  float* Buffer(std::int32_t slot);
  void Run(std::int64_t blocks);
  void Block(std::int64_t number);
  void WriteLayout(std::vector<std::uintptr_t>& block, const std::vector<bool>& present);
  static bool WaitFor(const std::function<bool()>& condition);

  PlugInRenderRoutine m_routine;
  void* m_renderRecord;
  std::int32_t m_inputSlots;
  std::int32_t m_outputSlots;
  std::vector<SConnectionRecord> m_connections;
  std::vector<std::vector<float>> m_buffers;
  std::vector<float> m_silence;
  // Two instance blocks: the published one and a spare the main thread writes.
  std::vector<std::uintptr_t> m_blocks[2];
  std::atomic<std::uintptr_t*> m_published{nullptr};
  std::atomic<std::uintptr_t*> m_inUse{nullptr};
  std::atomic<std::int32_t> m_blockSize{kFixedRenderQuantum};
  std::atomic<std::int64_t> m_mark{0};
  std::int64_t m_blockMark = 0;
  // The sample count of a short block RenderBlock renders; 0 for a whole one.
  std::int32_t m_shortBlock = 0;
  SRenderContext m_context{};
  BlockHook m_before;
  BlockHook m_after;

  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};
  std::atomic<std::int64_t> m_rendered{0};
  std::atomic<std::int64_t> m_finishedMark{-1};
  std::atomic<bool> m_done{true};
};

}  // namespace rtashost
